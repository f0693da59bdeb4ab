// Outlines as paths, the path read back from a canvas, and dashed strokes.
#include <cmath>

#include <QPainter>
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"
#include "printmodel/PathUtils.h"

namespace {

using namespace qv;

struct Recorded {
    DisplayList list{QSize(200, 200)};
    FixedTextMetrics metrics;
    TCanvas canvas{list, metrics};
};

std::vector<QPoint> PathPoints(const TCanvas& canvas, std::vector<std::uint8_t>* types = nullptr) {
    std::vector<QPoint> points;
    canvas.GetPath(&points, types);
    return points;
}

// The polylines the dashes were stroked as.
std::vector<std::vector<QPoint>> Dashes(const DisplayList& list) {
    std::vector<std::vector<QPoint>> dashes;
    for (const DrawOp& op : list.Ops())
        if (const auto* p = std::get_if<PathOp>(&op)) dashes.push_back(p->points);
    return dashes;
}

TEST(PathUtils, ArcCoordinatesRoundToEvenAfterTakingOffATenThousandth) {
    const struct {
        double v;
        int rounded;
    } cases[] = {{0.5, 0}, {1.5, 1}, {2.5, 2}, {9.5, 9}, {-0.5, -1}, {3.0, 3}, {3.00005, 3}, {4.6, 5}, {-2.4, -2}};
    for (const auto& c : cases) EXPECT_EQ(RoundArc(c.v), c.rounded) << c.v;
}

TEST(PathUtils, AQuarterArcIsOneBezierWithTheStandardControlPoints) {
    Recorded r;
    r.canvas.BeginPath();
    AddArcSegment(r.canvas, true, M_PI / 2, 0, 100, 100, 0, 0);
    r.canvas.EndPath();
    std::vector<std::uint8_t> types;
    EXPECT_EQ(PathPoints(r.canvas, &types), (std::vector<QPoint>{{100, 0}, {100, -55}, {55, -100}, {0, -100}}));
    EXPECT_EQ(types, (std::vector<std::uint8_t>{gdi::PT_MOVETO, gdi::PT_BEZIERTO, gdi::PT_BEZIERTO, gdi::PT_BEZIERTO}));

    // A quarter turned by a half turn, with other radii, running clockwise.
    r.canvas.BeginPath();
    r.canvas.MoveTo(0, 0);
    AddArcSegment(r.canvas, false, -M_PI / 2, M_PI, 20, 40, 50, 50);
    r.canvas.EndPath();
    EXPECT_EQ(PathPoints(r.canvas), (std::vector<QPoint>{{0, 0}, {10, 39}, {28, 30}, {50, 30}}));

    // No sweep: a line to the point at the start angle.
    r.canvas.BeginPath();
    r.canvas.MoveTo(0, 0);
    AddArcSegment(r.canvas, false, 0, M_PI / 2, 10, 10, 50, 50);
    r.canvas.EndPath();
    EXPECT_EQ(PathPoints(r.canvas), (std::vector<QPoint>{{0, 0}, {50, 40}}));
}

TEST(PathUtils, EllipseAndArcsStayOnTheirPixels) {
    Recorded r;
    r.canvas.BeginPath();
    AddEllipsePath(r.canvas, 0, 0, 10, 6);
    r.canvas.EndPath();
    std::vector<std::uint8_t> types;
    const std::vector<QPoint> points = PathPoints(r.canvas, &types);
    ASSERT_EQ(points.size(), 13u);  // a move and four quarters
    EXPECT_EQ(points[0], QPoint(9, 3));
    EXPECT_EQ(points[3], QPoint(5, 0));
    EXPECT_EQ(points[6], QPoint(0, 3));
    EXPECT_EQ(points[9], QPoint(5, 5));
    EXPECT_EQ(points[12], QPoint(9, 3));
    EXPECT_TRUE(types.back() & gdi::PT_CLOSEFIGURE);

    // An arc of three quarters and a bit: three quarter pieces and the rest.
    r.canvas.BeginPath();
    QPoint start;
    AddEllipticArc(r.canvas, start, 3 * M_PI / 2 + 0.3, 0, 50, 50, 100, 100);
    r.canvas.EndPath();
    EXPECT_EQ(start, QPoint(150, 100));
    EXPECT_EQ(PathPoints(r.canvas).size(), 13u);

    // The system's pie of the bottom-right apex: the top-left quarter of its ellipse, the centre.
    r.canvas.BeginPath();
    AddPiePath(r.canvas, 0, 0, 40, 20, 19, 0, 0, 9);
    r.canvas.EndPath();
    const std::vector<QPoint> pie = PathPoints(r.canvas, &types);
    ASSERT_EQ(pie.size(), 6u);
    EXPECT_EQ(pie[0], QPoint(19, 1));
    EXPECT_EQ(pie[3], QPoint(1, 9));
    EXPECT_EQ(pie[4], QPoint(20, 10));
    EXPECT_EQ(pie[5], QPoint(19, 1));
    EXPECT_TRUE(types.back() & gdi::PT_CLOSEFIGURE);
}

TEST(PathUtils, RectangleCoversItsPixels) {
    Recorded r;
    r.canvas.BeginPath();
    AddRectanglePath(r.canvas, 10, 5, 0, 0);  // corners in any order
    r.canvas.EndPath();
    std::vector<std::uint8_t> types;
    EXPECT_EQ(PathPoints(r.canvas, &types), (std::vector<QPoint>{{0, 0}, {9, 0}, {9, 4}, {0, 4}}));
    EXPECT_TRUE(types.back() & gdi::PT_CLOSEFIGURE);

    r.canvas.StrokePath();
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        r.list.Play(painter, QPoint(0, 0));
    }
    int l = 99, t = 99, rr = -1, b = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                l = std::min(l, x), t = std::min(t, y), rr = std::max(rr, x), b = std::max(b, y);
            }
    EXPECT_EQ(QRect(QPoint(l, t), QPoint(rr, b)), QRect(QPoint(0, 0), QPoint(9, 4)));
}

