// Fields that take single-byte characters only (numbers, e-mail addresses, URLs): the input method
// is off in them. A hint (Qt::ImhLatinOnly) alone leaves an input method such as Mozc on, which then
// composes full-width digits that the field's byte limit cuts and its checks refuse.
#pragma once

#include <QSpinBox>
#include <QString>

class QLineEdit;
class QWidget;

namespace qv {

// The input method off for widget and for the widgets that take the focus for it (a compound edit
// gives it to its edit; a combo box's edit gives it to the box, which asks the input method).
void CloseInputMethod(QWidget& widget);
// On again where CloseInputMethod turned it off; a widget that never took it stays without.
void ReopenInputMethod(QWidget& widget);

// Full-width digits ０-９ become 0-9 and the dashes －, ‐, −, ー and ― become '-' (an input method
// types ー for the '-' key); everything else stays.
QString HalfWidthNumberText(QString text);

// A number field (telephone, postal code, My Number, a count): the input method off, and what the
// user types or pastes made half-width (HalfWidthNumberText) before the text is cut to maxBytes
// CP932 bytes (0: no byte limit). The field takes no LimitTypedBytes besides: that would cut the
// full-width text before it became half-width. Text the program sets is shown as it is.
void SetNumberInput(QLineEdit& edit, int maxBytes = 0);

// A number box with arrows, as the number fields: the input method off, and full-width digits
// typed or pasted taken as their half-width ones (a spin box checks each change before the edit
// reports it, so SetNumberInput on its edit would come too late).
class NumberSpinBox : public QSpinBox {
public:
    explicit NumberSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
};

}  // namespace qv
