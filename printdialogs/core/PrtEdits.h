// Editors the print dialogs share: a whole-number editor and a 0.1-mm decimal editor, each with an
// up-down that is the one place a value is committed, and the small conventions of the dialogs
// (blue captions of chosen boxes, the current printer's panels).
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "printdialogs/core/ListPrtSettings.h"

class QAbstractButton;
class QLabel;
class QToolButton;

namespace qv {

// The editor keeps the value; the up-down only steps it. Typed text is applied when the editor is
// left or Enter is pressed: refused text puts the last accepted value back without a message.
class TPrtNumberEdit : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Whole, Decimal };
    TPrtNumberEdit(Kind kind, int min, int max, int maxLength, QWidget* parent = nullptr);

    int Value() const { return value_; }
    // Sets the value (within the bounds) and shows it, without valueChanged.
    void SetValue(int value);
    void SetBounds(int min, int max);
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    bool IsDecimal() const { return kind_ == Kind::Decimal; }
    void SetRangeRule(TRangeRule rule) { rule_ = rule; }
    void SetDecimalRule(TDecimalRule rule) { decimal_ = rule; }
    // Applies the editor's text; true when it changed the value.
    bool ApplyText();
    QLineEdit* Editor() const { return edit_; }
    // As wide as digits digits in the font in use with the editor's frame, and no wider: a box in
    // a grid row would otherwise take the row's width.
    void FitDigits(int digits);
    QString Text() const;

signals:
    void valueChanged(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString Shown(int value) const;
    void Commit(int value);

    Kind kind_;
    int min_, max_;
    int value_ = 0;
    TRangeRule rule_ = TRangeRule::Refuse;
    TDecimalRule decimal_ = TDecimalRule::OneDecimal;
    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
};

// The caption of button shows blue while it is checked.
void ShowCheckedInBlue(QAbstractButton* button);

// The current printer's name, paper and orientation ("縦" or "横") in the print dialogs' panels.
void ShowPrinterPanels(QLabel& printer, QLabel& paper, QLabel& orientation);

}  // namespace qv
