/*
 * Edits the sender rows of a table in a modal dialog, one row at a time. FillFromRow reads the row
 * at the table's cursor and hands it to ShowControls; on the way back SaveSender takes a snapshot
 * through Controls and writes it to the row numbered SenderRecNo. Moving, adding, selecting and
 * closing first save the shown sender when changed_ is set, and a refused save keeps the user
 * where they are. loading_ keeps the form's own filling of controls from counting as an edit.
 * RunSenderForm is the entry: it opens the table before the form is built, because the constructor
 * takes only an active one, and sets SenderRecNo before the form is shown.
 */
#include "printdialogs/Sender.h"

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>


#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "app/shared/EnterKey.h"
#include "app/shared/FieldText.h"
#include "app/shared/FormNames.h"
#include "entry/saving/EntrySaving.h"
#include "platform/IniFile.h"
#include "entry/InputLst.h"
#include "platform/MessageBoxService.h"
#include "entry/NameEdit.h"
#include "printdialogs/PrtGlyphs.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/table/Table.h"
#include "app/shared/TelHyphen.h"
#include "platform/text/TrimBlanks.h"
#include "platform/WaitCursor.h"
#include "platform/WindowPlaces.h"

namespace qv {

namespace {

constexpr const char* kSection = "SENDER";

using forms::U;

std::string TelShown(std::string_view digits) { return FormatTelHyphen(digits, ""); }

}  // namespace

TSenderForm::TSenderForm(QWidget* owner, TDMQuvarn215* dm) : QDialog(owner), dm_(dm) {
    setObjectName("SenderForm");
    setWindowTitle(U("差出人の編集"));
    setProperty("helpContext", kHelpContext);
    dicSearchMaker_ = ProgramDicSearchMaker();
    // A borrowed pointer into the data module, which must outlive the form. It stays null when the
    // table isn't open, and the row methods then return early.
    t_ = dm_ && dm_->SenderTable && dm_->SenderTable->Active() ? dm_->SenderTable.get() : nullptr;
    BuildForm();
    ReadPosition();
    lastNo_ = ReadSenderIni(SenderIniPath()).LastNo;
    pgcInfo->setCurrentIndex(kPageJoint);

    if (t_) {
        try {
            // An empty table gets a first sender numbered 1, so that there is a row to show and
            // edit.
            if (t_->RecordCount() == 0) {
                if (AppendSender(*t_, 1, ToCp932(U("差出人1")))) lastNo_ = 1;
                else Tell("差出人情報の作成に失敗しました  ", MB_ICONERROR);
            } else {
                // The ini file may lag behind the table. With 3 in the ini and 7 as the table's
                // highest number, lastNo_ becomes 7 and the next new sender gets 8.
                lastNo_ = std::max(lastNo_, HighestSenderRecNo(*t_));
            }
            // Counted again because the append above can fail; hasSender_ then stays false and
            // StartShow leaves the form unfilled.
            hasSender_ = t_->RecordCount() > 0;
            // 0 stands for "no default chosen"; the first row then takes that place.
            if (hasSender_ && gDefaultSender == 0) {
                t_->First();
                gDefaultSender = t_->GetInteger("RecNo");
            }
        } catch (const std::exception&) {
            hasSender_ = false;
        }
    }
    ShowCount();
    RefillCombo(cbxDptmnt, false);
    RefillCombo(cbxPost, true);
    UpdatePrintChecks();
    UpdateToggleGlyphs();
}

TSenderForm::~TSenderForm() = default;

std::filesystem::path TSenderForm::SenderIniPath() const {
    return std::filesystem::path(G().gDataPath) / kSenderIniName;
}

// ----- showing ---------------------------------------------------------------------------------------

void TSenderForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing fills the controls. Filling again on a later show would replace texts
    // the user has typed but not saved.
    if (!started_) {
        started_ = true;
        StartShow();
    }
}

