/*
 * Logs requests made to map-program objects and writes the positions and addresses they receive
 * into a plain text window. Objects created with the same title share one window, looked up by
 * that title, and the window's existence is the sole running state. The two families differ in
 * what opens it: the Mapple object has to be made visible before it answers position and address
 * calls, while the MapFan objects open it with the first thing they show. Closing the window
 * therefore changes what the next Mapple call answers. Registration ties each maker to its class
 * name and also runs the registrations of two neighbouring groups.
 */
#include "outside/automation/AutomationStandIns.h"

#include <map>
#include <string>

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/text/Cp932.h"
#include "outside/mapprograms/IMapFanCooperate.h"
#include "outside/mapprograms/IMappleDocument.h"
#include "outside/mapcontrols/MapControlStandIns.h"
#include "outside/mapprograms/MapUnits.h"
#include "outside/automation/ProAtlasWStandIn.h"
#include "outside/mapstandin/StandInLog.h"

namespace qv::standin {
namespace {

// The running program: its window, one per product, shared by every object of that product.
class ProgramWindow {
public:
    explicit ProgramWindow(QString title) : title_(std::move(title)) {}

    // A QPointer turns null when its widget is destroyed, and WA_DeleteOnClose destroys the widget
    // on closing, so no close handler has to reset anything.
    bool Running() const { return !window_.isNull(); }

    // Does nothing while the window exists, so the lines already received stay. After a close it
    // builds a new window holding only the heading. It creates widgets, so it has to run on the
    // GUI thread.
    void Start() {
        if (Running()) return;
        window_ = new QWidget;
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->setWindowTitle(title_);
        auto* layout = new QVBoxLayout(window_);
        label_ = new QLabel(QStringLiteral("地図の代役: 受け取った指示"), window_);
        label_->setObjectName("lblReceived");
        label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label_);
        window_->resize(420, 240);
        window_->show();
    }

    // Start comes first because label_ is null before the first start and after a close. A line
    // added to a closed program thus reopens it.
    void Add(const QString& line) {
        Start();
        label_->setText(label_->text() + "\n" + line);
    }

private:
    QString title_;
    QPointer<QWidget> window_;
    QPointer<QLabel> label_;
};

ProgramWindow& ProgramWindowOf(const QString& title) {
    // Map nodes do not move when others are added, so the references kept by objects stay valid.
    // The title serves as both key and constructor argument, and an entry is built only when its
    // title is new.
    static std::map<QString, ProgramWindow> programs;
    return programs.try_emplace(title, title).first->second;
}

// Takes latitude first. Each arg call fills the lowest-numbered marker left, so the four calls
// must keep this order: the two degree texts, then the two raw values.
QString PositionText(long long latitudeMs, long long longitudeMs) {
    return QStringLiteral("緯度 %1 経度 %2 (ミリ秒 %3 / %4)")
        .arg(QString::fromStdString(FixedText(MsToDegrees(latitudeMs), 6)))
        .arg(QString::fromStdString(FixedText(MsToDegrees(longitudeMs), 6)))
        .arg(latitudeMs)
        .arg(longitudeMs);
}

std::string Utf8(std::string_view cp932Text) { return cp932::ToUtf8Lossy(cp932Text); }

class MappleDocument final : public IMappleDocument {
public:
    // Zero is logged and accepted but neither hides the window nor ends the program.
    bool SetVisible(int visible) override {
        Log({"Visible", std::to_string(visible)});
        if (visible) program_.Start();
        return true;
    }
    // The parameters come longitude first, the reverse of PositionText. A call made while the
    // program is closed is logged but leaves the remembered position alone.
    std::optional<bool> Move(int& longitude, int& latitude) override {
        Log({"Move", std::to_string(longitude), std::to_string(latitude)});
        if (!program_.Running()) return std::nullopt;
        latitude_ = latitude;
        longitude_ = longitude;
        program_.Add(QStringLiteral("位置: ") + PositionText(latitude, longitude));
        return true;
    }
    // An empty address still adds its line to the window; only the answer tells it apart, 0
    // instead of 1.
    std::optional<int> MoveAddress(std::string& address) override {
        Log({"MoveAddress", Utf8(address)});
        if (!program_.Running()) return std::nullopt;
        program_.Add(QStringLiteral("住所: ") + QString::fromStdString(Utf8(address)));
        return address.empty() ? 0 : 1;
    }
    // The class is logged and not kept; the result says only whether the program runs. SetZoom
    // works the same way.
    bool SetMapClass(int& mapClass) override {
        Log({"SetMapClass", std::to_string(mapClass)});
        return program_.Running();
    }
    bool SetZoom(int& zoom) override {
        Log({"SetZoom", std::to_string(zoom)});
        return program_.Running();
    }
    // The position belongs to this object, not to the shared window: it is 0 until this object's
    // first successful Move and survives closing and reopening.
    std::optional<int> GetLat() override { return program_.Running() ? std::optional(latitude_) : std::nullopt; }
    std::optional<int> GetLon() override { return program_.Running() ? std::optional(longitude_) : std::nullopt; }

private:
    static void Log(std::vector<std::string> fields) {
        fields.insert(fields.begin(), kMappleDocumentClass);
        AppendLog(fields);
    }

    ProgramWindow& program_ = ProgramWindowOf(QStringLiteral("Super Mapple Digital (代役)"));
    int latitude_ = 0;
    int longitude_ = 0;
};

class MapFanCooperate final : public IMapFanCooperate {
public:
    // The classId pointer is kept without copying the text, so that text must outlive the object.
    MapFanCooperate(const char* classId, const QString& title) : classId_(classId), program_(ProgramWindowOf(title)) {}

    // Coordinates are converted to milliseconds here, whereas Move of the Mapple object passes its
    // values on as they are. The scale goes to the log only.
    std::optional<int> ShowPosition(int longitude, int latitude, int scale) override {
        Log({"ShowPosition", std::to_string(longitude), std::to_string(latitude), std::to_string(scale)});
        program_.Add(QStringLiteral("位置: ") + PositionText(Sec256ToMs(latitude), Sec256ToMs(longitude)));
        return 0;
    }
    // The codes run opposite to MoveAddress: 0 for a text, 1 for an empty one.
    std::optional<int> ShowAddress(const std::u16string& address) override {
        const QString text = QString::fromStdU16String(address);
        Log({"ShowAddress", text.toStdString()});
        program_.Add(QStringLiteral("住所: ") + text);
        return address.empty() ? 1 : 0;
    }
    std::optional<int> IsReady(int& ready) override {
        Log({"IsReady"});
        ready = 1;  // the stand-in program starts when it is first asked to show something
        return 0;
    }

private:
    void Log(std::vector<std::string> fields) const {
        fields.insert(fields.begin(), classId_);
        AppendLog(fields);
    }

    const char* classId_;
    ProgramWindow& program_;
};

}  // namespace

void RegisterAutomationStandIns() {
    AutomationFactory::Register(kMappleDocumentClass, [] { return std::make_unique<MappleDocument>(); });
    // Both MapFan classes use one implementation; the differing titles give each its own window,
    // and the class name keeps their log entries apart.
    AutomationFactory::Register(kMapFanNetClass, [] {
        return std::make_unique<MapFanCooperate>(kMapFanNetClass, QStringLiteral("MapFan.net (代役)"));
    });
    AutomationFactory::Register(kMapFanPlanClass, [] {
        return std::make_unique<MapFanCooperate>(kMapFanPlanClass, QStringLiteral("MapFan PLANNER (代役)"));
    });
    RegisterProAtlasWStandIns();
    RegisterMapControlStandIns();
}

}  // namespace qv::standin
