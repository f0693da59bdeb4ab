#include "printdialogs/ListColorChoice.h"

#include <QColor>

#include "app/settingsdialog/ColorDlg.h"

namespace qv {

namespace {
ListPrintColorChooser gChooser = nullptr;
}

void SetListPrintColorChooser(ListPrintColorChooser chooser) { gChooser = chooser; }

// The program's one colour dialog, with the custom colours every colour choice shares.
std::optional<TColor> ChooseListPrintColor(QWidget* owner, TColor initial, QPoint pos) {
    if (gChooser) return gChooser(initial);
    QColor color = ColorFromBgr(static_cast<int>(initial));
    if (!ChooseColorWithCustomColors(owner, color, &pos)) return std::nullopt;
    return static_cast<TColor>(BgrFromColor(color));
}

}  // namespace qv