void TSenderForm::StartShow() {
    started_ = true;
    if (!t_ || !hasSender_) return;
    try {
        // Tries the requested sender, then the default one, then the first row. The default is
        // changed only when neither number exists any more.
        if (!t_->FindKey({SenderRecNo}) && !t_->FindKey({gDefaultSender})) {
            t_->First();
            gDefaultSender = t_->GetInteger("RecNo");
        }
        // The row found may not be the one asked for, so the number is read back; saving and
        // moving go by SenderRecNo, not by the cursor.
        SenderRecNo = t_->GetInteger("RecNo");
    } catch (const std::exception&) {
        return;
    }
    FillFromRow();
    nmedtName->end(false);
    nmedtName->setFocus();
}

void TSenderForm::FillFromRow() {
    if (!t_ || t_->IsEmpty()) return;
    const TSenderControls c = ReadSenderRow(*t_, TelShown);
    ShowControls(c);
    {
        // With signals held back, setting the tick for display can't act as a click on it.
        // MarkChecked is therefore called by hand.
        const QSignalBlocker block(ckbDefault);
        ckbDefault->setChecked(t_->GetInteger("RecNo") == gDefaultSender);
        MarkChecked(*ckbDefault);
    }
    // A user on the contact page stays there while stepping through senders; from the other pages
    // the form goes to the corporate or the joint page as the row's PrintCorp says.
    if (pgcInfo->currentIndex() != kPageContact) pgcInfo->setCurrentIndex(c.PrintCorp ? kPageCorp : kPageJoint);
    ShowCount();
    // Cleared last, after the texts have been set, so that a freshly shown row counts as untouched
    // whatever the filling has marked.
    changed_ = false;
    titleChanged_ = false;
}

void TSenderForm::ShowControls(const TSenderControls& c) {
    // MarkChanged does nothing while this is set. A caller that shows values the user should be
    // able to save must set changed_ itself, as LookupClick does.
    loading_ = true;
    edtTitle->setText(c.Title);
    nmedtName->setText(c.Name);
    edtTel->setText(c.Tel);
    edtFax->setText(c.Fax);
    edtPos->setText(c.Pos);
    edtTdfkn->setText(c.Tdfkn);
    edtAdrs1->setText(c.Adrs1);
    edtAdrs2->setText(c.Adrs2);
    edtAdrs3->setText(c.Adrs3);
    ckbJoint->setChecked(c.PrintJoint);
    ckbCorp->setChecked(c.PrintCorp);
    for (int i = 0; i < kSenderJoints; ++i) {
        const auto n = std::size_t(i);
        nmedtJoint[n]->setText(c.Joint[n]);
        edtNote[n]->setText(c.Note[n]);
        sbtnJointPrint[n]->setChecked(c.JointPrint[n]);
    }
    sbtnNamePrint->setChecked(c.NamePrint);
    edtCorp->setText(c.Corp);
    for (auto [combo, text] : {std::pair{cbxDptmnt, c.Dptmnt}, std::pair{cbxPost, c.Post}}) {
        // The list entry is selected before the text is written, since selecting replaces the edit
        // text. A text missing from the list (index -1) is still shown as it is.
        const int index = combo->findText(text);
        if (index >= 0 && !text.isEmpty()) combo->setCurrentIndex(index);
        combo->setEditText(text);
    }
    for (int i = 0; i < kSenderContacts; ++i) {
        const auto n = std::size_t(i);
        const int index = SenderHeadingIndex(c.Head[n]);
        if (index >= 0) cbxHead[n]->setCurrentIndex(index);
        cbxHead[n]->setEditText(c.Head[n]);
        edtAddition[n]->setText(c.Addition[n]);
        sbtnAdditionPrint[n]->setChecked(c.AdditionPrint[n]);
    }
    UpdatePrintChecks();
    UpdateToggleGlyphs();
    // Set to false outright, not restored as in RefillCombo, so an outer loading_ = true doesn't
    // survive a call of ShowControls.
    loading_ = false;
}

