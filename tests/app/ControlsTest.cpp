/*
 * Drives a sortable list, a numeric edit box and a paint panel through their setters and through
 * Qt events built by hand, then compares their state, their callbacks and their painted pixels
 * with expected values. The list tests share a fixture whose callbacks append to vectors. Those
 * records pile up over a test, so a test that checks one phase alone clears them first. Painting
 * is forced with grab() or by processing events, and a QApplication must exist before any of the
 * widgets is built.
 */
#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "app/widgets/NumEdit.h"
#include "app/widgets/PaintPanel.h"
#include "app/widgets/SortListView.h"

namespace {

using namespace qv;

// ---- sortable list ----

// A list of three columns that records its events.
class SortList : public ::testing::Test {
protected:
    // The columns go in before the callbacks are set, so nothing that adding them might report
    // reaches the vectors.
    void SetUp() override {
        for (const char* c : {"A", "B", "C"}) list.AddColumn(c, 80);
        list.OnSortChange = [this](TSortListView*, int o, int n) { sorts.emplace_back(o, n); };
        list.OnColumnClick = [this](TSortListView*, int c) { clicks.push_back(c); };
        list.OnColumnWidthChange = [this](TSortListView*, int c, int w) { widths.emplace_back(c, w); };
        list.OnColumnWidthChanging = [this](TSortListView*, int c, int w, bool&) { changing.emplace_back(c, w); };
        list.OnDividerMouseDown = [this](TSortListView*, int c) { downs.push_back(c); };
        list.OnDividerMouseUp = [this](TSortListView*, int c) { ups.push_back(c); };
        list.OnDividerDblClick = [this](TSortListView*, int c) { dbl.push_back(c); };
    }