TEST(PathUtils, RoundRectangleRunsThroughItsFourCorners) {
    Recorded r;
    r.canvas.BeginPath();
    AddRoundRectPath(r.canvas, 40, 30, 0, 0, 10, 100);  // the corner height is clamped to 30
    r.canvas.EndPath();
    std::vector<std::uint8_t> types;
    const std::vector<QPoint> p = PathPoints(r.canvas, &types);
    ASSERT_EQ(p.size(), 16u);  // a move, four quarters and three lines
    EXPECT_EQ(p[0], QPoint(5, 0));
    EXPECT_EQ(p[3], QPoint(0, 15));
    EXPECT_EQ(p[4], QPoint(0, 15));   // the line down the left side (30 div 2)
    EXPECT_EQ(p[7], QPoint(5, 29));
    EXPECT_EQ(p[8], QPoint(35, 29));  // along the bottom
    EXPECT_EQ(p[11], QPoint(39, 15));
    EXPECT_EQ(p[12], QPoint(39, 15));
    EXPECT_EQ(p[15], QPoint(35, 0));
    for (const QPoint& q : p) EXPECT_TRUE(QRect(0, 0, 40, 30).contains(q)) << q.x() << "," << q.y();
    EXPECT_TRUE(types.back() & gdi::PT_CLOSEFIGURE);
}

TEST(PathUtils, DashesFollowThePatternInLineWidths) {
    Recorded r;
    const QPoint line[] = {{0, 10}, {100, 10}};
    StrokeDashedPolyline(line, 1, r.canvas, true, {18, 6}, 2, Rgb(255, 0, 0));
    EXPECT_EQ(Dashes(r.list), (std::vector<std::vector<QPoint>>{{{0, 10}, {36, 10}}, {{48, 10}, {84, 10}}, {{96, 10}, {100, 10}}}));
    const auto& op = std::get<PathOp>(r.list.Ops().front());
    EXPECT_EQ(op.pen, (TPen{Rgb(255, 0, 0), 2, PenStyle::Solid, PenMode::Copy, PenEnds::Flat}));
    EXPECT_EQ(r.canvas.Pen(), TPen{});  // the pen before

    // Without flat ends the pen has the system's round ones; a dash runs on round a corner.
    Recorded corner;
    const QPoint bend[] = {{0, 0}, {10, 0}, {10, 10}};
    StrokeDashedPolyline(bend, 2, corner.canvas, false, {7, 2}, 2, kBlack);
    EXPECT_EQ(Dashes(corner.list), (std::vector<std::vector<QPoint>>{{{0, 0}, {10, 0}, {10, 4}}, {{10, 8}, {10, 10}}}));
    EXPECT_TRUE(std::get<PathOp>(corner.list.Ops().front()).pen.ends == PenEnds::Round);
}

