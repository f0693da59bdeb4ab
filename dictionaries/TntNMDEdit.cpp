/*
 * Writes a picked name into the field and its counterpart into the associated edit, keeping both
 * within their maximum length.
 */
#include "dictionaries/TntNMDEdit.h"

namespace qv {

void TTntNMDEdit::InsertDicName(const QString& kanji, const QString& kana, TNameDicKind kind) {
    // The picked name takes the place of what was being composed.
    watch_->CancelComposition(true);
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selLength = static_cast<int>(selectedText().size());
    QString written = kanji;
    QString reading = kana;
    // Only a surname at position 0 gets a separator: U+3000 in the written form, a plain space in
    // the reading.
    if (kind == nkLineage && selStart == 0) {
        written += QChar(0x3000);
        reading += QLatin1Char(' ');
    }
    const bool kanjiEdit = InputType() == itKanji;
    const QString& here = kanjiEdit ? written : reading;
    const QString& there = kanjiEdit ? reading : written;
    if (QLineEdit* partner = Associate()) {
        // An empty or wholly selected field starts afresh, so the partner is emptied too;
        // otherwise its text is appended to.
        if (text().isEmpty() || selLength == text().size()) partner->clear();
        partner->setText(partner->text() + there);
    }
    const QString t = text();
    setText(t.left(selStart) + here + t.mid(selStart + selLength));
    CutToMaxLength(this);
    CutToMaxLength(Associate());
    setCursorPosition(static_cast<int>(text().size()));
}

}  // namespace qv