    TSortListView list;
    // Sorts holds pairs of old and new sort column; widths and changing hold pairs of column and
    // width.
    std::vector<std::pair<int, int>> sorts, widths, changing;
    std::vector<int> clicks, downs, ups, dbl;
};

TEST_F(SortList, ClicksOnTheSortColumnFollowTheAllowedDirections) {
    struct Case {
        TSortDirs dirs;
        std::vector<TSortDir> afterClicks;
    };
    // Each row gives the allowed directions and the direction after each click. Clicks cycle
    // ascending, descending, none, and skip what is not allowed: with descending and none, the
    // list starts at descending, so the clicks give none, then descending.
    const std::vector<Case> cases = {
        {{sdAsc}, {sdAsc, sdAsc}},
        {{sdAsc, sdDesc}, {sdDesc, sdAsc, sdDesc}},
        {{sdAsc, sdDesc, sdNone}, {sdDesc, sdNone, sdAsc}},
        {{sdDesc, sdNone}, {sdNone, sdDesc}},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, since the direction left by one case would shift the start
        // of the next.
        TSortListView l;
        l.AddColumn("A", 50);
        int changes = 0;
        l.OnSortChange = [&](TSortListView*, int o, int n) {
            EXPECT_EQ(o, 0);
            EXPECT_EQ(n, 0);
            ++changes;
        };
        l.SetSortDirs(c.dirs);
        // SetSortDirs may itself report a change when the current direction is no longer allowed;
        // only changes made by clicks are to be counted.
        changes = 0;
        int expectedChanges = 0;
        TSortDir before = l.SortDir();
        for (TSortDir expected : c.afterClicks) {
            l.ColClick(0);
            EXPECT_EQ(l.SortDir(), expected);
            // A click that leaves the direction as it was must not be reported: with ascending
            // alone, two clicks give zero changes.
            if (expected != before) ++expectedChanges;
            before = expected;
        }
        EXPECT_EQ(changes, expectedChanges);
    }
}

TEST_F(SortList, AnotherColumnStartsAscending) {
    list.ColClick(0);  // descending now
    sorts.clear();
    list.ColClick(2);
    EXPECT_EQ(list.SortIndex(), 2);
    EXPECT_EQ(list.SortDir(), sdAsc);
    EXPECT_EQ(sorts, (std::vector<std::pair<int, int>>{{0, 2}}));
    // Clicks was not cleared along with sorts, so it still holds the first click on column 0.
    EXPECT_EQ(clicks, (std::vector<int>{0, 2}));
    EXPECT_TRUE(list.header()->isSortIndicatorShown());
    EXPECT_EQ(list.header()->sortIndicatorSection(), 2);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(SortList, Setters) {
    list.SetSortIndex(5);  // beyond the last column: 0, which it is already
    EXPECT_EQ(list.SortIndex(), 0);
    EXPECT_TRUE(sorts.empty());
    list.SetSortIndex(1);
    list.SetSortIndex(9);
    EXPECT_EQ(list.SortIndex(), 0);
    // Index 9 falls back to column 0, and since column 1 was current by then, that is a real
    // change and is reported. The earlier fallback from 5 changed nothing and was silent.
    EXPECT_EQ(sorts, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));

    sorts.clear();
    list.SetSortDir(sdNone);  // not allowed
    EXPECT_EQ(list.SortDir(), sdAsc);
    list.SetSortDirs({sdDesc});
    EXPECT_EQ(list.SortDir(), sdDesc);
    // A change of direction alone is reported with the same column as old and new.
    EXPECT_EQ(sorts, (std::vector<std::pair<int, int>>{{0, 0}}));
    list.SetSortDirs({});  // ignored
    EXPECT_EQ(list.SortDirs(), (TSortDirs{sdDesc}));
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    list.SetSortDirs({sdNone});
    EXPECT_EQ(list.SortDir(), sdNone);
    // With no direction there is nothing for the arrow to show, so the header hides it.
    EXPECT_FALSE(list.header()->isSortIndicatorShown());
}

TEST_F(SortList, DividerDragNotices) {
    // Released at the width it started with: down and up, no width change.
    list.HeaderBeginTrack(1);
    list.header()->resizeSection(1, 120);
    // Only the width at the release counts: 80 to 120 and back to 80 is no change, and the steps
    // between are not reported.
    list.header()->resizeSection(1, 80);
    list.HeaderEndTrack(1);
    EXPECT_TRUE(widths.empty());
    EXPECT_TRUE(changing.empty());
    EXPECT_EQ(ups, (std::vector<int>{1}));
    EXPECT_EQ(list.TrackWidth(), 80);  // kept until the next drag begins

    // A drag that changes the width reports it once, at the end.
    list.HeaderBeginTrack(1);
    list.HeaderTrack(1);
    list.header()->resizeSection(1, 130);
    list.HeaderEndTrack(1);
    EXPECT_EQ(widths, (std::vector<std::pair<int, int>>{{1, 130}}));
    // After a drag that changed the width the tracked width is reset to -1, unlike the unchanged
    // drag above, which leaves 80 behind.
    EXPECT_EQ(list.TrackWidth(), -1);
    // Two drags have begun by now, yet a single press on the divider is expected in the record.
    EXPECT_EQ(downs, (std::vector<int>{1}));

    // A width the program sets is not reported; one that comes from elsewhere is.
    widths.clear();
    list.SetColumnWidth(0, 60);
    EXPECT_TRUE(widths.empty());
    list.header()->resizeSection(2, 90);
    // Changing has not been cleared since the test began, so its one entry also shows that neither
    // drag nor SetColumnWidth raised this notice.
    EXPECT_EQ(changing, (std::vector<std::pair<int, int>>{{2, 90}}));
    EXPECT_EQ(widths, (std::vector<std::pair<int, int>>{{2, 90}}));
}

TEST_F(SortList, DividerDoubleClickIsTheOwners) {
    // The header's own signal is emitted directly, which tests the list's connection to it without
    // any mouse positions.
    emit list.header()->sectionHandleDoubleClicked(1);
    EXPECT_EQ(dbl, (std::vector<int>{1}));
    EXPECT_EQ(list.ColumnWidth(1), 80);  // the list fits nothing itself
}

TEST_F(SortList, DraggingADividerWithTheMouse) {
    list.resize(400, 200);
    list.show();
    QWidget* vp = list.header()->viewport();
    const int y = list.header()->height() / 2;
    // The last pixel of column 0, 79 when the header is not scrolled, lies within reach of its
    // divider; 40, the middle of the column, does not.
    const int x = list.header()->sectionViewportPosition(0) + list.ColumnWidth(0) - 1;
    ASSERT_EQ(list.DividerAt(x), 0);
    EXPECT_EQ(list.DividerAt(40), -1);
    auto send = [&](QEvent::Type type, int at, Qt::MouseButtons buttons) {
        // The events go to the header's viewport, where a scroll area receives its mouse input, so
        // positions are in viewport coordinates.
        QMouseEvent e(type, QPointF(at, y), vp->mapToGlobal(QPointF(at, y)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, x, Qt::LeftButton);
    send(QEvent::MouseMove, x + 30, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, x + 30, Qt::NoButton);
    // The column follows the pointer: 80 + 30 = 110.
    EXPECT_EQ(list.ColumnWidth(0), 110);
    EXPECT_FALSE(downs.empty());
    EXPECT_EQ(ups, (std::vector<int>{0}));
    EXPECT_EQ(widths, (std::vector<std::pair<int, int>>{{0, 110}}));
}

TEST_F(SortList, RowsAreAskedForWhenShown) {
    int asked = 0;
    list.OnData = [&](int row, int column) {
        ++asked;
        return QString("%1/%2").arg(row).arg(column);
    };
    list.SetItemCount(100000);
    EXPECT_EQ(list.model()->rowCount(), 100000);
    EXPECT_EQ(list.model()->index(99999, 2).data().toString(), "99999/2");
    list.resize(300, 200);
    list.grab();
    // The list has 300,000 cells; painting may ask only for those near the visible part, so the
    // bound fails if the whole list is read.
    EXPECT_LT(asked, 1000);
}

TEST_F(SortList, KeysMoveByRowsAndScrollAcross) {
    list.SetItemCount(50);
    // Three columns of 300 make 900 pixels in a list 300 wide, which gives the horizontal scroll
    // bar room to move.
    for (int column = 0; column < 3; ++column) list.SetColumnWidth(column, 300);  // wider than the list
    list.resize(300, 200);
    list.show();
    list.setCurrentIndex(list.model()->index(10, 0));
    auto press = [&](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&list, &e);
        return std::pair{list.currentIndex().row(), list.currentIndex().column()};
    };
    EXPECT_EQ(press(Qt::Key_End), (std::pair{49, 0}));
    EXPECT_EQ(press(Qt::Key_Home), (std::pair{0, 0}));
    EXPECT_EQ(press(Qt::Key_Down), (std::pair{1, 0}));
    const int across = list.horizontalScrollBar()->value();
    // Right scrolls the view but leaves the current cell in column 0; Left must then bring the
    // scroll bar back to where it was.
    EXPECT_EQ(press(Qt::Key_Right), (std::pair{1, 0}));
    EXPECT_GT(list.horizontalScrollBar()->value(), across);
    EXPECT_EQ(press(Qt::Key_Left), (std::pair{1, 0}));
    EXPECT_EQ(list.horizontalScrollBar()->value(), across);
    EXPECT_EQ(press(Qt::Key_Tab), (std::pair{1, 0}));  // Tab is the window's, not a move across cells
}

TEST_F(SortList, OnDrawRowDrawsEveryShownRowAcrossTheList) {
    list.SetItemCount(1000);
    std::map<int, QRect> drawn;
    list.OnDrawRow = [&](QPainter*, const QStyleOptionViewItem& option, int row) {
        drawn[row] = option.rect;
        return true;
    };
    list.resize(300, 200);
    list.grab();
    const int height = list.RowHeight();
    // Rounded up, so that a last row only partly in view counts: 190 pixels at 20 a row give 10
    // rows.
    const int shown = (list.viewport()->height() + height - 1) / height;
    ASSERT_EQ(static_cast<int>(drawn.size()), shown);
    for (const auto& [row, rect] : drawn) {
        EXPECT_EQ(rect, QRect(0, row * height, list.viewport()->width(), height)) << row;
    }
    // Together with the count above, this proves that the drawn rows run from 0 without a gap.
    EXPECT_EQ(drawn.rbegin()->first, shown - 1);
}

TEST_F(SortList, ARowThatLosesOrGainsTheCurrentIndexIsDrawnAgainWhole) {
    list.SetItemCount(20);
    std::map<int, int> drawn;  // for each row drawn, the width of the area being painted
    list.OnDrawRow = [&](QPainter* painter, const QStyleOptionViewItem&, int row) {
        // The system clip is the region Qt is repainting, so its width tells a whole row from a
        // single cell.
        drawn[row] = painter->paintEngine()->systemClip().boundingRect().width();
        return true;
    };
    list.resize(400, 300);
    list.show();
    list.setCurrentIndex(list.model()->index(2, 0));
    // The first painting must be over before the record is cleared, or its rows would pass for
    // repaints caused by the move.
    QApplication::processEvents();
    drawn.clear();
    // The current index moves without the selection, as Ctrl with an arrow key moves it.
    list.selectionModel()->setCurrentIndex(list.model()->index(5, 0), QItemSelectionModel::NoUpdate);
    QApplication::processEvents();
    for (int row : {2, 5}) {
        // Checked before drawn[row] is read, since indexing a map adds a missing row with width 0.
        ASSERT_TRUE(drawn.count(row)) << row;
        EXPECT_EQ(drawn[row], list.viewport()->width()) << row;
    }
}

// ---- edit box ----

TEST(NumEdit, DigitsOnlyRefusesTypedLetters) {
    TNumEdit edit;
    auto type = [&](const QString& text) {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(&edit, &e);
    };
    type("a");
    // Without the digits-only setting a letter goes in, which shows that the typing helper really
    // reaches the box.
    EXPECT_EQ(edit.text(), "a");
    edit.clear();
    edit.SetNumOnly(true);
    type("1");
    type("a");
    type("-");
    type("2");
    EXPECT_EQ(edit.text(), "12");
    QInputMethodEvent ime(QString(), {});
    // A full-width three, committed by an input method rather than typed as a key: it is a digit
    // in Unicode but is refused all the same.
    ime.setCommitString(QString::fromUtf8("３"));
    QApplication::sendEvent(&edit, &ime);
    EXPECT_EQ(edit.text(), "12");
    edit.setText("abc");  // the program's text goes in as it is
    EXPECT_EQ(edit.text(), "abc");
}

TEST(NumEdit, Alignment) {
    TNumEdit edit;
    EXPECT_EQ(edit.Alignment(), TAlignment::taLeftJustify);
    edit.SetAlignment(TAlignment::taRightJustify);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    edit.SetAlignment(TAlignment::taCenter);
    EXPECT_TRUE(edit.alignment() & Qt::AlignHCenter);
}

// ---- paint panel ----

TEST(PaintPanel, WhereThePictureGoes) {
    // Source is the part of the picture to draw, target the point where its corner lands. Centred,
    // a 10 pixel picture in a 40 pixel area starting at 2 lands at 2 + (40 - 10) / 2 = 17; a 100
    // by 60 picture in 40 by 40 is cropped from (30, 10).
    const struct {
        QSize picture;
        QRect rect;
        bool center;
        QRect source;
        QPoint target;
    } cases[] = {
        {{10, 10}, {2, 2, 40, 40}, true, {0, 0, 10, 10}, {17, 17}},
        {{10, 10}, {2, 2, 40, 40}, false, {0, 0, 10, 10}, {2, 2}},
        {{100, 60}, {0, 0, 40, 40}, true, {30, 10, 40, 40}, {0, 0}},
        {{10, 10}, {0, 0, 15, 15}, true, {0, 0, 10, 10}, {2, 2}},   // -2.5 truncated toward zero
        {{15, 15}, {0, 0, 10, 10}, true, {2, 2, 10, 10}, {0, 0}},   // 2.5 truncated toward zero
        {{100, 60}, {0, 0, 40, 40}, false, {0, 0, 40, 40}, {0, 0}},
    };
    for (const auto& c : cases) {
        const TPanelBlit b = PanelBlit(c.picture, c.rect, c.center);
        EXPECT_EQ(b.source, c.source);
        EXPECT_EQ(b.target, c.target);
    }
    EXPECT_TRUE(PanelBlit({10, 10}, {0, 0, 0, 0}, true).source.isEmpty());
}

TEST(PaintPanel, PaintsTheCentredPictureAndTellsItsOwner) {
    TPaintPanel panel;
    panel.resize(40, 40);
    // With no outer bevel the whole 40 by 40 panel is left for the picture.
    panel.SetBevelOuter(TBevelCut::bvNone);
    panel.SetColor(Qt::white);
    panel.SetCenter(true);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    panel.SetImage(&picture);
    QRect told;
    panel.OnPaint = [&](TPaintPanel*, const QRect& r) { told = r; };
    const QImage shot = panel.grab().toImage();
    EXPECT_EQ(told, QRect(0, 0, 40, 40));
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(14, 14), QColor(Qt::white));
    // The picture covers pixels 15 to 24, as (40 - 10) / 2 = 15, so 14 and 15 lie on either side
    // of its edge.
    EXPECT_EQ(shot.pixelColor(15, 15), QColor(Qt::red));
}

TEST(PaintPanel, AutoSizeTakesThePictureAndItsFrame) {
    TPaintPanel panel;
    panel.move(5, 7);
    EXPECT_FALSE(panel.CanAutoSize());
    EXPECT_FALSE(panel.HasImage());
    panel.Image() = QImage(100, 50, QImage::Format_RGB32);  // made on first use
    EXPECT_TRUE(panel.HasImage());
    panel.SetBorderWidth(2);
    panel.SetBevelInner(TBevelCut::bvLowered);
    panel.SetAutoSize(true);
    // The frame on each side is the border of 2 plus 1 for each of the two bevels, so the panel
    // becomes 108 by 58 and the picture starts at (4, 4).
    EXPECT_EQ(panel.size(), QSize(100 + 2 * (2 + 1 + 1), 50 + 2 * (2 + 1 + 1)));
    EXPECT_EQ(panel.pos(), QPoint(5, 7));
    EXPECT_EQ(panel.InnerRect(), QRect(4, 4, 100, 50));

    panel.SetAlign(TPanelAlign::alTop);
    // Aligned to the top, the panel keeps its own width and takes only the height from the
    // picture; aligned to the left, the reverse.
    EXPECT_EQ(panel.CanAutoSize(), QSize(panel.width(), 50));
    panel.SetAlign(TPanelAlign::alLeft);
    EXPECT_EQ(panel.CanAutoSize(), QSize(100, panel.height()));
    panel.SetImage(nullptr);
    EXPECT_FALSE(panel.HasImage());
}

TEST(PaintPanel, KeepsTheArrowKeys) {
    TPaintPanel panel;
    // Qt sends ShortcutOverride before it looks for shortcuts; accepting it makes the key arrive
    // as an ordinary key press.
    QKeyEvent left(QEvent::ShortcutOverride, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&panel, &left);
    EXPECT_TRUE(left.isAccepted());
    QKeyEvent a(QEvent::ShortcutOverride, Qt::Key_A, Qt::NoModifier);
    // Cleared first, so that the event ends up accepted only if the panel claims the key.
    a.ignore();
    QApplication::sendEvent(&panel, &a);
    EXPECT_FALSE(a.isAccepted());
}

}  // namespace
