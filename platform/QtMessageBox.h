// The message box of the program on Qt: a QMessageBox that keeps the Windows button sets, answers
// and placement of MessageBoxService.h. The button and placement rules are plain functions so that
// tests and the scripted double use the same rules as the real box.
#pragma once

#include <vector>

#include <QFont>
#include <QPoint>
#include <QString>
#include <QRect>
#include <QSize>

#include "platform/MessageBoxService.h"

namespace qv {

// The answers of the button set in flags, in the order Windows lays the buttons out. A set
// number Windows does not know shows a lone OK.
std::vector<int> MsgBoxButtons(unsigned flags);

// The button that has the focus when the box opens: MB_DEFBUTTON1/2/3 pick the first, second or
// third button of the set; a default past the end of the set falls back to the first button.
int MsgBoxDefaultAnswer(unsigned flags);

// The letter that answers a box from the keyboard, alone or with Alt, as the system's box gives it:
// Y for はい, N for いいえ; none (a null QChar) for the other buttons, which Enter and Esc answer.
QChar MsgBoxButtonLetter(int answer);

// The caption of an answer's button: はい, いいえ, キャンセル, OK, 中止, 再試行, 無視, followed by its
// letter where it has one, marked as the button's mnemonic (はい(&Y), shown はい(Y)); empty for an
// answer no box has.
QString MsgBoxButtonCaption(int answer);

// The answer when the box is closed without a button: the set's Cancel, else No, else Abort
// (the rejecting button of Abort/Retry/Ignore), else OK.
int MsgBoxCloseAnswer(unsigned flags);

// Top-left corner of a box of boxSize centred on owner (both in screen coordinates). The
// divisions truncate toward zero and nothing is clamped to the screen: a box larger than its
// owner starts left of and above it.
QPoint CenteredOnOwner(const QRect& owner, const QSize& boxSize);

// The widest line, in pixels, that a box on a screen of screenWidth pixels shows unbroken: four
// fifths of the screen, as the system's box allows. Only a longer line is wrapped.
int MsgBoxLineLimit(int screenWidth);

// The narrowest box whose title bar shows title whole: the title in the title bar's bold face of
// font, with the window icon before it and the minimise, maximise and close buttons after it, as
// window managers draw them.
int MsgBoxTitleWidth(const QString& title, const QFont& font);

class QtMessageBox final : public MessageBoxService {
public:
    int Show(const MsgBoxRequest& request) override;
};

}  // namespace qv
