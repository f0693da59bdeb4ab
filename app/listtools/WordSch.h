// Word search in the address list: the dialog "一覧内のワード検索" that takes the word. The search
// itself and the texts it reads are the list window's (WordSearchTexts.h).
#pragma once

#include <QDialog>

#include "app/listwindow/ListWindowTools.h"
#include "app/books/WordSearchTexts.h"

class QLineEdit;
class QPushButton;

namespace qv {

class TWordSearch : public QDialog, public IWordSearchDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 45;

    explicit TWordSearch(QWidget* parent = nullptr);

    // The word shown when the dialog opens: caret at its end, the whole text selected.
    void SetWord(const QString& text) override;
    // After OK: the edit's text without blanks (U+0020 and below) at either end; empty after
    // "検索の解除".
    QString GetWord() const override;

    // "検索の解除": empties the word and ends with OK.
    void btnClearClick();

    QLineEdit* edtWord = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qv
