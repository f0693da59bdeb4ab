#include "MapViewSub.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QStyle>
#include <QToolButton>

#include "AppInfo.h"
#include "AppSubMsgBox.h"
#include "MessageBoxService.h"
#include "PrinterService.h"
#include "SilentAbort.h"
#include "SjisLiteral.h"
#include "WaitCursor.h"

namespace qv {

QString DmsKanjiText(std::int64_t ms) {
    if (ms < 0) ms = 0;
    return QStringLiteral("%1度%2分%3.%4秒")
        .arg(ms / 3'600'000)
        .arg(ms % 3'600'000 / 60'000, 2, 10, QLatin1Char('0'))
        .arg(ms % 60'000 / 1000, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString MapCornerText(std::int64_t topLatitude, std::int64_t leftLongitude, std::int64_t bottomLatitude,
                      std::int64_t rightLongitude) {
    return QStringLiteral("左上 北緯 : ") + DmsKanjiText(topLatitude) + QStringLiteral("  東経 : ") +
           DmsKanjiText(leftLongitude) + QStringLiteral("\r\n右下 北緯 : ") + DmsKanjiText(bottomLatitude) +
           QStringLiteral("  東経 : ") + DmsKanjiText(rightLongitude) + QStringLiteral("\r\n");
}

QRect SelectionRect(bool selected, QPoint start, QPoint end, QSize client) {
    if (!selected) return {QPoint(0, 0), client};
    return {std::min(start.x(), end.x()), std::min(start.y(), end.y()), std::abs(end.x() - start.x()),
            std::abs(end.y() - start.y())};
}

QPoint ClampToClient(QPoint p, QSize client) {
    return {std::clamp(p.x(), 0, std::max(0, client.width() - 1)), std::clamp(p.y(), 0, std::max(0, client.height() - 1))};
}

void PutMapOnClipboard(const QImage& image, const QString& text) {
    auto* mime = new QMimeData;
    mime->setImageData(image);
    if (!text.isEmpty()) mime->setText(text);
    QApplication::clipboard()->setMimeData(mime);
}

bool PrintMapImage(QWidget* owner, const QImage& image, int screenDpiX, int screenDpiY, const std::string& titleCp932) {
    PrinterService& printer = Printer();
    if (printer.Printers().empty()) {
        ShowMsgBoxPos(owner, text::Sjis("プリンターがインストールされていません"), kProductTitle, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!ExecutePrintSetup(owner)) return false;
    {
        WaitCursor hourglass;
        // The map goes straight to the printer: the user's clipboard is left as it was.
        try {
            printer.Title = titleCp932;
            printer.BeginDoc();
            try {
                const int w = image.width() * printer.DpiX() / std::max(1, screenDpiX);
                const int h = image.height() * printer.DpiY() / std::max(1, screenDpiY);
                printer.Canvas().StretchDraw(QRect(0, 0, w, h), image);
                printer.EndDoc();
            } catch (...) {
                if (printer.Printing()) printer.Abort();
                throw;
            }
        } catch (const SilentAbort&) {
            return false;
        } catch (const PrintError& e) {
            ShowMsgBoxPos(owner, e.what(), kProductTitle, MB_OK | MB_ICONERROR);
            return false;
        }
    }
    ShowMsgBoxPos(nullptr, text::Sjis("印刷しました"), kProductTitle, MB_OK | MB_ICONINFORMATION, kMsgBoxSystem);
    return true;
}

QIcon MapGlyph(const char* resourceName) {
    struct Glyph {
        const char* suffix;
        QStyle::StandardPixmap pixmap;
    };
    static const Glyph glyphs[] = {
        {"_CLIP", QStyle::SP_FileDialogDetailedView},
        {"_COPY", QStyle::SP_DialogSaveButton},
        {"_PRINT", QStyle::SP_FileDialogContentsView},
        {"_EXIT", QStyle::SP_DialogCloseButton},
    };
    const QString name = QString::fromLatin1(resourceName);
    for (const Glyph& g : glyphs)
        if (name.endsWith(QLatin1String(g.suffix))) return QApplication::style()->standardIcon(g.pixmap);
    return {};
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint, const char* glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(hint));
    b->setIcon(MapGlyph(glyph));
    b->setAutoRaise(true);
    return b;
}

}  // namespace qv
