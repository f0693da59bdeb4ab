// Small pieces that the layout editors' setting dialogs share: the Enter key that moves on, edits
// that hold a number of CP932 bytes, groups of radio buttons read as one value, and enabling a set
// of controls together.
#pragma once

#include <initializer_list>
#include <vector>

#include <QObject>

class QAbstractButton;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace qv {

// Enter in a watched control is swallowed and moves the focus to the next tab stop of its window
// (wrapping round at the end); an edit reached that way gets its caret at the end of its text.
class TEnterMovesOn : public QObject {
public:
    explicit TEnterMovesOn(QObject* parent) : QObject(parent) {}
    // Watches every child of form that takes the focus by Tab, except push buttons.
    void WatchChildren(QWidget* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The edit holds at most maxBytes CP932 bytes: typed or pasted text beyond that is cut off.
void LimitCp932Bytes(QLineEdit* edit, int maxBytes);

// The index of the checked button, or fallback when none is.
int CheckedIndex(const std::vector<QRadioButton*>& buttons, int fallback);
// Checks the button at index; an index outside the buttons checks the last one.
void CheckAt(const std::vector<QRadioButton*>& buttons, int index);

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled);

// The help page a dialog shows on F1.
void SetHelpContext(QWidget* form, int context);

}  // namespace qv