TEST(PathUtils, APatternWithoutLengthIsRefused) {
    Recorded r;
    const QPoint line[] = {{0, 0}, {100, 0}};
    for (const std::vector<double>& pattern : {std::vector<double>{}, {0, 0}, {-1, 1}, {2, -3}})
        EXPECT_THROW(StrokeDashedPolyline(line, 1, r.canvas, true, pattern, 2, kBlack), std::invalid_argument);
    // A pen of width 0 draws a pixel wide: its dashes are measured in that pixel and end.
    StrokeDashedPolyline(line, 1, r.canvas, true, {18, 6}, 0, kBlack);
    EXPECT_EQ(Dashes(r.list).size(), 5u);
}

TEST(TPath, ReadsPointsBackAndRefusesOtherIndexes) {
    Recorded r;
    r.canvas.BeginPath();
    r.canvas.MoveTo(1, 2);
    r.canvas.LineTo(3, 4);
    r.canvas.PolyBezierTo({{5, 6}, {7, 8}, {9, 10}});
    r.canvas.CloseFigure();
    r.canvas.EndPath();
    TPath path;
    path.ReadFromCanvas(r.canvas);
    ASSERT_EQ(path.GetCount(), 5);
    int x = 0, y = 0, kind = -1;
    bool closes = false;
    const struct {
        int x, y, kind;
        bool closes;
    } expected[] = {{1, 2, TPath::MoveTo, false}, {3, 4, TPath::LineTo, false}, {5, 6, TPath::BezierTo, false},
                    {7, 8, TPath::BezierTo, false}, {9, 10, TPath::BezierTo, true}};
    for (int i = 0; i < 5; ++i) {
        path.GetPoint(i, x, y, kind, closes);
        EXPECT_EQ(x, expected[i].x);
        EXPECT_EQ(y, expected[i].y);
        EXPECT_EQ(kind, expected[i].kind);
        EXPECT_EQ(closes, expected[i].closes);
    }
    for (int bad : {-1, 5}) {
        try {
            path.GetPoint(bad, x, y, kind, closes);
            ADD_FAILURE() << bad;
        } catch (const EPathError& e) {
            EXPECT_STREQ(e.what(), "TPath.GetPoint: Index is Out of Range");
        }
    }
    TPath copy;
    copy.Assign(path);
    EXPECT_EQ(copy.GetCount(), 5);

    // An empty path leaves what was read before.
    r.canvas.BeginPath();
    r.canvas.EndPath();
    path.ReadFromCanvas(r.canvas);
    EXPECT_EQ(path.GetCount(), 5);
}

TEST(TPath, AClosedRectangleIsDashedOnThroughItsClosingSide) {
    Recorded r;
    r.canvas.BeginPath();
    AddRectanglePath(r.canvas, 0, 0, 40, 30);
    r.canvas.MoveTo(100, 100);  // a second figure starts the pattern again
    r.canvas.LineTo(130, 100);
    r.canvas.EndPath();
    TPath path;
    path.ReadFromCanvas(r.canvas);
    path.StrokeDashed(r.canvas, kBlack, true, {18, 6}, 1);
    const auto dashes = Dashes(r.list);
    ASSERT_EQ(dashes.size(), 8u);
    EXPECT_EQ(dashes[0], (std::vector<QPoint>{{0, 0}, {18, 0}}));
    EXPECT_EQ(dashes[1], (std::vector<QPoint>{{24, 0}, {39, 0}, {39, 3}}));
    // Round the bottom-left corner without a break, and down the closing side to the start.
    EXPECT_EQ(dashes[4], (std::vector<QPoint>{{11, 29}, {0, 29}, {0, 22}}));
    EXPECT_EQ(dashes[5], (std::vector<QPoint>{{0, 16}, {0, 0}}));
    EXPECT_EQ(dashes[6], (std::vector<QPoint>{{100, 100}, {118, 100}}));
    EXPECT_EQ(dashes[7], (std::vector<QPoint>{{124, 100}, {130, 100}}));
}

}  // namespace
