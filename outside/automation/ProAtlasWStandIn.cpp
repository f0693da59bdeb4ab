/*
 * Simulates a map program per automation class, with a clickable map window behind the automation
 * calls. Creating an object finds the program of its class name and starts it if it is closed; the
 * calls then act on that shared program. It passes through three states, closed, started but
 * hidden, and shown, and the calls differ in which one they require. A click travels from the
 * map's mouse handlers to Click, which stores the mark and notifies the registered event window.
 * Mark, settings and event window belong to the program, so objects of one class see each other's
 * changes.
 */
#include "outside/automation/ProAtlasWStandIn.h"

#include <map>
#include <memory>

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/text/Cp932.h"
#include "outside/mapprograms/IProAtlasWMap.h"
#include "outside/mapprograms/MapUnits.h"
#include "outside/mapstandin/StandInLog.h"
#include "outside/mapcontrols/StandInMap.h"
#include "outside/mapcontrols/TownFinder.h"

namespace qv::standin {
namespace {

// The layers of the stand-in program: their names and their scales (ms per pixel).
struct Layer {
    const char* name;  // UTF-8
    double msPerPixel;
};
// Ordered from coarse to fine; the position in this table is the index LayerName takes. At 600 ms
// per pixel, for instance, 100 pixels span 60,000 ms, one arc minute.
constexpr Layer kLayers[] = {
    {"日本全図", 60'000}, {"地方図", 20'000}, {"県図", 6'000},   {"広域図", 2'000},
    {"市街図", 600},      {"詳細図", 200},    {"住宅地図", 100}, {"最詳細図", 50},
};

// The running program of a class, shared by its objects.
class Program {
public:
    explicit Program(std::string className) : className_(std::move(className)) {}

    bool Running() const { return !window_.isNull(); }
    // Stricter than Running: false between Start and the delayed show, when the widgets exist but
    // the program has yet to appear.
    bool Shown() const { return Running() && window_->isVisible(); }

    // Only the window and its children are built anew after a close. The mark, the flags and the
    // event window are members of Program and carry over into the next run.
    void Start() {
        if (Running()) return;
        window_ = new QWidget;
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->setWindowTitle(QStringLiteral("プロアトラス (代役) ") + QString::fromStdString(className_));
        auto* layout = new QVBoxLayout(window_);
        status_ = new QLabel(QStringLiteral("地図をクリックすると、その位置に印を付けます"), window_);
        status_->setObjectName("lblStatus");
        layout->addWidget(status_);
        map_ = new StandInMap(window_);
        map_->setObjectName("mapStandIn");
        map_->SetMsPerPixel(kLayers[4].msPerPixel);
        layout->addWidget(map_, 1);
        // Only a left button released on the very pixel where it was pressed counts as a click, so
        // dragging does not set a mark.
        map_->onMouseUp = [this](QMouseEvent* e) {
            if (e->button() == Qt::LeftButton && pressedAt_ == e->position().toPoint()) Click(pressedAt_);
        };
        map_->onMouseDown = [this](QMouseEvent* e) { pressedAt_ = e->position().toPoint(); };
        window_->resize(640, 480);
        // The window is also the timer's context, so a window destroyed during the delay cancels
        // the call. The lambda holds its own guarded pointer rather than reading window_, which
        // could by then refer to a later window.
        QPointer<QWidget> w = window_;
        QTimer::singleShot(kProAtlasWStartDelay, w, [w] {
            if (w) w->show();
        });
    }

    StandInMap* Map() const { return map_; }
    std::intptr_t Handle() const { return Shown() ? static_cast<std::intptr_t>(window_->winId()) : 0; }
    // The label dies with the window, so a text that arrives after a close is dropped.
    void Say(const QString& text) {
        if (status_) status_->setText(text);
    }

    bool markEnabled = false;
    bool addedText = true;
    // Not owned. The object that registered it withdraws it in SetEventWindow or in its
    // destructor.
    IProAtlasWEvents* events = nullptr;
    int message = 0;
    std::optional<MapPosition> mark;

private:
    // The mark is stored before the event goes out, so a listener that asks for MarkLatitude while
    // handling the event already gets the new position.
    void Click(QPoint at) {
        if (!markEnabled || !map_) return;
        mark = map_->PositionAt(at);
        map_->SetMark(mark);
        Say(QStringLiteral("印: ") + PositionCaption(*mark));
        AppendLog({className_, "Mark", std::to_string(mark->latitude), std::to_string(mark->longitude)});
        if (events) events->ProAtlasWEvent(message);
    }

    std::string className_;
    QPointer<QWidget> window_;
    QPointer<QLabel> status_;
    QPointer<StandInMap> map_;
    QPoint pressedAt_;
};

Program& ProgramOf(const std::string& className) {
    // Programs are made on first use and stay for the life of the process, so the references held
    // by objects and the this pointers captured by the mouse handlers remain valid.
    static std::map<std::string, std::unique_ptr<Program>> programs;
    auto& p = programs[className];
    if (!p) p = std::make_unique<Program>(className);
    return *p;
}

class ProAtlasWMap final : public IProAtlasWMap {
public:
    // className_ is declared before program_ and so is initialised first; ProgramOf reads it here,
    // and swapping the two members would pass an unbuilt string.
    explicit ProAtlasWMap(std::string className) : className_(std::move(className)), program_(ProgramOf(className_)) {
        program_.Start();
    }
    ~ProAtlasWMap() override {
        // Withdraws the event window only if it is still the one this object set; another object
        // of the class may have replaced it since.
        if (program_.events == sink_) program_.events = nullptr;
    }

