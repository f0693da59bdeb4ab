#include "ListColorChoice.h"

#include <QColorDialog>

namespace qv {

namespace {
ListPrintColorChooser gChooser = nullptr;
}

void SetListPrintColorChooser(ListPrintColorChooser chooser) { gChooser = chooser; }

std::optional<TColor> ChooseListPrintColor(QWidget* owner, TColor initial, QPoint pos) {
    if (gChooser) return gChooser(initial);
    QColorDialog dialog(ToQColor(initial), owner);
    dialog.setWindowTitle(QStringLiteral("色の設定"));
    dialog.move(pos);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QColor c = dialog.selectedColor();
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

}  // namespace qv
