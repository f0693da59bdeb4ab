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
// gives it to its edit; a combo box's edit gives it to the box, which asks the input method). What
// an input method still sends it is dropped: IBus delivers a composition that was committed as the
// focus moved to whatever widget has the focus then, and a field without the input method takes
// only what is typed into it.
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

// A number field of digits alone, at most maxDigits of them: what is typed or pasted that holds
// anything but digits (of either width) is refused as a whole, and full-width digits come in
// half-width.
void SetDigitsInput(QLineEdit& edit, int maxDigits);

// Whether widget was made a number field here (SetNumberInput, SetMyNumberInput, NumberSpinBox):
// the fields of digits a window holds can then be told from its other fields without knowing them.
bool IsNumberInput(const QWidget& widget);

// A My Number written in groups (1234-5678-9012, １２３４ー５６７８ー９０１２, 1234 5678 9012): its
// digits alone. HalfWidthNumberText, and the hyphens and blanks of either width go.
QString MyNumberText(QString text);

// A My Number field: a number field whose typed or pasted text loses its hyphens and blanks
// (MyNumberText) before the byte limit, which would otherwise cut the last digits of a grouped
// number. Its byte limit is this one alone: a maxLength would cut the pasted text first.
void SetMyNumberInput(QLineEdit& edit, int maxBytes);

// Makes a text field (line edit or text edit) read-only or writable again. While it is read-only
// it takes no input method and drops what one still sends it: IBus delivers a composition that
// was committed as the focus moved to whatever widget has the focus then, and a line edit takes
// such text even when it is read-only. Every read-only field of the program is set through this.
void SetReadOnly(QWidget& edit, bool readOnly);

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
