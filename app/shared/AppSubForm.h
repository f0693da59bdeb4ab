// Looks that the program's forms share: the fixed dialog border, drop-down lists of a given number
// of rows, the password edits' echo and the blue caption of a checked choice.
#pragma once

#include <QColor>

class QAbstractButton;
class QComboBox;
class QDialog;
class QLineEdit;
class QWidget;

namespace qv {

// A dialog border: a title and a close button, no maximise or minimise, and a size that only the
// dialog's layout decides (the window manager offers no resizing). The layout may come later, as
// long as it is there before the dialog is shown.
void FixDialogBorder(QDialog& dialog);

// The combo's list drops down with at most rows rows and a scroll bar, whatever the style would do
// (some styles drop every item down at once).
void LimitDropDown(QComboBox& combo, int rows);

// The edit hides what is typed, one "*" a character.
void SetPasswordEcho(QLineEdit& edit);

// A new edit in parent, named name (its objectName, as tests find it), taking at most maxLength
// characters.
QLineEdit* NewNamedEdit(QWidget* parent, const char* name, int maxLength);

// How far apart two colours stand for the eye: the contrast ratio of their relative luminances,
// from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The colour of a text the program colours itself (a checked caption, a link, the rows of a tinted
// list) drawn on background: wanted where it reads there (a contrast of 4.5 or more, what small text
// needs), else the colour nearest to it that does, stepping from it towards white and towards black
// alike, so that a blue stays a blue (lighter on a dark background, darker on a mid-grey one) and a
// palette's light text on a pale tint becomes a dark grey.
QColor ReadableColour(const QColor& wanted, const QColor& background);

// The blue of a checked box's or a chosen radio button's caption over window (the colour the caption
// is drawn on): ReadableColour of pure blue.
QColor CheckedCaptionColour(const QColor& window);
// The same over what caption is drawn on (CaptionBackground).
QColor CheckedCaptionColour(const QWidget& caption);

// The colour a control's caption is drawn on: that of the nearest widget under it that paints its
// own background (its window, a widget that fills its background), or on a tab widget's page the
// pane the style draws under the pages, which is not the window's colour.
QColor CaptionBackground(const QWidget& caption);

// A checked box or a chosen radio button shows its caption in blue (CheckedCaptionColour), any
// other in the style's colour. Forms call it again whenever the button's state changes.
void MarkChecked(QAbstractButton& button);
// The same through caption's palette: its text (WindowText, and ButtonText for a button that
// draws its caption with it) in blue while checked, else in the colours its parent gives it; a
// disabled caption always in its parent's disabled colours.
void ShowCaptionChecked(QWidget& caption, bool checked);

// Typed text beyond maxBytes CP932 bytes is cut as it comes, never splitting a character; the
// caret stays where it was as far as the text still reaches.
void LimitTypedBytes(QLineEdit& edit, int maxBytes);
// On leaving the edit, a text longer than maxBytes CP932 bytes is cut to that length, one byte less
// where the cut would split a character.
void CutBytesOnLeave(QLineEdit& edit, int maxBytes);

}  // namespace qv
