// The ProAtlas 2002 and MapFan IV/V map windows over fake map controls.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include <QPdfDocument>

#include "platform/testing/FakePrinter.h"
#include "platform/printer/PdfPrinter.h"
#include "maplinks/MapFan.h"
#include "tests/maplinks/MapLinkFixture.h"
#include "maplinks/MapViewSub.h"
#include "maplinks/ProAtlas.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "outside/mapcontrols/StandInMap.h"

namespace qv {
namespace {

// ---- a ProAtlas control whose areas the test sets ----

struct FakeArea {
    const char* code;
    int south, north, west, east;  // ms
    int detailedScale;             // the layer scale a position in it is shown at
    // When set, Search answers 7 for this area, otherwise 8.
    bool findsAddress = false;
    // The layer scale after moving to the found address. It is apart from detailedScale, so a test
    // can tell a move by address from a move by position.
    int addressScale = 0;
};

struct FakePaState {
    std::vector<FakeArea> areas;
    // Starts at a rectangle no test asks for, so a Grab that did not happen can't pass for one of
    // the whole map.
    QRect lastGrab{-1, -1, -1, -1};
};

// A map where a pixel is 10 ms, north up, centred on the centre position.
class FakeProAtlasControl final : public IProAtlasControl {
public:
    explicit FakeProAtlasControl(FakePaState& s) : s_(s), widget_(new QWidget) { widget_->resize(200, 100); }
    QWidget* Widget() override { return widget_; }
    QString AreaCode() override { return QString::fromLatin1(Area().code); }
    // Choosing an area also resets the view to the area's centre, the general scale and layer 1,
    // so whatever was set before is lost. A code that no area has changes nothing.
    void SetAreaCode(const QString& code) override {
        for (std::size_t i = 0; i < s_.areas.size(); ++i)
            if (code == QLatin1String(s_.areas[i].code)) {
                area_ = i;
                // The sum fits an int: for 130 and 145 degrees it is 990'000'000, below the limit
                // of about 2'147'000'000.
                latitude_ = (Area().south + Area().north) / 2;
                longitude_ = (Area().west + Area().east) / 2;
                scale_ = 1'000'000;
                id_ = 1;
            }
    }
    int LayerScale() override { return scale_; }
    void SetLayerScale(int scale) override { scale_ = scale; }
    void SetMouseScroll(bool) override {}
    std::int16_t LayerID() override { return id_; }
    void SetLayerID(std::int16_t id) override { id_ = id; }
    int AreaCount() override { return static_cast<int>(s_.areas.size()); }
    QString AreaTitle(int i) override { return QStringLiteral("地域%1").arg(i); }
    QString AreaCodeOf(int i) override { return QString::fromLatin1(s_.areas[i].code); }
    bool AreaInclude(int i, int lat, int lon) override {
        const FakeArea& a = s_.areas[i];
        // Borders count as inside, so areas that touch or overlap can both include the same
        // position.
        return lat >= a.south && lat <= a.north && lon >= a.west && lon <= a.east;
    }
    int LayerCount() override { return 2; }
    QString LayerTitle(int i) override { return i ? QStringLiteral("詳細") : QStringLiteral("一般"); }
    // Layer 0 has the same general scale in every area. Layer 1 has the area's own scale, and that
    // is where the areas of a test differ.
    int LayerScaleOf(int i) override { return i ? Area().detailedScale : 1'000'000; }
    // IDs start at 1 while indexes start at 0: the detailed layer has index 1 and ID 2.
    std::int16_t LayerIDOf(int i) override { return static_cast<std::int16_t>(i + 1); }
    void AddMenuTop(int, int, const QString&) override {}
    void SetNotify(std::function<void(int)>) override {}
    void SearchClear() override {}
    void SetSearchKind(int) override {}
    void SetSearchAddress(const std::string&) override {}
    void SetSearchVisibleResult(bool) override {}
    int Search() override { return Area().findsAddress ? 7 : 8; }
    // Lands 1000 ms north and east of the south-west corner, a point that is neither the area's
    // centre nor the position the tests pass in, so the source of a mark can be recognised.
    void SearchMoveTo(int) override {
        latitude_ = Area().south + 1000;
        longitude_ = Area().west + 1000;
        scale_ = Area().addressScale;
    }
    void MoveCenter(int lat, int lon, int mode) override {
        latitude_ = lat;
        longitude_ = lon;
        // The comma keeps both assignments under the if: mode 3 also switches to the detailed
        // layer, while other modes only move the centre.
        if (mode == 3) scale_ = Area().detailedScale, id_ = 2;
    }
    void MousePosition(int& lat, int& lon) override { PositionAt(mouse, lat, lon); }
    QPoint MousePoint() override { return mouse; }
    // Screen y grows downwards and latitude upwards, hence the minus sign. A point 200 ms north of
    // the centre is 20 pixels above it, at y = 50 - 20 = 30.
    QPoint PointOf(int lat, int lon) override {
        return {widget_->width() / 2 + (lon - longitude_) / 10, widget_->height() / 2 - (lat - latitude_) / 10};
    }
    // The inverse of PointOf. Pixel (0, 0) of the 200 x 100 map lies 500 ms north and 1000 ms west
    // of the centre.
    void PositionAt(QPoint p, int& lat, int& lon) override {
        lat = latitude_ - (p.y() - widget_->height() / 2) * 10;
        lon = longitude_ + (p.x() - widget_->width() / 2) * 10;
    }
    QImage Grab(const QRect& rect) override {
        s_.lastGrab = rect;
        // An empty rectangle gives an image of the whole widget, while lastGrab keeps the
        // rectangle just as it was asked for.
        QImage image(rect.isEmpty() ? widget_->size() : rect.size(), QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    }
    void ShowLayer(int scale, std::int16_t id) override { scale_ = scale, id_ = id; }
    void Repaint() override {}

    // Public so that a test can place the pointer; MousePoint and MousePosition both answer from
    // it.
    QPoint mouse;

private:
    // Needs at least one area, because area_ starts at 0 and is not checked. The tests therefore
    // fill areas before they make a view.
    const FakeArea& Area() const { return s_.areas[area_]; }

    FakePaState& s_;
    QWidget* widget_;  // the view's child once shown
    std::size_t area_ = 0;
    int latitude_ = 0, longitude_ = 0;
    int scale_ = 1'000'000;
    std::int16_t id_ = 1;
};

class MapViews : public testing_support::MapLinkFixture {
protected:
    MapViews()
        : pa_(kProAtlasControlClass,
              [this] {
                  auto c = std::make_unique<FakeProAtlasControl>(paState_);
                  // Keeps a plain pointer to the newest control, whose ownership goes to the
                  // caller. It may be used only while that control lives.
                  paControl_ = c.get();
                  return c;
              }) {
        RegisterClass(kProAtlasControlClass);
    }

