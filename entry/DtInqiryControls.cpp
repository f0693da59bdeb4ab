// How the entry editor's controls show and give the entry's values (TEntryControls), and the lists
// and labels its pages take from the settings.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "app/listwindow/AdrsList.h"
#include "entry/DtInqiry.h"
#include "app/shared/FormNames.h"
#include "app/widgets/NumEdit.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/InputMethod.h"

namespace qv {

namespace {

using forms::U;

// Moves an entry's values between TEntryControls and the editor's widgets, and fills the lists and
// labels that come from the settings and the address list. ShowControls keeps the values in held_
// and writes them to the widgets; Controls copies held_ and reads the widgets over it, so a value
// without a widget survives the round trip. A locked protected field is shown read-only and gives
// back its held text, not the widget's. The widgets must exist before any of this runs. The group
// and sender lists can be refilled later, because each refill finds its selection again.
void SetProtectedEdit(QLineEdit* edit, const TProtectedText& f) {
    edit->setText(f.Text);
    SetReadOnly(*edit, f.Locked);
}

// The lock is taken from the held field, so typed text counts only where the field was open when
// it was last shown.
QString ProtectedWidgetText(const QLineEdit* edit, const TProtectedText& held) { return held.Locked ? held.Text : edit->text(); }

}  // namespace

// ----- Controls ------------------------------------------------------------------------------------

TEntryControls TDataInquiry::Controls() const {
    // SenderNo, SymbolColor and the locks are not read from widgets below, so they keep the values
    // in held_.
    TEntryControls c = held_;
    c.Group = cbxGroup->currentIndex();
    c.CustomCode = edtCustomCode->text();
    c.Tel = edtTel->text();
    c.MainNumber = chkMainNumber->isChecked();
    c.Fax = edtFax->text();
    c.PubDate = edtPubDate->text();
    c.Portable1 = edtPortable1->text();
    c.Portable2 = edtPortable2->text();
    c.Pos = edtPos->text();
    c.Tdfkn = edtTdfkn->text();
    c.Adrs1 = edtAdrs1->text();
    c.Adrs2 = edtAdrs2->text();
    c.Adrs3 = edtAdrs3->text();
    c.AdrsKana = edtAdrsKana->text();
    c.JisCode = edtJisCode->text();
    c.KajoCode = lblKajoCode->text();
    c.Priv = sbtnPriv->isChecked();
    c.MyNumber.Text = ProtectedWidgetText(edtMyNumber, held_.MyNumber);
    c.CorpKanji = nmedtCorpKanji->text();
    c.CorpKana = edtCorpKana->text();
    c.Dptmnt = cbxDptmnt->currentText();
    c.Post = cbxPost->currentText();
    c.EmployeeNo = edtEmployeeNo->text();
    c.NameKanji = nmedtNameKanji->text();
    c.NameKana = nmedtNameKana->text();
    c.Honor = cbxHonor->currentText();
    c.IgnoreName = chkIgnoreName->isChecked();
    c.URL = edtURL->text();
    c.EMail1 = edtEMail1->text();
    c.EMail2 = edtEMail2->text();
    for (std::size_t i = 0; i < 5; ++i) {
        c.Joint[i] = nmedtJoint[i]->text();
        c.JointHonor[i] = cbxJointHonor[i]->currentText();
        c.JointMyNumber[i].Text = ProtectedWidgetText(edtJointMyNumber[i], held_.JointMyNumber[i]);
        c.JointPrints[i] = sbtnJointPrint[i]->isChecked();
    }
    c.JointPrintM = sbtnJointPrintM->isChecked();
    c.PrintTarget = sbtnPrintTarget->isChecked();
    c.PrintException = sbtnPrintException->isChecked();
    c.SenderItem = cbxSender->currentIndex();
    for (std::size_t i = 0; i < 8; ++i) c.Keyword[i] = i < 5 ? edtKeyword[i]->text() : cbxKeyword[i - 5]->currentText();
    c.Note = mmoNote->toPlainText();
    for (std::size_t i = 0; i < 10; ++i) c.ProtectMemo[i].Text = ProtectedWidgetText(edtProtectMemo[i], held_.ProtectMemo[i]);
    // A locked note needs no branch of its own: c already carries the held text.
    if (!held_.ProtectNote.Locked) c.ProtectNote.Text = mmoProtectNote->toPlainText();
    // The copied links are dropped first, or the rows would be added behind them. Column 1 is the
    // target; column 0 is only the row number.
    c.ExtLinks.clear();
    for (int row = 0; row < lvExtLink->topLevelItemCount(); ++row) c.ExtLinks.push_back(lvExtLink->topLevelItem(row)->text(1));
    // A combo box with nothing selected gives -1, which becomes 0, the entry for no symbol.
    c.SymbolMarkIndex = std::max(0, cbxSymbolMark->currentIndex());
    c.AddDateTime = edtAddDateTime->text();
    c.UpdDateTime = edtUpdDateTime->text();
    return c;
}

// Shows c and makes it the new held_. Only one of the two kind buttons is checked, since their
// exclusive group releases the other. The joint, company, My Number and link updates come last,
// when every widget has its new value and filling_ is down again.
void TDataInquiry::ShowControls(const TEntryControls& c) {
    filling_ = true;
    held_ = c;
    cbxGroup->setCurrentIndex(c.Group);
    edtCustomCode->setText(c.CustomCode);
    edtTel->setText(c.Tel);
    chkMainNumber->setChecked(c.MainNumber);
    edtFax->setText(c.Fax);
    edtPubDate->setText(c.PubDate);
    edtPortable1->setText(c.Portable1);
    edtPortable2->setText(c.Portable2);
    edtPos->setText(c.Pos);
    edtTdfkn->setText(c.Tdfkn);
    edtAdrs1->setText(c.Adrs1);
    edtAdrs2->setText(c.Adrs2);
    edtAdrs3->setText(c.Adrs3);
    edtAdrsKana->setText(c.AdrsKana);
    edtJisCode->setText(c.JisCode);
    lblKajoCode->setText(c.KajoCode);
    (c.Priv ? sbtnPriv : sbtnCorp)->setChecked(true);
    nmedtCorpKanji->setText(c.CorpKanji);
    edtCorpKana->setText(c.CorpKana);
    cbxDptmnt->setEditText(c.Dptmnt);
    cbxPost->setEditText(c.Post);
    edtEmployeeNo->setText(c.EmployeeNo);
    nmedtNameKanji->setText(c.NameKanji);
    nmedtNameKana->setText(c.NameKana);
    cbxHonor->setEditText(c.Honor);
    chkIgnoreName->setChecked(c.IgnoreName);
    edtURL->setText(c.URL);
    edtEMail1->setText(c.EMail1);
    edtEMail2->setText(c.EMail2);
    for (std::size_t i = 0; i < 5; ++i) {
        nmedtJoint[i]->setText(c.Joint[i]);
        cbxJointHonor[i]->setEditText(c.JointHonor[i]);
        sbtnJointPrint[i]->setChecked(c.JointPrints[i]);
    }
    sbtnJointPrintM->setChecked(c.JointPrintM);
    sbtnPrintTarget->setChecked(c.PrintTarget);
    // The two print buttons release each other when switched on. If both values were true, this
    // later call would win and leave only the exception down.
    sbtnPrintException->setChecked(c.PrintException);
    // Setting the index from code does not raise activated, so held_.SenderNo keeps the number
    // that came with c.
    cbxSender->setCurrentIndex(c.SenderItem);
    for (std::size_t i = 0; i < 8; ++i) {
        if (i < 5) edtKeyword[i]->setText(c.Keyword[i]);
        else cbxKeyword[i - 5]->setEditText(c.Keyword[i]);
    }
    mmoNote->setPlainText(c.Note);
    ApplyProtectedWidgets(c);
    lvExtLink->clear();
    for (std::size_t row = 0; row < c.ExtLinks.size(); ++row)
        new QTreeWidgetItem(lvExtLink, {QString::number(row + 1), c.ExtLinks[row]});
    cbxSymbolMark->setCurrentIndex(c.SymbolMarkIndex);
    ShowSymbolColor(c.SymbolColor);
    edtAddDateTime->setText(c.AddDateTime);
    edtUpdDateTime->setText(c.UpdDateTime);
    filling_ = false;
    ShowJointState(c);
    UpdateCompanyControls();
    UpdateMyNumberStatus(63);
    UpdateExtLinkButtons();
}

// Replaces only the protected fields, in held_ and on screen together, so that the locks Controls
// looks at match what the widgets show. Typed text in the other fields is left alone.
void TDataInquiry::ApplyProtectedWidgets(const TEntryControls& c) {
    held_.MyNumber = c.MyNumber;
    held_.JointMyNumber = c.JointMyNumber;
    held_.ProtectMemo = c.ProtectMemo;
    held_.ProtectNote = c.ProtectNote;
    SetProtectedEdit(edtMyNumber, c.MyNumber);
    for (std::size_t i = 0; i < 5; ++i) SetProtectedEdit(edtJointMyNumber[i], c.JointMyNumber[i]);
    for (std::size_t i = 0; i < 10; ++i) SetProtectedEdit(edtProtectMemo[i], c.ProtectMemo[i]);
    mmoProtectNote->setPlainText(c.ProtectNote.Text);
    // Locked makes the note read-only. ProtectedClosed goes further: the note is disabled, so it
    // takes no focus, and the panel in the same grid cell is raised over it.
    const bool closed = MappingContext().ProtectedClosed;
    SetReadOnly(*mmoProtectNote, c.ProtectNote.Locked);
    mmoProtectNote->setEnabled(!closed);
    pnlProtectNoteMask->setVisible(closed);
    if (closed) pnlProtectNoteMask->raise();
}

void TDataInquiry::FillSymbolMarks() {
    cbxSymbolMark->clear();
    // Item 0 means no symbol, so the first mark has index 1.
    cbxSymbolMark->addItem(U("指定しない"));
    for (const std::string& mark : SymbolMarks()) cbxSymbolMark->addItem(FromCp932(mark));
}

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
void TDataInquiry::ShowSymbolColor(std::int32_t bgr) {
    QPalette p = pnlSymbolColor->palette();
    p.setColor(QPalette::Window, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    pnlSymbolColor->setPalette(p);
}

// The record numbers stand in list order, so a position in this vector is also an index in
// cbxSender.
std::vector<std::int32_t> TDataInquiry::SenderItems() const {
    std::vector<std::int32_t> senders;
    for (int i = 0; i < cbxSender->count(); ++i) senders.push_back(cbxSender->itemData(i).toInt());
    return senders;
}

TMappingContext TDataInquiry::MappingContext() const { return ProgramMappingContext(SenderItems()); }

// Reads the present values, clears them and shows the result, so what ClearEntryControls leaves in
// place stays on screen and in held_.
void TDataInquiry::ClearControls() {
    TEntryControls c = Controls();
    ClearEntryControls(c, MappingContext().ProtectedClosed);
    ShowControls(c);
    pgctlData->setCurrentIndex(0);
}

// ----- Lists and labels ----------------------------------------------------------------------------

void TDataInquiry::RefreshGroupList() {
    // Read before clear(), which loses the selection. While the list is still empty the index is
    // -1 and the held group is used instead.
    const int index = cbxGroup->currentIndex() >= 0 ? cbxGroup->currentIndex() : held_.Group;
    cbxGroup->clear();
    cbxGroup->addItem(U("指定しない"));
    for (int n = 1; n <= 10; ++n)
        cbxGroup->addItem(QString::asprintf("%2d", n) + U("： ") + FromCp932(G().gGroupNames[std::size_t(n)]));
    cbxGroup->setCurrentIndex(index);
}

void TDataInquiry::RefreshSenderList() {
    cbxSender->clear();
    cbxSender->addItem(U("標準"), 0);
    if (list_) {
        for (int i = 0; i < list_->GetSenderCount(); ++i) {
            std::string title;
            list_->GetSenderTitle(i, title);
            cbxSender->addItem(FromCp932(title), list_->GetSenderRecNo(i));
        }
    }
    // The list may have changed, so the selection is found again by record number, not by its old
    // position.
    const int index = SenderItemIndex(SenderItems(), held_.SenderNo);
    cbxSender->setCurrentIndex(index);
    // Item 0 is the standard sender. The held number and the model are set to 0 with it, so
    // neither keeps a number that the list does not show.
    if (index == 0) {
        held_.SenderNo = 0;
        model_.SetShownSender(0);
    }
}

void TDataInquiry::UpdateKeywordLabels() {
    for (std::size_t i = 0; i < 8; ++i) lblKeyword[i]->setText(FromCp932(G().gKeywordNames[i]));
    // Only keywords 6 to 8 have an edit button. It is found by the object name given in
    // BuildMemoPage, and its name text is at n - 1, so bbtnKeyword6 uses gKeywordNames[5].
    for (int n = 6; n <= 8; ++n)
        if (auto* b = findChild<QPushButton*>(QStringLiteral("bbtnKeyword%1").arg(n)))
            b->setToolTip(FromCp932(G().gKeywordNames[std::size_t(n - 1)]) + U("の編集"));
}

void TDataInquiry::UpdateProtectMemoLabels() {
    for (std::size_t i = 0; i < 10; ++i) lblProtectMemo[i]->setText(FromCp932(G().gProtectMemoNames[i]));
}

}  // namespace qv