// Takes the texts as they stand, untrimmed, including what was typed into a combo box without
// being in its list.
TSenderControls TSenderForm::Controls() const {
    TSenderControls c;
    c.Title = edtTitle->text();
    c.Name = nmedtName->text();
    c.Tel = edtTel->text();
    c.Fax = edtFax->text();
    c.Pos = edtPos->text();
    c.Tdfkn = edtTdfkn->text();
    c.Adrs1 = edtAdrs1->text();
    c.Adrs2 = edtAdrs2->text();
    c.Adrs3 = edtAdrs3->text();
    c.PrintJoint = ckbJoint->isChecked();
    c.PrintCorp = ckbCorp->isChecked();
    for (int i = 0; i < kSenderJoints; ++i) {
        const auto n = std::size_t(i);
        c.Joint[n] = nmedtJoint[n]->text();
        c.Note[n] = edtNote[n]->text();
        c.JointPrint[n] = sbtnJointPrint[n]->isChecked();
    }
    c.NamePrint = sbtnNamePrint->isChecked();
    c.Corp = edtCorp->text();
    c.Dptmnt = cbxDptmnt->currentText();
    c.Post = cbxPost->currentText();
    for (int i = 0; i < kSenderContacts; ++i) {
        const auto n = std::size_t(i);
        c.Head[n] = cbxHead[n]->currentText();
        c.Addition[n] = edtAddition[n]->text();
        c.AdditionPrint[n] = sbtnAdditionPrint[n]->isChecked();
    }
    return c;
}

int TSenderForm::ContactsPrinted() const {
    int n = 0;
    for (QToolButton* b : sbtnAdditionPrint) n += b->isChecked() ? 1 : 0;
    return n;
}

// The buttons follow from the two numbers: at "1 / 3" only next and last are enabled, at "3 / 3"
// only first and prior, and an empty table gives "0 / 0" with all four disabled.
void TSenderForm::ShowCount() {
    int pos = 0, count = 0;
    if (t_) {
        try {
            count = t_->RecordCount();
            pos = count > 0 ? t_->RecordNumber() : 0;
        } catch (const std::exception&) {
        }
    }
    lblCount->setText(QStringLiteral("%1 / %2").arg(pos).arg(count));
    btnFirst->setEnabled(pos > 1);
    btnPrior->setEnabled(pos > 1);
    btnNext->setEnabled(pos < count);
    btnLast->setEnabled(pos < count);
}

void TSenderForm::UpdatePrintChecks() {
    MarkChecked(*ckbJoint);
    MarkChecked(*ckbCorp);
    const bool joint = ckbJoint->isChecked();
    // The print toggles are disabled but keep their state, so Controls still saves them and
    // ticking the joint box again brings the old choice back.
    sbtnNamePrint->setEnabled(joint);
    for (QToolButton* b : sbtnJointPrint) b->setEnabled(joint);
}

void TSenderForm::UpdateToggleGlyphs() {
    auto glyph = [](QToolButton* b) { SetPrintGlyph(b, b->isChecked() ? "PRINTER" : "NOPRINT"); };
    glyph(sbtnNamePrint);
    for (QToolButton* b : sbtnJointPrint) glyph(b);
    for (QToolButton* b : sbtnAdditionPrint) glyph(b);
}

void TSenderForm::MarkChanged() {
    if (!loading_) changed_ = true;
}

void TSenderForm::Tell(const char* utf8, unsigned icon) { ShowMsgBoxPos(this, ToCp932(U(utf8)), "", MB_OK | icon); }

// ----- saving and moving ---------------------------------------------------------------------------

