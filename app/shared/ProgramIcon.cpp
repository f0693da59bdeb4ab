#include "ProgramIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "ProgramIconSvg.h"

namespace qv {

QIcon ProgramIcon() {
    static const QIcon icon = [] {
        QIcon made;
        QSvgRenderer svg{QByteArray(kProgramIconSvg)};
        if (!svg.isValid()) return made;
        // Drawn at each size rather than scaled from one picture, so that small sizes stay crisp.
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter);
            painter.end();
            made.addPixmap(pixmap);
        }
        return made;
    }();
    return icon;
}

void InstallProgramIcon() { QGuiApplication::setWindowIcon(ProgramIcon()); }

}  // namespace qv
