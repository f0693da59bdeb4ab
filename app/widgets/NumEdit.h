// An edit box with a choice of text alignment and a digits-only mode, for the My Number fields and
// the settings and install dialogs. Digits-only refuses what the user types that is not a digit;
// text the program sets is taken as it is.
#pragma once

#include <QLineEdit>

namespace qv {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool NumOnly() const { return numOnly_; }
    void SetNumOnly(bool value);

    // Whether typed text may go in: everything, or with NumOnly the digits 0-9 only.
    bool AcceptsTyped(const QString& text) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool numOnly_ = false;
};

}  // namespace qv
