// map_window_shot proatlas|mapfan FILE.png: shows a map window over the stand-in map controls at
// 35° 40′ 12.345″ N 139° 43′ 20″ E with a mark and a selected rectangle, and saves a picture of
// the screen to FILE.png. Run under Xvfb to check the drawing (README).
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "outside/mapcontrols/MapControlStandIns.h"
#include "maplinks/MapFan.h"
#include "maplinks/ProAtlas.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/RegistryStore.h"
#include "platform/testing/TempDir.h"

namespace {

// Hands the map one left-button event at a point in its own coordinates and works out the screen
// position from it. A move is caused by no button but has the left one held; a release is caused
// by the left one and leaves none held. sendEvent returns only once the event is handled, so
// press, move and release arrive in order.
void Send(QWidget* map, QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), map->mapToGlobal(QPointF(at)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QApplication::sendEvent(map, &e);
}

template <class View>
int Shoot(View& view, const char* mapName, const char* file) {
    qv::TMapSearchParams p;
    // In milliseconds of arc: 35 × 3,600,000 + 40 × 60,000 + 12,345 = 128,412,345.
    p.Latitude = 128'412'345;
    p.Longitude = 503'000'000;
    view.SetSearchParams(p);
    view.show();
    // Both timers fire only inside exec() below, which runs until the inner one calls quit(), so
    // the view and file name captured by reference are still alive.
    QTimer::singleShot(800, [&] {
        QWidget* map = view.template findChild<QWidget*>(mapName);
        if (map) {
            // A rectangle to the south-east of the centre.
            view.sbtnClip->click();
            const QPoint c(map->width() / 2, map->height() / 2);
            Send(map, QEvent::MouseButtonPress, c + QPoint(30, 20));
            Send(map, QEvent::MouseMove, c + QPoint(150, 110));
            Send(map, QEvent::MouseButtonRelease, c + QPoint(150, 110));
        }
        QTimer::singleShot(800, [&] {
            QApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(file));
            QApplication::quit();
        });
    });
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong arguments end with 2 here, before QApplication needs a display.
    if (argc != 3 || (std::strcmp(argv[1], "proatlas") != 0 && std::strcmp(argv[1], "mapfan") != 0)) {
        std::fprintf(stderr, "usage: map_window_shot proatlas|mapfan FILE.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    qv::TempDir dir;
    qv::EnvGuard env;
    // Set before the class keys are written and a view is made, so that the registry in use is the
    // file in the temporary folder.
    env.Set("QUVARN_REGISTRY", (dir.path() / "registry.ini").c_str());
    for (const char* name : {qv::kProAtlasControlClass, qv::kMapFanMapClass, qv::kMapFanAdrsClass})
        qv::RegistryWriter(dir.path() / "registry.ini").WriteString(qv::ClassKeyPath(name), "StandIn", "1");
    qv::standin::RegisterMapControlStandIns();
    if (std::strcmp(argv[1], "proatlas") == 0) {
        qv::TProAtlasView view(nullptr);
        return Shoot(view, "PAtlsMapPro", argv[2]);
    }
    qv::TMapFanView view(nullptr);
    return Shoot(view, "Mapocx", argv[2]);
}
