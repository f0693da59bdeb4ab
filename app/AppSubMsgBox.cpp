/*
 * Shows the program's message boxes and works out window positions and sizes. The save and read
 * failure reports go through ShowMsgBoxPos, which fills a request for the current
 * MessageBoxService and afterwards hands the focus back. CenterFormOnOwner gathers the screen and
 * frame rectangles, and CenteredFormPos does the arithmetic on plain values without touching a
 * widget.
 */
#include "AppSubMsgBox.h"

#include <cmath>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "AppInfo.h"
#include "IniFile.h"
#include "MessageBoxService.h"
#include "QtText.h"
#include "SjisLiteral.h"

namespace qv {

int ShowMsgBoxPos(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags, int mode,
                  int x, int y) {
    MsgBoxRequest request;
    request.owner = owner;
    request.text = text;
    request.caption = caption.empty() ? std::string(kProductTitle) : caption;
    request.flags = flags;
    // A mode other than the two named ones means a point, and x and y are then the position asked
    // for.
    request.placement = mode == kMsgBoxCenter   ? MsgBoxPlacement::CenterOnOwner
                        : mode == kMsgBoxSystem ? MsgBoxPlacement::System
                                                : MsgBoxPlacement::AtPoint;
    request.x = x;
    request.y = y;

    // The box is modal; when it closes, the window the user worked in gets the focus back even when
    // the window system handed it elsewhere meanwhile.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const int answer = MessageBoxService::Current().Show(request);
    // The QPointer turns null if the window was destroyed while the box was open, and a window
    // hidden meanwhile is not brought back.
    if (active && active->isVisible()) ForceForegroundWindow(active);
    return answer;
}

void ShowSaveFailed(QWidget* owner, const std::filesystem::path& file) {
    const std::string path = ToCp932(QString::fromStdString(file.string()));
    ShowMsgBoxPos(owner, text::Sjis("保存できませんでした  \r\n") + path + "  ", kProductTitle, MB_OK | MB_ICONERROR);
}

void ShowReadFailed(const std::filesystem::path& file) {
    const std::string path = ToCp932(QString::fromStdString(file.string()));
    ShowMsgBoxPos(nullptr, path + text::Sjis(" が読み込めません  "), kProductTitle, MB_OK | MB_ICONERROR, kMsgBoxSystem);
}

void InstallReadFailureReport() { IniFile::SetReadFailureReport(&ShowReadFailed); }

QPoint CenteredFormPos(const QSize& formSize, const QRect* owner, const QRect& workArea) {
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    if (!owner)
        return {workArea.x() + (workArea.width() - formSize.width()) / 2,
                workArea.y() + (workArea.height() - formSize.height()) / 2};
    auto place = [](int ownerStart, int ownerExtent, int extent, int workEnd) {
        int start = std::max(ownerStart + (ownerExtent - extent) / 2, 0);
        // An owner at 800, 200 wide, with a form 400 wide gives 700; the form would end at 1100,
        // so with a work area ending at 1000 it moves back to 600.
        if (start + extent > workEnd) start = workEnd - extent;
        return start;
    };
    return {place(owner->x(), owner->width(), formSize.width(), workRight),
            place(owner->y(), owner->height(), formSize.height(), workBottom)};
}

void CenterFormOnOwner(QWidget* form, const QWidget* owner) {
    if (!form) return;
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect();
    // The frame counts too, because move() places a window by its frame, not by its client area.
    const QSize size = form->frameGeometry().size();
    QRect ownerRect;
    // A child widget's own position is relative to its parent, so it is mapped to screen
    // coordinates before it is compared with the work area.
    if (owner) ownerRect = owner->isWindow() ? owner->frameGeometry() : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    form->move(CenteredFormPos(size, owner ? &ownerRect : nullptr, workArea));
}

int ScaleByDpi(int value, bool toScreen, double screenDpi) {
    if (screenDpi <= 0) return value;
    // 96 dpi is the unscaled size. At 120 dpi a value of 10 becomes 12.5 and is rounded to 13; the
    // way back gives 10.4 and so 10 again.
    const double scaled = toScreen ? value * screenDpi / 96.0 : value * 96.0 / screenDpi;
    return static_cast<int>(std::trunc(scaled + 0.5));
}

int ScaleByDpi(int value, bool toScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ScaleByDpi(value, toScreen, screen ? screen->logicalDotsPerInch() : 96.0);
}

void ForceForegroundWindow(QWidget* wnd) {
    if (!wnd) return;
    QWidget* window = wnd->window();
    window->raise();
    window->activateWindow();
}

}  // namespace qv
