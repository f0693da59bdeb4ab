/*
 * Turns integer colour values into QColor and back, keeps the custom colours as hexadecimal ini
 * text, and runs the colour dialog between loading and saving them. ChooseColorWithCustomColors
 * ties the parts together: it copies the file into QColorDialog's custom colour slots, which are
 * static and so outlive each dialog, runs the dialog, and reads the slots back for the file. The
 * runner behind SetColorDialogRunner is shared by all calls.
 */
#include "app/settingsdialog/ColorDlg.h"

#include <QColorDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

#include "app/shared/AppSubMsgBox.h"
#include "platform/IniFile.h"
#include "app/settings/Settings.h"

namespace qv {

namespace {

constexpr const char* kSection = "COMMON";

// Empty at start, which means exec(). The static is built at its first use, so a runner can be set
// at any time.
std::function<int(QColorDialog&)>& Runner() {
    static std::function<int(QColorDialog&)> runner;
    return runner;
}

// Puts the dialog at its place once it is shown, when the window system has given it its size.
class PlaceWhenShown final : public QObject {
public:
    // The dialog is also the parent and deletes the filter, so the reference needs no further
    // care.
    PlaceWhenShown(QWidget& dialog, QPoint at) : QObject(&dialog), dialog_(dialog), at_(at) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show) {
            const QScreen* screen = dialog_.screen() ? dialog_.screen() : QGuiApplication::primaryScreen();
            const QRect workArea = screen ? screen->availableGeometry() : QRect();
            // move() places the window frame, so the size has to include title bar and borders, as
            // frameGeometry() does.
            dialog_.move(KeepInsideWorkArea(at_, dialog_.frameGeometry().size(), workArea));
        }
        return false;
    }

private:
    QWidget& dialog_;
    QPoint at_;
};

}  // namespace

// 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF; bits above the lowest 24 are ignored.
QColor ColorFromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

int BgrFromColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

std::filesystem::path CustomColorFile() { return std::filesystem::path(G().gUserPath) / kCustomColorFileName; }

std::string CustomColorText(int bgr) {
    char text[16];
    // The mask holds the text to six digits even for a negative value or one with bits set in the
    // top byte.
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(bgr) & 0xFFFFFFu);
    return text;
}

bool ParseCustomColorText(std::string_view text, int& bgr) {
    if (text.size() != 6) return false;
    int value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        value = value * 16 + digit;
    }
    // Assigned only after all six digits have passed, so a refused text leaves the caller's value
    // alone.
    bgr = value;
    return true;
}

CustomColors LoadCustomColors(const std::filesystem::path& file) {
    const IniFile ini(file);
    CustomColors colors{};
    for (std::size_t i = 0; i < kCustomColorCount; ++i) {
        int bgr = 0;
        if (ParseCustomColorText(ini.ReadString(kSection, std::to_string(i), "000000"), bgr)) colors[i] = bgr;
    }
    return colors;
}

bool SaveCustomColors(const std::filesystem::path& file, const CustomColors& colors) {
    IniFile ini(file);
    for (std::size_t i = 0; i < kCustomColorCount; ++i) ini.WriteString(kSection, std::to_string(i), CustomColorText(colors[i]));
    return ini.UpdateFile();
}

QPoint KeepInsideWorkArea(const QPoint& topLeft, const QSize& size, const QRect& workArea) {
    // Start 1800 with extent 400 and work end 1920 would reach 2200, so it becomes 1520. The far
    // edge is checked last and wins over the limit of 0.
    const auto place = [](int start, int extent, int workEnd) {
        start = std::max(start, 0);
        if (start + extent > workEnd) start = workEnd - extent;
        return start;
    };
    return {place(topLeft.x(), size.width(), workArea.x() + workArea.width()),
            place(topLeft.y(), size.height(), workArea.y() + workArea.height())};
}

bool ChooseColorWithCustomColors(QWidget* owner, QColor& color, const QPoint* at, CustomColorSave save) {
    const std::filesystem::path file = CustomColorFile();
    const CustomColors loaded = LoadCustomColors(file);
    for (std::size_t i = 0; i < kCustomColorCount; ++i)
        QColorDialog::setCustomColor(static_cast<int>(i), ColorFromBgr(loaded[i]));

    // Qt's own dialog: it always shows the custom colours and the full picker, and speaks the
    // program's language.
    QColorDialog dialog(color, owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (at) dialog.installEventFilter(new PlaceWhenShown(dialog, *at));
    const int result = Runner() ? Runner()(dialog) : dialog.exec();
    const bool accepted = result == QDialog::Accepted;
    if (!accepted && save == CustomColorSave::OnAccept) return false;

    // A runner may answer Accepted without the dialog itself having been accepted; selectedColor()
    // is then invalid and the current colour is taken.
    if (accepted) color = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    CustomColors chosen{};
    for (std::size_t i = 0; i < kCustomColorCount; ++i)
        chosen[i] = BgrFromColor(QColorDialog::customColor(static_cast<int>(i)));
    if (!SaveCustomColors(file, chosen)) ShowSaveFailed(owner, file);
    return accepted;
}

void SetColorDialogRunner(std::function<int(QColorDialog&)> runner) { Runner() = std::move(runner); }

}  // namespace qv