    FakePaState paState_;
    FakeProAtlasControl* paControl_ = nullptr;
    ScopedAutomationMaker pa_;
};

// Milliseconds in a degree: 60 x 60 x 1000.
constexpr int kDeg = 3'600'000;

TEST_F(MapViews, ProAtlasChoosesTheAreaByAddressAndPosition) {
    struct Case {
        const char* name;
        std::vector<FakeArea> areas;
        int mode;
        const char* address;
        std::uint32_t latitude, longitude;
        int area;                   // chosen
        std::uint32_t markLatitude;  // the marked position
        // An index into the layer list, not a layer ID: 0 is the general layer and 1 the detailed
        // one.
        int layer;                  // the layer shown
    };
    // The position used below, 35.67 degrees north and 139.72 east, lies in this area and in both
    // city areas, so the choice between them has to come from the layer scale, 200'000 against
    // 25'000.
    const FakeArea wide{"A", 30 * kDeg, 40 * kDeg, 130 * kDeg, 145 * kDeg, 200'000};
    const FakeArea city{"B", 35 * kDeg, 36 * kDeg, 139 * kDeg, 140 * kDeg, 25'000};
    const FakeArea cityToo{"C", 35 * kDeg, 36 * kDeg, 139 * kDeg, 140 * kDeg, 25'000};
    // With nothing given, the mark is the centre of 30 to 40 degrees, that is 35. In the last row
    // the area finds the address, so the mark is the corner point of SearchMoveTo instead of the
    // position passed in.
    const Case cases[] = {
        {"nothing given: area 0 and its centre", {wide, city}, 0, "", 0, 0, 0, 35 * kDeg, 0},
        {"an address no area finds, a position area 1 holds", {wide, city}, 1, "東京都港区", 128'412'345, 503'000'000, 1,
         128'412'345, 1},
        {"the smaller layer scale wins", {wide, city}, 0, "", 128'412'345, 503'000'000, 1, 128'412'345, 1},
        {"equal scales: the earlier area stays", {wide, city, cityToo}, 0, "", 128'412'345, 503'000'000, 1,
         128'412'345, 1},
        {"mode 1: the address candidate", {wide, {"D", 30 * kDeg, 40 * kDeg, 130 * kDeg, 145 * kDeg, 9'000, true, 5'000}},
         1, "東京都港区", 128'412'345, 503'000'000, 1, 30 * kDeg + 1000, 1},
    };
    for (const Case& c : cases) {
        paState_.areas = c.areas;
        TProAtlasView view(nullptr);
        ASSERT_TRUE(view.HasControl());
        TMapSearchParams p;
        p.Mode = c.mode;
        p.Latitude = c.latitude;
        p.Longitude = c.longitude;
        p.Address = text::Sjis(c.address);
        // The parameters must be in place before InitialPositioning, which chooses the area and
        // the mark from them.
        view.SetSearchParams(p);
        view.InitialPositioning();
        EXPECT_EQ(view.cbxArea->currentIndex(), c.area) << c.name;
        EXPECT_EQ(view.MapLatitude, c.markLatitude) << c.name;
        EXPECT_EQ(view.cbxLayer->count(), 2) << c.name;
        // The layer list shows the layer the control is at.
        EXPECT_EQ(view.cbxLayer->currentIndex(), c.layer) << c.name;
    }
}

TEST_F(MapViews, CornerTextsAndSelections) {
    // The milliseconds are padded to three digits: 12'005 ms reads 12.005, not 12.5.
    EXPECT_EQ(DmsKanjiText(35 * kDeg + 40 * 60'000 + 12'005), QStringLiteral("35度40分12.005秒"));
    // The first pair is the top left corner and the second the bottom right, latitude before
    // longitude. 503'000'000 ms is 139 degrees (500'400'000), 43 minutes (2'580'000) and 20
    // seconds.
    EXPECT_EQ(MapCornerText(128'412'345, 503'000'000, 128'000'000, 503'100'000),
              QStringLiteral("左上 北緯 : 35度40分12.345秒  東経 : 139度43分20.000秒\r\n"
                             "右下 北緯 : 35度33分20.000秒  東経 : 139度45分00.000秒\r\n"));
    // The drag may run in any direction. From (50, 40) to (10, 60) the smaller values give the
    // corner (10, 40) and the differences the size 40 x 20.
    EXPECT_EQ(SelectionRect(true, {50, 40}, {10, 60}, {200, 100}), QRect(10, 40, 40, 20));
    // Without a selection the points are ignored and the whole client area is returned.
    EXPECT_EQ(SelectionRect(false, {50, 40}, {10, 60}, {200, 100}), QRect(0, 0, 200, 100));
    // The largest coordinate is the size less one, so 300 in a height of 100 becomes 99.
    EXPECT_EQ(ClampToClient({-5, 300}, {200, 100}), QPoint(0, 99));

    // Through the window: a selection of no size is none, and the copy takes the whole map.
    paState_.areas = {{"A", 30 * kDeg, 40 * kDeg, 130 * kDeg, 145 * kDeg, 25'000}};
    TProAtlasView view(nullptr);
    view.SetSearchParams({});
    view.InitialPositioning();
    const auto click = [&](QEvent::Type type, QPoint at) {
        // The fake answers questions about the pointer from mouse, not from the event, so both
        // must carry the same point.
        paControl_->mouse = at;
        // On release the left button is the one that changed but is no longer held, so the set of
        // held buttons is empty.
        QMouseEvent e(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        auto& handler = type == QEvent::MouseButtonPress ? paControl_->OnMouseDown
                        : type == QEvent::MouseMove      ? paControl_->OnMouseMove
                                                         : paControl_->OnMouseUp;
        handler(&e);
    };
    // Turns select mode on. The release that ends the drag turns it off again, even when nothing
    // was selected, so the button has to be clicked anew for the next selection.
    view.sbtnClip->click();
    click(QEvent::MouseButtonPress, {30, 20});
    click(QEvent::MouseButtonRelease, {30, 20});
    EXPECT_FALSE(view.HasSelection());
    EXPECT_FALSE(view.sbtnClip->isChecked());
    view.Copy();
    EXPECT_EQ(paState_.lastGrab, QRect(0, 0, 200, 100));
    int topLat = 0, leftLon = 0, bottomLat = 0, rightLon = 0;
    paControl_->PositionAt({0, 0}, topLat, leftLon);
    // The corner is the last pixel of the map, (199, 99). Taking (200, 100) would shift both
    // values by 10 ms and the text would no longer match.
    paControl_->PositionAt({199, 99}, bottomLat, rightLon);
    EXPECT_EQ(view.CopyText(), MapCornerText(topLat, leftLon, bottomLat, rightLon));
    EXPECT_EQ(QApplication::clipboard()->text(), view.CopyText());
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasImage());

    // A rectangle drawn past the edge is kept inside the map.
    view.sbtnClip->click();
    click(QEvent::MouseButtonPress, {150, 20});
    click(QEvent::MouseMove, {260, 70});
    click(QEvent::MouseButtonRelease, {260, 70});
    ASSERT_TRUE(view.HasSelection());
    // The pointer left the map at x = 260 and is held at 199, so the width is 199 - 150 = 49. The
    // height, 70 - 20 = 50, is not affected.
    EXPECT_EQ(view.SelectionRectangle(), QRect(150, 20, 49, 50));
    view.Copy();
    EXPECT_EQ(paState_.lastGrab, QRect(150, 20, 49, 50));
    // A click outside select mode clears it.
    click(QEvent::MouseButtonPress, {10, 10});
    EXPECT_FALSE(view.HasSelection());
}

TEST_F(MapViews, PrintingGoesToThePrinterAndLeavesTheClipboardAlone) {
    paState_.areas = {{"A", 30 * kDeg, 40 * kDeg, 130 * kDeg, 145 * kDeg, 25'000}};
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    auto device = std::make_unique<FakePrinterDevice>();
    // The reference is taken before the device is moved into the list. Only the unique_ptr moves,
    // so it stays valid as long as the service keeps the device.
    FakePrinterDevice& fake = *device;
    devices.push_back(std::move(device));
    PrinterService service(std::move(devices), 0);
    ScopedPrinterService scoped(service);
    ScriptedPrintSetupDialog setup;
    SetPrintSetupDialog(&setup);
    // A known text on the clipboard; if printing went by way of the clipboard, it would be
    // replaced.
    QApplication::clipboard()->setText(QStringLiteral("ユーザーがコピーした文字"));

    TProAtlasView view(nullptr);
    view.SetSearchParams({});
    view.InitialPositioning();
    // The dialog gives back its answers from this list, and an empty one means cancel. No message
    // box is scripted yet.
    setup.answers.push_back(std::nullopt);  // cancelled: nothing printed
    view.Print();
    EXPECT_TRUE(fake.jobs.empty());

    PrintSetupChoice choice;
    choice.printer = 0;
    setup.answers.push_back(choice);
    ScriptedMessageBox boxes;
    // Answers the box that tells the user the page was printed.
    boxes.QueueAnswer(IDOK);
    view.Print();
    ASSERT_EQ(fake.jobs.size(), 1u);
    EXPECT_EQ(fake.jobs[0].title, text::Sjis("プロアトラス地図"));
    EXPECT_EQ(fake.jobs[0].pages.size(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "印刷しました"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ユーザーがコピーした文字"));
    // The dialog is a local of this test, so the global pointer to it must be cleared before the
    // test ends.
    SetPrintSetupDialog(nullptr);
}

// A PDF file where the test says.
class PdfTo final : public IPdfFileChooser {
public:
    explicit PdfTo(std::filesystem::path file) : file_(std::move(file)) {}
    // Ignores the proposed path and gives the test's own, so printing to PDF needs no file dialog.
    std::optional<std::filesystem::path> Choose(const std::filesystem::path&) override { return file_; }

private:
    std::filesystem::path file_;
};

// ---- MapFan ----

struct FakeMfState {
    // A set of bits, one for each scale that the map data offers; 0 means none.
    std::uint32_t scales = 0;
    std::uint32_t shownScale = 0;
    int adrsLatitude = 0, adrsLongitude = 0;
    // Kept as text, in the form the control receives it, so the tests can compare what was really
    // sent.
    std::string markLatitude, markLongitude;
};

class FakeMapFanControl final : public IMapFanControl {
public:
    explicit FakeMapFanControl(FakeMfState& s) : s_(s), widget_(new QWidget) { widget_->resize(200, 100); }
    QWidget* Widget() override { return widget_; }
    void SetMarkLatitude(const std::string& t) override { s_.markLatitude = t; }
    void SetMarkLongitude(const std::string& t) override { s_.markLongitude = t; }
    void SetNoMove(bool) override {}
    void SetDispSpot(bool) override {}
    void SetLineWidth(int) override {}
    void SetLineColor(QColor) override {}
    void SetContainerMenu(bool) override {}
    // Positions are written as plain decimal numbers here, so text and number convert both ways
    // without loss. Text that does not start with a number makes std::stoi throw.
    int LongitudeFromText(const std::string& t) override { return std::stoi(t); }
    int LatitudeFromText(const std::string& t) override { return std::stoi(t); }
    std::string LongitudeText(int v) override { return std::to_string(v); }
    std::string LatitudeText(int v) override { return std::to_string(v); }
    void DrawFigure(const std::vector<std::pair<int, int>>&, bool) override {}
    void ClearFigures() override {}
    // Fixed values in 1/256 s: the latitude is 36'000 s and the longitude 139'687.5 s. The half
    // second shows that the way back to milliseconds keeps fractions of a second.
    void DoubleClickedPosition(int& lon, int& lat) override { lon = 35'760'000, lat = 9'216'000; }
    void MoveCenter(int, int) override {}
    std::uint32_t AvailableScales() override { return s_.scales; }
    void ShowScale(std::uint32_t bit) override { s_.shownScale = bit; }
    void Prepare() override {}
    void Refresh() override {}
    // The rectangle is ignored; the image has the size of the whole map.
    QImage Grab(const QRect&) override { return QImage(widget_->size(), QImage::Format_RGB32); }

private:
    FakeMfState& s_;
    QWidget* widget_;
};

// Answers with the position from the state whatever address was set. A test plays an unknown
// address by leaving both values at 0.
class FakeMapFanAdrs final : public IMapFanAdrs {
public:
    explicit FakeMapFanAdrs(FakeMfState& s) : s_(s) {}
    void Refresh() override {}
    void SetAddress(const std::string&) override {}
    int Longitude() override { return s_.adrsLongitude; }
    int Latitude() override { return s_.adrsLatitude; }

private:
    FakeMfState& s_;
};

class MapFanView : public testing_support::MapLinkFixture {
protected:
    MapFanView()
        : map_(kMapFanMapClass, [this] { return std::make_unique<FakeMapFanControl>(state_); }),
          adrs_(kMapFanAdrsClass, [this] { return std::make_unique<FakeMapFanAdrs>(state_); }) {
        RegisterClass(kMapFanMapClass);
        RegisterClass(kMapFanAdrsClass);
    }
    // The makers refer to this state when they are called, so it comes before them and is
    // destroyed after them.
    FakeMfState state_;
    ScopedAutomationMaker map_, adrs_;
};

TEST_F(MapFanView, TheMostDetailedScaleOfTheSetIsChosen) {
    // Scale n has the bit 0x40000 shifted left by n, so 0x1 lies below the bit of scale 0.
    state_.scales = MapFanScaleBit(3) | MapFanScaleBit(7) | 0x1;  // a bit of no scale is ignored
    TMapFanView view(nullptr);
    view.InitialPositioning();
    // Both 3 and 7 are available. The higher index is the more detailed one, 1/50000 against
    // 1/800000, and is taken.
    EXPECT_EQ(view.Scale(), 7);
    EXPECT_EQ(state_.shownScale, 0x40000u << 7);
    EXPECT_EQ(view.cbxScale->currentText(), QStringLiteral("1/50000"));
    // Brings the menu entries in line with the scales on offer, so it has to run before their
    // enabled and checked states are read.
    view.PrepareMenu();
    std::vector<QString> enabled;
    for (QAction* a : view.pmiScale)
        if (a->isEnabled()) enabled.push_back(a->text());
    EXPECT_EQ(enabled, (std::vector<QString>{QStringLiteral("1/80万"), QStringLiteral("1/50000")}));
    EXPECT_TRUE(view.pmiScale[7]->isChecked());
    // The choice is shown in the menu and in the list box, and a change must reach both.
    view.SetScale(3);
    EXPECT_FALSE(view.pmiScale[7]->isChecked());
    EXPECT_EQ(view.cbxScale->currentIndex(), 3);

    state_ = {};
    TMapFanView none(nullptr);
    none.InitialPositioning();
    // With no scale available the index is -1 and the list shows nothing, so code that uses Scale
    // as an index must check for it.
    EXPECT_EQ(none.Scale(), -1);
    EXPECT_EQ(none.cbxScale->currentText(), QString());
}

TEST_F(MapFanView, PrintsOnePageToAPdfFile) {
    state_.scales = MapFanScaleBit(7);
    const std::filesystem::path file = Dir() / "map.pdf";
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    // The real PDF device is used here instead of a fake one, so the test can open the finished
    // file and count its pages.
    devices.push_back(std::make_unique<PdfPrinterDevice>(std::make_unique<PdfTo>(file)));
    PrinterService service(std::move(devices), 0);
    ScopedPrinterService scoped(service);
    ScriptedPrintSetupDialog setup;
    SetPrintSetupDialog(&setup);
    setup.answers.push_back(PrintSetupChoice{0});
    QApplication::clipboard()->setText(QStringLiteral("そのまま"));

    TMapFanView view(nullptr);
    view.InitialPositioning();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    view.Print();
    // Cleared right after printing, because a failed ASSERT below would leave the test while the
    // global still pointed to the local dialog.
    SetPrintSetupDialog(nullptr);
    EXPECT_TRUE(boxes.TextIs(0, "印刷しました"));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(QString::fromStdString(file.string())), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("MapFan 地図"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("そのまま"));
}

TEST_F(MapFanView, PositionsComeBackWithTheirRounding) {
    struct Case {
        int mode;
        std::uint32_t latitude;
        const char* address;
        int adrsLatitude;
        // 126'000'000 ms x 0.256 is exactly 32'256'000 and comes back unchanged; 128'412'345 does
        // not divide evenly and comes back 1 ms smaller.
        std::int64_t held;      // 1/256 s
        std::uint32_t back;     // ms
    };
    // Where the address decides, 9'216'000 is 36'000 s, or 36'000'000 ms. An address that is not
    // found falls back to the position, and Mode 0 without a position falls back to the address.
    const Case cases[] = {
        {0, 126'000'000, "", 0, 32'256'000, 126'000'000},
        {0, 128'412'345, "", 0, 32'873'560, 128'412'344},  // the drift the unit conversion makes
        {1, 128'412'345, "東京都港区", 9'216'000, 9'216'000, 36'000'000},
        {1, 128'412'345, "どこにもない町", 0, 32'873'560, 128'412'344},
        {0, 0, "東京都港区", 9'216'000, 9'216'000, 36'000'000},
    };
    for (const Case& c : cases) {
        state_ = {};
        state_.adrsLatitude = c.adrsLatitude;
        // Latitude and longitude are both 0 or both set, so a row describes either a found address
        // or none, not half a position.
        state_.adrsLongitude = c.adrsLatitude ? 35'760'000 : 0;
        TMapFanView view(nullptr);
        TMapSearchParams p;
        p.Mode = c.mode;
        p.Latitude = c.latitude;
        p.Longitude = c.latitude ? 503'000'000 : 0;
        p.Address = text::Sjis(c.address);
        view.SetSearchParams(p);
        view.InitialPositioning();
        EXPECT_EQ(view.MarkLatitude(), c.held) << c.address;
        // The value held by the view and the text sent to the control must be the same mark.
        EXPECT_EQ(state_.markLatitude, std::to_string(c.held)) << c.address;
        std::uint32_t latitude = 0, longitude = 0;
        view.GetMapPosition(latitude, longitude);
        EXPECT_EQ(latitude, c.back) << c.address;
    }
    // A double click moves the mark.
    TMapFanView view(nullptr);
    // Neither parameters nor initial positioning come first, so the mark can stem only from the
    // point that the fake reports.
    view.MapDoubleClicked();
    std::uint32_t latitude = 0, longitude = 0;
    view.GetMapPosition(latitude, longitude);
    EXPECT_EQ(latitude, 36'000'000u);
    EXPECT_EQ(longitude, 139'687'500u);
    EXPECT_EQ(state_.markLongitude, "35760000");
}

TEST_F(MapFanView, InstalledWhenASubkeyReadsAsVersionFourOrMore) {
    struct Case {
        std::vector<const char*> subkeys;
        bool installed;
    };
    // One fitting subkey is enough, whatever stands beside it. "V5" does not begin with a number
    // and does not count. "10" must be compared as a number, since as text it would sort before
    // "4".
    const Case cases[] = {
        {{"3.0", "4.0", "V5"}, true},
        {{"3.0", "V5"}, false},
        {{"10"}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        EnvGuard env;
        // Each case has its own registry file, so subkeys do not add up over the rows. The checks
        // after the loop write to the fixture's file and need the variable to point there again.
        env.Set("QUVARN_REGISTRY", (dir.path() / "machine.ini").c_str());
        for (const char* name : c.subkeys)
            ASSERT_TRUE(RegistryWriter(dir.path() / "machine.ini").WriteString(std::string(kMapFanKey) + "\\" + name, "x", "1"));
        EXPECT_EQ(IsMapFanInstalled(), c.installed) << c.subkeys.size();
    }
    // ProAtlas 2002: a version key with a subkey.
    EXPECT_FALSE(IsProAtlasInstalled());
    // A value directly in the version key is not enough for ProAtlas.
    WriteKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\Rdw30", "x", "1");
    EXPECT_FALSE(IsProAtlasInstalled());
    WriteKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\Rdw30\\Map", "x", "1");
    EXPECT_TRUE(IsProAtlasInstalled());
}

TEST(StandInMapControl, PixelsAndPositionsBothWays) {
    standin::StandInMap map;
    map.resize(240, 160);
    map.SetCentre({128'412'345, 503'000'000});
    map.SetMsPerPixel(600);
    // Half of 240 x 160 is (120, 80), and this pixel must be the centre without any offset.
    EXPECT_EQ(map.PositionAt({120, 80}), (standin::MapPosition{128'412'345, 503'000'000}));
    // North is up, east is right.
    EXPECT_EQ(map.PositionAt({130, 60}), (standin::MapPosition{128'412'345 + 20 * 600, 503'000'000 + 10 * 600}));
    // The first and last pixel and one off the centre must come back exactly, so the two
    // conversions may not round in different directions.
    for (const QPoint p : {QPoint(0, 0), QPoint(239, 159), QPoint(37, 81)}) EXPECT_EQ(map.PointOf(map.PositionAt(p)), p);
}

}  // namespace
}  // namespace qv
