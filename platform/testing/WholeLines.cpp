/*
 * Measures the text label of a message box against the space it has, so the box must be laid out
 * already. A missing label is reported as an entry of its own and not as an empty result.
 */
#include "platform/testing/WholeLines.h"

#include <QLabel>
#include <QMessageBox>

namespace qv {

std::vector<std::string> CutMessageLines(const QMessageBox& box) {
    const auto* label = box.findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return {"the box has no text label"};
    const std::string size = " in a box " + std::to_string(box.width()) + " x " + std::to_string(box.height());
    // What the label shows of itself inside the box.
    const int shown = std::min(label->contentsRect().width(), box.width() - label->geometry().left());
    if (label->wordWrap()) {
        // Wrapped text loses its last lines rather than its line ends, so the height decides here.
        const int needs = label->heightForWidth(label->width());
        if (needs <= label->height() && label->geometry().right() < box.width()) return {};
        return {"the wrapped text needs " + std::to_string(needs) + " px of height, has " + std::to_string(label->height()) +
                size};
    }
    std::vector<std::string> cut;
    for (const QString& line : label->text().split(QLatin1Char('\n'))) {
        const int width = label->fontMetrics().horizontalAdvance(line);
        // In a box 300 px wide with the label starting at 60, at most 240 px show, so a line of
        // 250 px is reported.
        if (width > shown)
            cut.push_back("\"" + line.toStdString() + "\" needs " + std::to_string(width) + " px, shown " +
                          std::to_string(shown) + size);
    }
    return cut;
}

}  // namespace qv