bool TSenderForm::TextsStorable() {
    // The name and the joint names keep wide text; the numbers keep only their digits.
    std::vector<std::pair<QWidget*, std::string>> fields = {
        {edtTitle, "登録名"}, {edtTdfkn, "都道府県"}, {edtAdrs1, "住所1"}, {edtAdrs2, "住所2"},
        {edtAdrs3, "住所3"},  {edtCorp, "会社名"},    {cbxDptmnt, "部署"},  {cbxPost, "役職"}};
    for (int i = 0; i < kSenderJoints; ++i) fields.push_back({edtNote[std::size_t(i)], "備考" + std::to_string(i + 1)});
    for (int i = 0; i < kSenderContacts; ++i) {
        fields.push_back({cbxHead[std::size_t(i)], "見出し" + std::to_string(i + 1)});
        fields.push_back({edtAddition[std::size_t(i)], "連絡先" + std::to_string(i + 1)});
    }
    // Stops at the first refused text and puts the user on its field, so one message appears per
    // attempt.
    for (const auto& [field, caption] : fields) {
        auto* combo = qobject_cast<QComboBox*>(field);
        // Whatever isn't a combo box is cast to QLineEdit unchecked, so the list above may hold
        // only these two kinds of widget.
        const QString text = combo ? combo->currentText() : static_cast<QLineEdit*>(field)->text();
        if (CheckCp932Field(this, text, caption, true)) continue;
        ShowRefusedField(field);
        return false;
    }
    return true;
}

// Returns true only when the row has been posted. The title and the storable texts are checked
// before anything is written, so a refusal leaves both the histories and the row untouched.
bool TSenderForm::SaveSender() {
    if (!t_ || t_->IsEmpty()) return false;
    // A title made only of blanks counts as missing.
    if (TrimBlanks(ToCp932(edtTitle->text())).empty()) {
        Tell("登録名を入力してください  ", MB_ICONINFORMATION);
        edtTitle->end(false);
        edtTitle->setFocus();
        return false;
    }
    if (!TextsStorable()) return false;
    // Taken before the histories are learnt: the refilling below resets both combo boxes, and the
    // row must get what the user entered.
    const TSenderControls c = Controls();
    const auto now = NowDateTime();
    if (dm_) {
        if (dm_->DptmntHistory && !TrimBlanks(ToCp932(c.Dptmnt)).empty()) {
            LearnHistory(*dm_->DptmntHistory, std::string(TrimBlanks(ToCp932(c.Dptmnt))), now);
            RefillCombo(cbxDptmnt, false);
            cbxDptmnt->setCurrentIndex(0);
        }
        if (dm_->PostHistory && !TrimBlanks(ToCp932(c.Post)).empty()) {
            LearnHistory(*dm_->PostHistory, std::string(TrimBlanks(ToCp932(c.Post))), now);
            RefillCombo(cbxPost, true);
            cbxPost->setCurrentIndex(0);
        }
    }
    try {
        t_->FindKey({SenderRecNo});
        t_->Edit();
        WriteSenderRow(*t_, c);
        t_->Post();
    } catch (const std::exception&) {
        // Leaves the edit state after a failed write. A failure of Cancel itself is swallowed so
        // that the user still gets the message; changed_ stays set, so the next attempt to leave
        // saves again.
        try {
            t_->Cancel();
        } catch (const std::exception&) {
        }
        Tell("保存できませんでした  ", MB_ICONERROR);
        return false;
    }
    // Comes after the combo boxes were refilled, so a mark raised by that is dropped too.
    changed_ = false;
    return true;
}

// Asks the table only when the title was edited, and a failing lookup counts as "not taken".
// focusTitle is false where the caller handles the focus itself, as the event filter does with a
// delayed call.
bool TSenderForm::TitleOk(bool focusTitle) {
    if (!titleChanged_ || !t_ || t_->IsEmpty()) return true;
    bool taken = false;
    try {
        taken = TitleTakenByOther(*t_, ToCp932(edtTitle->text()), SenderRecNo);
    } catch (const std::exception&) {
    }
    if (!taken) return true;
    Tell("おなじ登録名が存在します．別の登録名を入力してください  ", MB_ICONINFORMATION);
    if (focusTitle) edtTitle->setFocus();
    edtTitle->selectAll();
    return false;
}