    // Gives three answers: no value when closed, 0 while starting, and the window handle once
    // shown.
    std::optional<std::intptr_t> hwndMain() override {
        if (!program_.Running()) return std::nullopt;
        return program_.Handle();
    }
    // No value means the program is not shown, false that the address was not found. In the second
    // case the map stays where it was, and the log still gets the request with "0".
    std::optional<bool> AddressSearch(std::string& address) override {
        if (!program_.Shown()) return std::nullopt;
        const std::optional<MapPosition> at = FindAddress(address);
        Log({"AddressSearch", cp932::ToUtf8Lossy(address), at ? "1" : "0"});
        if (at) {
            program_.Map()->SetCentre(*at);
            program_.Say(QStringLiteral("住所: ") + QString::fromStdString(cp932::ToUtf8Lossy(address)));
        }
        return at.has_value();
    }
    // If either parsed coordinate is 0 the map does not move, yet the answer is still true; false
    // means only that the program is not shown.
    bool MoveTo(std::string& latitude, std::string& longitude) override {
        if (!program_.Shown()) return false;
        Log({"MoveTo", latitude, longitude});
        const MapPosition at{ParseDmsText(latitude), ParseDmsText(longitude)};
        if (at.latitude && at.longitude) program_.Map()->SetCentre(at);
        return true;
    }
    std::optional<int> NumLayer() override {
        if (!program_.Shown()) return std::nullopt;
        return static_cast<int>(std::size(kLayers));
    }
    // An index outside the table gives an empty text, while no value is kept for a program that is
    // not shown.
    std::optional<std::string> LayerName(int index) override {
        if (!program_.Shown()) return std::nullopt;
        if (index < 0 || index >= static_cast<int>(std::size(kLayers))) return std::string();
        return cp932::FromUtf8(kLayers[index].name).value_or(std::string());
    }
    // The table's UTF-8 names are converted to CP932 and must equal the argument exactly, so a
    // name obtained from LayerName can be passed straight back. An unknown name leaves the scale
    // unchanged.
    std::optional<bool> ChangeLayer(std::string& layerName) override {
        if (!program_.Shown()) return std::nullopt;
        Log({"ChangeLayer", cp932::ToUtf8Lossy(layerName)});
        for (const Layer& l : kLayers)
            if (cp932::FromUtf8(l.name) == layerName) {
                program_.Map()->SetMsPerPixel(l.msPerPixel);
                return true;
            }
        return false;
    }
    bool SetEnableAddedText(bool enable) override {
        if (!program_.Running()) return false;
        program_.addedText = enable;
        return true;
    }
    bool SetEnableMark(bool enable) override {
        if (!program_.Running()) return false;
        program_.markEnabled = enable;
        return true;
    }
    // A null window unregisters and works even after the program has closed. Otherwise the newest
    // registration replaces that of any other object of the class, and sink_ remembers what this
    // object set so that it later removes nothing else.
    bool SetEventWindow(IProAtlasWEvents* window, int message) override {
        if (!window) {
            if (program_.events == sink_) program_.events = nullptr;
            sink_ = nullptr;
            return true;
        }
        if (!program_.Running()) return false;
        Log({"SetEventWindow", std::to_string(message)});
        sink_ = window;
        program_.events = window;
        program_.message = message;
        return true;
    }
    // An empty text means that no mark has been set yet. The program only has to run, not be
    // shown.
    std::optional<std::string> MarkLatitude() override {
        if (!program_.Running()) return std::nullopt;
        return program_.mark ? FormatDmsText(static_cast<std::uint32_t>(program_.mark->latitude)) : std::string();
    }
    std::optional<std::string> MarkLongitude() override {
        if (!program_.Running()) return std::nullopt;
        return program_.mark ? FormatDmsText(static_cast<std::uint32_t>(program_.mark->longitude)) : std::string();
    }
    std::optional<int> LatitudeOfMap() override {
        if (!program_.Running()) return std::nullopt;
        return static_cast<int>(program_.Map()->Centre().latitude);
    }
    std::optional<int> LongitudeOfMap() override {
        if (!program_.Running()) return std::nullopt;
        return static_cast<int>(program_.Map()->Centre().longitude);
    }

private:
    void Log(std::vector<std::string> fields) const {
        fields.insert(fields.begin(), className_);
        AppendLog(fields);
    }

    std::string className_;
    Program& program_;
    IProAtlasWEvents* sink_ = nullptr;
};

}  // namespace

void RegisterProAtlasWStandIns() {
    for (const ProAtlasWVersion& v : kProAtlasWVersions) {
        // The maker runs later than this loop, so it captures its own copy of the name. That name
        // also selects the program, which gives each class name a separate window.
        const std::string name = v.className;
        AutomationFactory::Register(name, [name] { return std::make_unique<ProAtlasWMap>(name); });
    }
}

}  // namespace qv::standin
