// What a screen reader says of a window and its controls. The forms lay a caption beside each
// field as a label of its own; a screen reader knows a field by its caption only when the two are
// linked, and says 「テキスト」 for a field it cannot name. The captions are linked by where they stand
// in their layouts, once for all forms, instead of one line in every form.
#pragma once

class QAbstractButton;
class QWidget;

namespace qv {

// Links the captions of window to their controls: a label to the control right of it on the same
// rows of its grid (the first control of a row of controls), else to the control under it when it
// heads a column; to the control after it in a row or column of a box layout (a fixed gap between
// them, no stretch); to its field in a form layout. The label becomes the control's buddy (its
// mnemonic and the screen reader's label relation); where the accessibility code cannot reach the
// label from the control (the control lies in a row of its own, or is a list or table, which are
// named by their accessible name alone) the control also takes the caption as its accessible name.
// A field of a grid with no caption of its own, under a column heading, is named by its row's
// caption and the heading (「連名1 敬称」); a button that shows only an icon, or a caption other
// buttons of the window show too (a push button or a tool button, not a check box), by its tip.
// A caption of a grid that says too little alone is said with what its place tells: a sign by its
// word (「〒」, 「郵便番号」), a number (with or without a colon) with the heading over its field's
// column or its group box's title (「1」 under 「連名」, 「連名1」), a single character after a
// heading of its row with that heading (「余白：」「左」, 「左余白」). The arrows of a box that steps its
// field's number are said by the field and their step (「項目幅を増やす」). Controls that carry a name
// already, and the buttons and check boxes that show their own text, are left alone. Calling it
// again links what the window has added since.
void LinkCaptions(QWidget& window);

// button turns its window's pages, as a tab does (one of a row of buttons over a stack of pages,
// the one down showing its page): a screen reader is told it is a page tab, selected while down,
// rather than a check box.
void ShowAsPageTab(QAbstractButton& button);

// From now on every window links its captions as it shows (LinkCaptions), a top-level window
// tells a screen reader what it is by its window type (a window, as a main window is, for
// Qt::Window, whatever class it is built on; a dialog for Qt::Dialog), and a combo box is named by
// its caption (or its group box's title) rather than by the item it shows, and a button shown as a
// page tab (ShowAsPageTab) is a page tab. Call once, after the application object exists and before any window
// is made.
void ExposeWindowsToScreenReaders();

}  // namespace qv