// An unchanged sender may be left without any check or write. Otherwise the duplicate title is
// ruled out first, so that it never reaches the row.
bool TSenderForm::LeaveSender() {
    if (!changed_) return true;
    if (!TitleOk(false)) return false;
    return SaveSender();
}

void TSenderForm::Move(int how) {
    if (!t_ || t_->IsEmpty() || !LeaveSender()) return;
    try {
        // If this throws, SenderRecNo keeps the old number and the controls keep showing that
        // sender.
        SenderRecNo = MovedSender(*t_, SenderRecNo, how);
    } catch (const std::exception&) {
        return;
    }
    FillFromRow();
}

void TSenderForm::FirstClick() { Move(0); }
void TSenderForm::PriorClick() { Move(1); }
void TSenderForm::NextClick() { Move(2); }
void TSenderForm::LastClick() { Move(3); }

void TSenderForm::NewClick() {
    if (!t_) return;
    if (changed_ && !SaveSender()) return;
    try {
        const std::string title = NewSenderTitle(*t_);
        // lastNo_ advances only after success: with 4 as the last number the new row gets 5, and a
        // failure leaves 4. Deleting doesn't lower it, so the number of a deleted sender isn't
        // given out again.
        if (!AppendSender(*t_, lastNo_ + 1, title)) {
            // Puts the cursor back on the sender still shown, in case the attempt has moved it.
            t_->FindKey({SenderRecNo});
            Tell("差出人情報の作成に失敗しました  ", MB_ICONERROR);
            return;
        }
        ++lastNo_;
        SenderRecNo = lastNo_;
        t_->FindKey({SenderRecNo});
        hasSender_ = true;
    } catch (const std::exception&) {
        return;
    }
    FillFromRow();
    nmedtName->setFocus();
}

void TSenderForm::DeleteClick() {
    if (!t_ || t_->IsEmpty()) return;
    const std::string text = ToCp932(U("差出人'")) + std::string(TrimBlanks(ToCp932(edtTitle->text()))) +
                             ToCp932(U("'を削除します  \r\nよろしいですか？"));
    // "No" is the preselected button, so a hasty Enter deletes nothing.
    if (ShowMsgBoxPos(this, text, "", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) return;
    try {
        switch (DeleteSender(*t_, SenderRecNo, gDefaultSender)) {
            case TSenderDeletion::ClearFailed: Tell("クリアできませんでした  ", MB_ICONERROR); return;
            case TSenderDeletion::DeleteFailed: Tell("削除できませんでした  ", MB_ICONERROR); return;
            default: break;
        }
    } catch (const std::exception&) {
        return;
    }
    // Shows the row the table now stands on and clears changed_, so pending edits of the deleted
    // sender aren't saved into another row.
    FillFromRow();
}

void TSenderForm::DefaultClicked(bool checked) {
    // Unticking doesn't clear the default: if sender 3 is the default and its box is unticked,
    // gDefaultSender stays 3 until another sender is ticked.
    if (checked && t_ && !t_->IsEmpty()) gDefaultSender = SenderRecNo;
    MarkChecked(*ckbDefault);
}

void TSenderForm::SelectClick() {
    if (changed_ && !SaveSender()) return;
    accept();
}

// QDialog's accept and reject both end here, so cancelling or closing the window saves pending
// edits as well. Returning before the base call keeps the dialog open.
void TSenderForm::done(int result) {
    if (changed_) {
        if (!TitleOk(true)) return;
        if (!SaveSender()) return;
    }
    WritePosition();
    // Keeps the default and the last number for the next run; lastNo_ is read back in the
    // constructor, the default in RunSenderForm.
    WriteSenderIni(SenderIniPath(), {gDefaultSender, lastNo_});
    QDialog::done(result);
}

// ----- contact lines and aids ----------------------------------------------------------------------

void TSenderForm::ContactPrintClick(int index, bool down) {
    std::array<bool, kSenderContacts> on{};
    for (int i = 0; i < kSenderContacts; ++i) on[std::size_t(i)] = sbtnAdditionPrint[std::size_t(i)]->isChecked();
    on[std::size_t(index)] = !down;  // as before the click
    on = ContactPrintAfterClick(on, index, down);
    for (int i = 0; i < kSenderContacts; ++i) sbtnAdditionPrint[std::size_t(i)]->setChecked(on[std::size_t(i)]);
    UpdateToggleGlyphs();
    MarkChanged();
}

void TSenderForm::LookupClick(int tag) {
    // tag 0 looks up by telephone, 1 by postal code, any other value by address.
    QLineEdit* target = tag == 0 ? edtTel : tag == 1 ? edtPos : edtAdrs2;
    if (dicSearchMaker_) {
        std::unique_ptr<IDicSearchDialog> dialog = dicSearchMaker_(this);
        if (dialog) {
            dialog->SetListHelpContext(34);
            dialog->SetOptions(IDicSearchDialog::kTelWithDirectory | IDicSearchDialog::kPostalPage |
                                   IDicSearchDialog::kAddressPage,
                               0, false);
            // For an address the four parts are trimmed and joined without a separator into one
            // search text.
            const QString text = tag == 0 ? edtTel->text()
                                 : tag == 1 ? edtPos->text()
                                            : edtTdfkn->text().trimmed() + edtAdrs1->text().trimmed() +
                                                  edtAdrs2->text().trimmed() + edtAdrs3->text().trimmed();
            const int started = dialog->StartSearch(tag, ToCp932(text));
            // 1 takes the result without showing the dialog, 0 lets the user choose in it, and any
            // other value changes nothing.
            if (started == 1 || (started == 0 && dialog->ExecModal())) {
                TDicFillResult result;
                dialog->GetResult(result);
                dialog.reset();
                // The result is laid over a snapshot of the controls, so fields it doesn't fill
                // keep their current text.
                TSenderControls c = Controls();
                const bool corp = FillSenderFromDicResult(c, result);
                ShowControls(c);
                // Needed by hand because ShowControls suppresses MarkChanged; without it the
                // looked-up data would be lost on leaving the sender.
                changed_ = true;
                if (corp) pgcInfo->setCurrentIndex(kPageCorp);
            }
        }
    }
    target->end(false);
    target->setFocus();
}

void TSenderForm::RefillCombo(QComboBox* combo, bool posts) {
    THistoryData* history = dm_ ? (posts ? dm_->PostHistory.get() : dm_->DptmntHistory.get()) : nullptr;
    // Restored at the end instead of set to false, so that a call made during another filling
    // doesn't end it.
    const bool wasLoading = loading_;
    loading_ = true;
    // clear() also drops the typed text, so it is kept and put back after filling.
    const QString held = combo->currentText();
    combo->clear();
    if (history)
        for (int i = 0; i < history->Count(); ++i) {
            std::string text;
            history->GetText(i, text);
            combo->addItem(FromCp932(text));
        }
    const int index = held.isEmpty() ? -1 : combo->findText(held);
    // Adding the first item to an empty combo box makes it current and shows its text. Writing the
    // held text back, even an empty one, keeps that entry from passing for the user's input.
    if (index > 0) combo->setCurrentIndex(index);
    else combo->setEditText(held);
    loading_ = wasLoading;
}

void TSenderForm::EditListClick(int kind) {
    std::set<int> changed;
    {
        TInputList dialog(this);
        CenterFormOnOwner(&dialog, this);
        dialog.SetListKind(kind);
        dialog.exec();
        changed = dialog.GetChangedKinds();
    }
    // The user may have edited another list than the one opened, so both kinds are checked.
    if (changed.count(0)) RefillCombo(cbxDptmnt, false);
    if (changed.count(1)) RefillCombo(cbxPost, true);
}

// ----- keys and position -----------------------------------------------------------------------------

bool TSenderForm::eventFilter(QObject* watched, QEvent* event) {
    if (IsEnterKey(event) && !NameEditPopupShowing()) {
        auto* w = qobject_cast<QWidget*>(watched);
        // While the list is dropped down, Enter belongs to the combo box and picks the entry.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->view()->isVisible()) return false;
        QWidget* next = w;
        // Walks the focus chain, which is a ring, until it finds a usable control of this window
        // or is back at the start. The limit of 200 steps bounds the walk if the start is never
        // met again.
        for (int guard = 0; guard < 200; ++guard) {
            next = next->nextInFocusChain();
            if (!next || next == w) break;
            if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) &&
                !next->property("bitmapButton").toBool() && !qobject_cast<QTabWidget*>(next) &&
                next->window() == this)
                break;
        }
        if (next && next != w) {
            next->setFocus(Qt::TabFocusReason);
            // Focus by Tab selects the whole text; this puts the caret at the end instead, so the
            // next key typed doesn't replace it.
            if (auto* e = qobject_cast<QLineEdit*>(next)) e->end(false);
            if (auto* c = qobject_cast<QComboBox*>(next); c && c->lineEdit()) c->lineEdit()->end(false);
        }
        // Swallowed, so that Enter doesn't also press the dialog's default button.
        return true;
    }
    if (watched == edtTitle && event->type() == QEvent::FocusOut && titleChanged_ && isVisible() && !checkingTitle_) {
        // Leaving the title field for another control with a title another sender bears keeps the
        // user there; the focus that the message box itself takes is no leaving.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // TitleOk may open a message box, which moves the focus again; the flag keeps that
            // from starting a second check.
            checkingTitle_ = true;
            const bool ok = TitleOk(false);
            checkingTitle_ = false;
            // The focus change is still under way here, so setting it back at once could be
            // undone. The queued call runs after it has finished, and is dropped if the title
            // field is gone by then.
            if (!ok)
                QMetaObject::invokeMethod(
                    edtTitle,
                    [this] {
                        edtTitle->setFocus();
                        edtTitle->selectAll();
                    },
                    Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSenderForm::ReadPosition() {
    IniFile ini(SettingsFilePath());
    const std::optional<QPoint> place = ReadWindowPlace(ini, kSection);
    // Done before placing, since centring depends on the final size.
    adjustSize();
    // Positions are saved through ScaleByDpi with false and read with true; the two calls must
    // stay paired or the window would shift on scaled screens.
    if (place) move(ScaleByDpi(place->x(), true), ScaleByDpi(place->y(), true));
    else CenterFormOnOwner(this, nullptr);
}

void TSenderForm::WritePosition() {
    IniFile ini(SettingsFilePath());
    WriteWindowPlace(ini, kSection, QPoint(ScaleByDpi(x(), false), ScaleByDpi(y(), false)));
    ini.UpdateFile();
}

// ----- the opener ------------------------------------------------------------------------------------

std::optional<int> RunSenderForm(QWidget* owner, TDMQuvarn215& dm, int senderRecNo,
                                 const std::function<void()>& reloadSenders) {
    // Closes the table on every way out, also when an exception is thrown. The form lives in the
    // inner block and is gone by then, so its table pointer isn't used after the closing.
    struct Close {
        TDMQuvarn215& dm;
        ~Close() { dm.CloseSender(); }
    } close{dm};
    dm.OpenSender();
    // Only a default not yet set is read from the ini; if that gives 0 as well, the form's
    // constructor takes the first row.
    if (gDefaultSender == 0) gDefaultSender = ReadSenderIni(std::filesystem::path(G().gDataPath) / kSenderIniName).Default;
    std::optional<int> chosen;
    {
        TSenderForm form(owner, &dm);
        if (owner) CenterFormOnOwner(&form, owner);
        // Must be set before exec(), because StartShow looks the row up when the form is first
        // shown.
        form.SenderRecNo = senderRecNo;
        if (form.exec() == QDialog::Accepted) chosen = form.SenderRecNo;
    }
    // Called after a cancel too, since closing saves edits in either case. The table is still open
    // at this point.
    if (reloadSenders) reloadSenders();
    return chosen;
}

}  // namespace qv
