// The entry editor's input aids: the wiring of the rules in EntryAids.h to the editor's controls.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/settingsdialog/ColorDlg.h"
#include "app/books/DBInfo.h"
#include "entry/DtInqiry.h"
#include "app/shared/EnterKey.h"
#include "app/bookdata/HisInfo.h"
#include "app/shared/ImeMode.h"
#include "entry/InputLst.h"
#include "platform/MessageBoxService.h"
#include "app/widgets/MyNumberView.h"
#include "entry/NameEdit.h"
#include "app/widgets/NumEdit.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "app/settings/Settings.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

// An edit's background: the window colour, the button face when disabled, or a colour of its own.
void PaintField(QWidget* field, const QColor* own = nullptr) {
    // Order of choice: a colour passed in wins, then the enabled state picks the window colour or
    // the button face. Callers that change the enabled state must do so before painting, because
    // it is read here.
    QPalette p = field->palette();
    // The normal colours come from the application's palette, not the field's, since the field may
    // still carry a colour painted here earlier. Taking them from the field would leave an invalid
    // number's colour standing after it was corrected.
    const QPalette base = QApplication::palette(field);
    p.setColor(QPalette::Base, own ? *own : field->isEnabled() ? base.color(QPalette::Base) : base.color(QPalette::Button));
    field->setPalette(p);
}

// Both tables are indexed by tab position, so a page moved or added needs both changed, as well as
// the limit of 5 in PageHelpContext and PageChanged.
constexpr int kPageHelp[] = {52, 54, 55, 56, 57};
// Object names for findChild; a name that matches no widget just leaves the focus where it was.
constexpr const char* kPageFocus[] = {"cbxGroup", "edtURL", "edtKeyword1", "edtProtectMemo1", "lvExtLink"};

}  // namespace

// ----- wiring --------------------------------------------------------------------------------------

void TDataInquiry::ConnectInputAids() {
    // Runs once, after the pages are built: the widgets below are used without a null check, and a
    // second call would connect each handler twice. The helper enables a button found by object
    // name and gives null for a missing one, whose wiring is then skipped.
    const auto button = [this](const QString& name) {
        auto* b = findChild<QPushButton*>(name);
        if (b) b->setEnabled(true);
        return b;
    };
    // The list buttons by their list kinds.
    const std::pair<const char*, int> lists[] = {{"bbtnDptmnt", 0}, {"bbtnPost", 1},     {"bbtnHonor", 2},
                                                 {"bbtnJointHonor", 2}, {"bbtnKeyword6", 3}, {"bbtnKeyword7", 4},
                                                 {"bbtnKeyword8", 5}};
    // The init capture copies kind into the handler, as a structured binding cannot be captured by
    // its plain name in C++17. Both honorific buttons share kind 2, since one history feeds both
    // sorts of combo.
    for (const auto& [name, kind] : lists)
        if (QPushButton* b = button(QString::fromLatin1(name)))
            connect(b, &QPushButton::clicked, this, [this, kind = kind] { EditInputList(kind); });
    if (QPushButton* b = button(QStringLiteral("bbtnEditGroup")))
        connect(b, &QPushButton::clicked, this, [this] {
            // list_ is a QPointer and turns null when the list window is destroyed, so the click
            // then just moves the focus.
            if (list_) list_->actEditGroupExecute();
            cbxGroup->setFocus();
        });
    if (QPushButton* b = button(QStringLiteral("bbtnSymbolColor")))
        connect(b, &QPushButton::clicked, this, &TDataInquiry::SymbolColorClick);

    // activated fires for a choice by the user, not for setCurrentIndex, so filling the combo from
    // code does not pass through here.
    connect(cbxGroup, &QComboBox::activated, this, [this](int index) { held_.Group = index; });

    // Individual or company.
    for (QToolButton* b : {sbtnPriv, sbtnCorp})
        connect(b, &QToolButton::clicked, this, [this] {
            // The fields follow the switch even while the window is hidden; moving the focus makes
            // sense on a visible window alone. end(false) puts the cursor behind the text without
            // selecting it, so typing does not replace the name.
            UpdateCompanyControls();
            if (!isVisible()) return;
            QLineEdit* name = sbtnPriv->isChecked() ? nmedtNameKanji : nmedtCorpKanji;
            name->end(false);
            name->setFocus();
        });

    // My Numbers.
    connect(edtMyNumber, &QLineEdit::textChanged, this, [this] { ShowMyNumberStatus(0); });
    // Field numbers as in UpdateMyNumberStatus: 0 is the entry's own number, 1 to 5 the joints,
    // which sit at array index n - 1.
    for (int n = 1; n <= 5; ++n)
        connect(edtJointMyNumber[std::size_t(n - 1)], &QLineEdit::textChanged, this, [this, n] { ShowMyNumberStatus(n); });

    // Joint names, the person addressed and the print buttons.
    for (int n = 1; n <= 5; ++n) {
        QLineEdit* joint = nmedtJoint[std::size_t(n - 1)];
        // textChanged also fires when code sets the text, which is why JointNameEdited checks
        // filling_. editingFinished comes on Enter or when the focus leaves, so the costlier
        // rebuild of the combo waits until then.
        connect(joint, &QLineEdit::textChanged, this, [this, n] { JointNameEdited(n); });
        connect(joint, &QLineEdit::editingFinished, this, [this, n] { JointNameLeft(n); });
        // clicked passes the state after the click and is not emitted by setChecked, so
        // JointPrintClicked can correct the button without calling itself.
        connect(sbtnJointPrint[std::size_t(n - 1)], &QToolButton::clicked, this,
                [this, n](bool down) { JointPrintClicked(n, down); });
    }
    connect(sbtnJointPrintM, &QToolButton::clicked, this, [this](bool down) { JointPrintClicked(0, down); });
    connect(cbxJointOwner, &QComboBox::activated, this, [this](int index) {
        // The rule works on a copy. The print states are read from the buttons first, and
        // afterwards the person goes back to held_ and the print states to the buttons, where each
        // of them is kept.
        TEntryControls c = held_;
        c.JointPrintM = sbtnJointPrintM->isChecked();
        for (std::size_t i = 0; i < 5; ++i) c.JointPrints[i] = sbtnJointPrint[i]->isChecked();
        JointOwnerChosen(c, jointCombo_, index);
        held_.JointOwnerNo = c.JointOwnerNo;
        sbtnJointPrintM->setChecked(c.JointPrintM);
        for (std::size_t i = 0; i < 5; ++i) sbtnJointPrint[i]->setChecked(c.JointPrints[i]);
    });

    // Byte cuts on leaving a field, and the note's closing line break.
    for (QLineEdit* e : edtKeyword) CutBytesOnLeave(*e, 100);
    // The cut is attached to the combo's inner line edit, which exists for an editable combo only;
    // lineEdit() gives null for any other.
    for (QComboBox* c : cbxKeyword) CutBytesOnLeave(*c->lineEdit(), 100);
    for (QLineEdit* e : edtProtectMemo) CutBytesOnLeave(*e, 60);
    // The note is a multi-line field, which the loop for Enter below leaves out, so it needs the
    // filter installed here for its FocusOut.
    mmoNote->installEventFilter(this);

    // External links.
    pmAddExtLink = new QMenu(this);
    pmAddExtLink->setObjectName(QStringLiteral("pmAddExtLink"));
    // No slot is connected: choosing this entry just closes the menu.
    pmAddExtLink->addAction(U("キャンセル"));
    pmAddExtLink->addSeparator();
    pmAddExtLink->addAction(U("ファイルを登録"), this, &TDataInquiry::AddExtFileClick);
    pmAddExtLink->addAction(U("URLを登録"), this, &TDataInquiry::AddExtUrlClick);
    // popup returns at once and the chosen action calls its slot later. The point lies 4 pixels
    // inside the button's corner.
    connect(bbtnAddExtLink, &QPushButton::clicked, this,
            [this] { pmAddExtLink->popup(bbtnAddExtLink->mapToGlobal(QPoint(4, 4))); });
    connect(bbtnDelExtLink, &QPushButton::clicked, this, &TDataInquiry::DeleteExtLinkClick);
    bbtnOpenExtLink->setEnabled(true);
    connect(bbtnOpenExtLink, &QPushButton::clicked, this, &TDataInquiry::OpenExtLinkClick);
    connect(lvExtLink, &QTreeWidget::itemDoubleClicked, this, [this] { OpenExtLinkClick(); });

    btnCopy->setEnabled(true);
    bbtnCopySetting->setEnabled(true);
    connect(btnCopy, &QPushButton::clicked, this, &TDataInquiry::CopyItemsToClipboard);

    // Ticked boxes show their caption in blue.
    for (QCheckBox* box : {chkIgnoreName, chkContinualAdd, chkMainNumber}) {
        connect(box, &QCheckBox::toggled, this, [box](bool on) { ShowCaptionChecked(*box, on); });
        // toggled reports changes only, so the state the box already has must be shown once by
        // hand.
        ShowCaptionChecked(*box, box->isChecked());
    }

    // Pages: their help and first field, and the wheel over the tabs.
    connect(pgctlData, &QTabWidget::currentChanged, this, &TDataInquiry::PageChanged);
    // The wheel reaches the tab bar, not the tab widget, so the filter has to sit there.
    pgctlData->tabBar()->installEventFilter(this);

    // Enter moves on; every single-line field takes part.
    for (QWidget* w : findChildren<QWidget*>()) {
        // findChildren goes down into the combos too. Their inner edits are passed over here and
        // get the filter together with their combo two lines below.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) || w == lvExtLink) {
            w->installEventFilter(this);
            if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
                combo->lineEdit()->installEventFilter(this);
        }
    }
}

int TDataInquiry::PageHelpContext() const {
    const int page = pgctlData->currentIndex();
    // currentIndex is -1 when there is no page; the fallback then equals the first page's context,
    // 52.
    return page >= 0 && page < 5 ? kPageHelp[page] : kHelpContext;
}

void TDataInquiry::PageChanged(int page) {
    setProperty("helpContext", PageHelpContext());
    // The help context is updated even for a hidden window, but the focus is moved only on a
    // visible one, so choosing a page before showing leaves the focus alone.
    if (page < 0 || page >= 5 || !isVisible()) return;
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(kPageFocus[page]))) {
        w->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->end(false);
    }
}

// ----- individual or company -----------------------------------------------------------------------

void TDataInquiry::UpdateCompanyControls() {
    // Switching to an individual disables the company inputs but does not empty them, so switching
    // back brings the typed values into use again.
    const bool corp = sbtnCorp->isChecked();
    QWidget* inputs[] = {nmedtCorpKanji, edtCorpKana, cbxDptmnt, cbxPost, edtEmployeeNo};
    for (QWidget* w : inputs) {
        // Enable first, then paint: PaintField picks the background from the enabled state.
        w->setEnabled(corp);
        PaintField(w);
    }
    for (const char* name : {"bbtnDptmnt", "bbtnPost"})
        if (auto* b = findChild<QPushButton*>(QString::fromLatin1(name))) b->setEnabled(corp);
    for (const char* name : {"lblCorpKanji", "lblCorpKana", "lblDptmnt", "lblPost", "lblEmployeeNo"})
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name))) label->setEnabled(corp);
    chkIgnoreName->setVisible(corp);
}

// ----- My Numbers ----------------------------------------------------------------------------------

void TDataInquiry::UpdateMyNumberStatus(int fields) {
    // Bit f stands for field f: a value of 5 (binary 101) refreshes the entry's own number and
    // joint 2. Bits above 5 are ignored.
    for (int f = 0; f < 6; ++f)
        if (fields & (1 << f)) ShowMyNumberStatus(f);
}

void TDataInquiry::ShowMyNumberStatus(int field) {
    TNumEdit* edit = field == 0 ? edtMyNumber : edtJointMyNumber[std::size_t(field - 1)];
    // A closed field holds a mask, not a number: it shows no status.
    const bool locked = field == 0 ? held_.MyNumber.Locked : held_.JointMyNumber[std::size_t(field - 1)].Locked;
    // An empty text stands in for a locked field, so the mask's characters are never judged as a
    // number.
    const MyNumberStatus status = MyNumberStatusOf(locked ? std::string() : ToCp932(edit->text()));
    const QColor invalid = ColorFromBgr(kInvalidMyNumberColor);
    // A null colour returns the field to its normal background, so the same call both sets and
    // removes the marking.
    PaintField(edit, status.valid ? nullptr : &invalid);
    imgMyNumberStatus[std::size_t(field)]->setPixmap(MyNumberPixmap(status.picture));
    QLabel* count = lblMyNumberCount[std::size_t(field)];
    count->setText(QString::fromUtf8(status.countText.c_str()));
    // The digit count appears only while the status is not valid.
    count->setVisible(!status.valid);
}

// ----- joint names ---------------------------------------------------------------------------------

void TDataInquiry::ShowJointState(const TEntryControls& c) {
    // Rebuilds everything that depends on the joints from c: the combo's items first, then each
    // honorific's enabled state, and last the shared list button, which is on when at least one
    // honorific is.
    jointCombo_ = JointOwnerComboOf(c);
    ShowJointCombo();
    bool anyHonor = false;
    for (int n = 1; n <= 5; ++n) {
        const bool on = JointHonorEnabled(c, n);
        cbxJointHonor[std::size_t(n - 1)]->setEnabled(on);
        PaintField(cbxJointHonor[std::size_t(n - 1)]);
        anyHonor = anyHonor || on;
    }
    if (auto* b = findChild<QPushButton*>(QStringLiteral("bbtnJointHonor"))) b->setEnabled(anyHonor);
}

void TDataInquiry::ShowJointCombo() {
    // clear and addItem change the current index along the way. That does not run the person rule,
    // because its handler listens to activated. A Chosen of -1 leaves nothing selected.
    cbxJointOwner->clear();
    for (const TJointOwnerItem& item : jointCombo_.Items) cbxJointOwner->addItem(item.Text, item.Person);
    cbxJointOwner->setCurrentIndex(jointCombo_.Chosen);
}

void TDataInquiry::JointNameEdited(int n) {
    // During a fill the names arrive one by one, and applying the rule to a half-filled entry
    // could change the person addressed or the print marks.
    if (filling_) return;
    const std::size_t i = std::size_t(n - 1);
    // held_ does not follow typing, so the copy takes joint n's name, honorific and print state
    // from the widgets before the rule runs. The results are then carried back one by one.
    TEntryControls c = held_;
    c.Joint[i] = nmedtJoint[i]->text();
    c.JointHonor[i] = cbxJointHonor[i]->currentText();
    c.JointPrints[i] = sbtnJointPrint[i]->isChecked();
    JointNameChanged(c, jointCombo_, n);
    held_.JointOwnerNo = c.JointOwnerNo;
    // Written back only when the rule left it empty; otherwise the combo keeps its text untouched
    // while the name is typed.
    if (c.JointHonor[i].isEmpty()) cbxJointHonor[i]->setEditText(QString());
    sbtnJointPrint[i]->setChecked(c.JointPrints[i]);
    // Just the chosen item's text is replaced, which avoids rebuilding the combo on every
    // keystroke. The range check covers -1, no person chosen.
    if (jointCombo_.Chosen >= 0 && jointCombo_.Chosen < cbxJointOwner->count())
        cbxJointOwner->setItemText(jointCombo_.Chosen, jointCombo_.Items[std::size_t(jointCombo_.Chosen)].Text);
    cbxJointOwner->setCurrentIndex(jointCombo_.Chosen);
    const bool on = JointHonorEnabled(c, n);
    cbxJointHonor[i]->setEnabled(on);
    PaintField(cbxJointHonor[i]);
    bool anyHonor = false;
    // Only joint n's combo was changed above, so the shared button's state is worked out from all
    // five.
    for (QComboBox* h : cbxJointHonor) anyHonor = anyHonor || h->isEnabled();
    if (auto* b = findChild<QPushButton*>(QStringLiteral("bbtnJointHonor"))) b->setEnabled(anyHonor);
}

void TDataInquiry::JointNameLeft(int n) {
    TEntryControls c = held_;
    // All five names are passed, not just the one left. The rule below is called with its
    // namespace because this method has the same name and would hide it.
    for (std::size_t i = 0; i < 5; ++i) c.Joint[i] = nmedtJoint[i]->text();
    ::qv::JointNameLeft(c, jointCombo_, n);
    ShowJointCombo();
}

void TDataInquiry::JointPrintClicked(int person, bool down) {
    TEntryControls c = held_;
    for (std::size_t i = 0; i < 5; ++i) c.Joint[i] = nmedtJoint[i]->text();
    QToolButton* b = person == 0 ? sbtnJointPrintM : sbtnJointPrint[std::size_t(person - 1)];
    // Qt has already toggled the button by now; the rule's answer replaces that state and may undo
    // the click.
    b->setChecked(JointPrintAfterClick(c, person, down));
}

// ----- list combos ---------------------------------------------------------------------------------

void TDataInquiry::RefillCombo(QComboBox* combo, THistoryData* history) {
    // Must be read before clear(), which empties the edit text as well.
    const QString held = combo->currentText();
    std::vector<QString> items;
    if (history)
        for (int i = 0; i < history->Count(); ++i) {
            std::string text;
            history->GetText(i, text);
            items.push_back(FromCp932(text));
        }
    combo->clear();
    for (const QString& item : items) combo->addItem(item);
    // items and the combo's rows are in the same order, so the index fits both. A negative one
    // means the text is not to be taken from the list, and it goes back as free text: an honorific
    // deleted from the history stays in the entry.
    const int index = RestoredComboIndex(items, held);
    if (index >= 0) combo->setCurrentIndex(index);
    else combo->setEditText(held);
}

// Without the data module the history is null, and RefillCombo then empties the list but keeps the
// text.
void TDataInquiry::RefreshDptmntList() { RefillCombo(cbxDptmnt, DMQuvarn215 ? DMQuvarn215->DptmntHistory.get() : nullptr); }
void TDataInquiry::RefreshPostList() { RefillCombo(cbxPost, DMQuvarn215 ? DMQuvarn215->PostHistory.get() : nullptr); }

void TDataInquiry::RefreshHonorLists() {
    THistoryData* h = DMQuvarn215 ? DMQuvarn215->HonorHistory.get() : nullptr;
    // One history serves six combos, the entry's own and the five joints', so they are refilled
    // together.
    RefillCombo(cbxHonor, h);
    for (QComboBox* c : cbxJointHonor) RefillCombo(c, h);
}

void TDataInquiry::RefreshKeywordList(int index) {
    // index 0 to 2 means keywords 6 to 8; anything else is ignored.
    if (index < 0 || index > 2) return;
    RefillCombo(cbxKeyword[std::size_t(index)], DMQuvarn215 ? DMQuvarn215->KeywordHistory[std::size_t(index)].get() : nullptr);
}

void TDataInquiry::EditInputList(int kind) {
    // Declared outside the block because the dialog is destroyed at its end, and the refills run
    // after that.
    std::set<int> changed;
    {
        WaitCursor wait;
        TInputList dialog(this);
        CenterFormOnOwner(&dialog, this);
        dialog.SetListKind(kind);
        // Override cursors form a stack. The wait cursor is taken off while the user works in the
        // dialog and put back after exec, so that the stack is balanced when wait ends.
        QApplication::restoreOverrideCursor();
        dialog.exec();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        changed = dialog.GetChangedKinds();
    }
    if (changed.count(0)) RefreshDptmntList();
    if (changed.count(1)) RefreshPostList();
    if (changed.count(2)) RefreshHonorLists();
    // Kinds 3 to 5 map to combos 0 to 2: kind 4 refills index 1, which is keyword 7.
    for (int i = 0; i < 3; ++i)
        if (changed.count(3 + i)) RefreshKeywordList(i);
}

// ----- labels and input modes ----------------------------------------------------------------------

void TDataInquiry::UpdateKeywordImeModes() {
    // Settings 0 to 4 go to the plain edits, 5 to 7 to the combos: i = 6 reaches cbxKeyword[1],
    // keyword 7.
    for (std::size_t i = 0; i < 8; ++i)
        SetImeMode(i < 5 ? static_cast<QWidget*>(edtKeyword[i]) : cbxKeyword[i - 5]->lineEdit(), G().gKeywordModes[i]);
}

void TDataInquiry::UpdateProtectMemoImeModes() {
    for (std::size_t i = 0; i < 10; ++i) SetImeMode(edtProtectMemo[i], G().gProtectMemoModes[i]);
}

// ----- symbol colour -------------------------------------------------------------------------------

void TDataInquiry::SymbolColorClick() {
    // The dialog starts from the colour on the panel and returns its choice in the same variable;
    // on cancel neither the entry nor the panel changes.
    QColor colour = pnlSymbolColor->palette().color(QPalette::Window);
    const QPoint at = frameGeometry().topLeft() + QPoint(15, 15);
    if (!ChooseColorWithCustomColors(this, colour, &at)) return;
    // held_ carries the entry's value in BGR order; the panel merely displays it.
    held_.SymbolColor = BgrFromColor(colour);
    ShowSymbolColor(held_.SymbolColor);
}

// ----- external links ------------------------------------------------------------------------------

void TDataInquiry::UpdateExtLinkButtons() {
    // Adding depends on the limit in CanAddExtLink, deleting on there being a row; call this after
    // every change to the rows.
    const int rows = lvExtLink->topLevelItemCount();
    bbtnAddExtLink->setEnabled(CanAddExtLink(std::size_t(rows)));
    bbtnDelExtLink->setEnabled(rows > 0);
}

void TDataInquiry::AddExtLink(const QString& link) {
    std::vector<QString> links = Controls().ExtLinks;
    if (!CanAddExtLink(links.size())) return;
    // A negative row means the link was not added, and the list stays as it is. Otherwise the
    // shown number is one higher than the row: row 0 reads "1".
    const int row = ::qv::AddExtLink(links, link);
    if (row < 0) return;
    // Giving the tree as parent appends the item and hands its ownership to the tree.
    auto* item = new QTreeWidgetItem(lvExtLink, {QString::number(row + 1), link});
    lvExtLink->setCurrentItem(item);
    lvExtLink->setFocus();
    UpdateExtLinkButtons();
}

void TDataInquiry::DeleteExtLinkClick() {
    QTreeWidgetItem* current = lvExtLink->currentItem();
    if (!current) return;
    std::vector<QString> links = Controls().ExtLinks;
    // The row index must be taken before clear(), which deletes the item current points to.
    const int next = DeleteExtLink(links, lvExtLink->indexOfTopLevelItem(current));
    lvExtLink->clear();
    // All rows are built anew so that the numbers stay without gaps: after deleting 2 of 1, 2, 3
    // the former 3 reads 2.
    for (std::size_t row = 0; row < links.size(); ++row)
        new QTreeWidgetItem(lvExtLink, {QString::number(row + 1), links[row]});
    if (next >= 0) lvExtLink->setCurrentItem(lvExtLink->topLevelItem(next));
    UpdateExtLinkButtons();
}

void TDataInquiry::OpenExtLinkClick() {
    QTreeWidgetItem* current = lvExtLink->currentItem();
    if (!current) return;
    // Column 0 holds the running number, column 1 the link itself.
    switch (OpenExtLink(current->text(1))) {
    case ExtLinkOpened::Handed: break;
    case ExtLinkOpened::Refused:
        ShowMsgBoxPos(this, ToCp932(U(kExtLinkRefusedText)), kProductTitle, MB_OK | MB_ICONINFORMATION);
        break;
    case ExtLinkOpened::NoFileManager:
        ShowMsgBoxPos(this, ToCp932(U(kExtFolderNoFileManagerText)), kProductTitle, MB_OK | MB_ICONINFORMATION);
        break;
    }
}

void TDataInquiry::AddExtFileClick() {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(U("すべてのファイル (*)"));
    dialog.setDirectory(QString::fromStdString(UserFileFolder().string()));
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    PrepareFileDialog(dialog);
    // Without a screen a 1024 by 768 area is assumed. The dialog opens 15 pixels in from the
    // editor's corner, moved as needed to stay within the work area.
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    dialog.move(KeepInsideWorkArea(frameGeometry().topLeft() + QPoint(15, 15), dialog.size(), work));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    AddExtLink(dialog.selectedFiles().front());
    // AddExtLink returns before setting the focus when it adds nothing, so the focus is set here
    // for that case too.
    lvExtLink->setFocus();
}

void TDataInquiry::AddExtUrlClick() {
    if (!extUrlAsker_) return;
    const std::optional<QString> url = extUrlAsker_(this);
    // No value and an empty text both add nothing.
    if (url && !url->isEmpty()) AddExtLink(*url);
}

// ----- item copy -----------------------------------------------------------------------------------

std::string TDataInquiry::CopyText() const {
    TCopySnapshot s;
    s.Controls = Controls();
    const auto& groups = G().gGroupNames;
    // Group 0 and an index beyond the name list leave the group name empty.
    if (s.Controls.Group > 0 && std::size_t(s.Controls.Group) < groups.size()) s.GroupName = FromCp932(groups[std::size_t(s.Controls.Group)]);
    s.EnvMyNumber = edtEnvMyNumber->text();
    s.JointOwnerText = cbxJointOwner->currentText();
    s.SenderText = cbxSender->currentText();
    s.SymbolMark = cbxSymbolMark->currentText();
    // The two date-times come from the record shown, not from the edits; with no record they keep
    // their defaults.
    if (const auto& shown = model_.ShownRecord()) {
        s.AddDateTime = shown->AddDateTime;
        s.UpdDateTime = shown->UpdDateTime;
    }
    s.ProtectedClosed = MappingContext().ProtectedClosed;
    std::vector<int> chosen;
    // The indexes are collected in the order of copyItems_, and items not marked for output are
    // dropped.
    for (const TOutputItem& item : copyItems_)
        if (item.Output) chosen.push_back(item.Index);
    return JoinCopyItems(CopyItemTexts(s), chosen, lastReturn_);
}

void TDataInquiry::CopyItemsToClipboard() {
    WaitCursor wait;
    QApplication::clipboard()->setText(FromCp932(CopyText()));
}

// ----- keys and the wheel --------------------------------------------------------------------------

bool TDataInquiry::EnterKey(QWidget* field) {
    // The table in EnterTarget goes by object name, so an inner edit is replaced by the combo it
    // belongs to.
    if (auto* edit = qobject_cast<QLineEdit*>(field); edit && qobject_cast<QComboBox*>(edit->parentWidget()))
        field = edit->parentWidget();
    TEnterState s;
    s.TdfknFilled = !TrimBlanks(edtTdfkn->text()).isEmpty();
    s.ProtectedOpen = !MappingContext().ProtectedClosed;
    s.Company = sbtnCorp->isChecked();
    s.EntryShown = model_.ShownRecord().has_value();
    const char* target = EnterTarget(field->objectName().toStdString(), s);
    QWidget* next = target ? findChild<QWidget*>(QString::fromLatin1(target)) : nullptr;
    // A field on another page is not visible, so a target there, like a disabled one, falls back
    // to the tab order.
    if (next && next->isEnabled() && next->isVisible()) {
        next->setFocus();
    } else {
        // focusNextChild moves on from the widget that has the focus, so field must hold it first.
        field->setFocus();
        focusNextChild();
        next = QApplication::focusWidget();
    }
    // next may be null when nothing took the focus; qobject_cast passes null through and both
    // branches are skipped.
    if (auto* edit = qobject_cast<QLineEdit*>(next)) edit->end(false);
    else if (auto* combo = qobject_cast<QComboBox*>(next); combo && combo->lineEdit()) combo->lineEdit()->end(false);
    return true;
}

bool TDataInquiry::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == mmoNote) {
            const QString text = NoteOnLeave(mmoNote->toPlainText());
            // Set only when it differs, because setPlainText discards the undo history and the
            // cursor position. The event itself still goes on to the note.
            if (text != mmoNote->toPlainText()) mmoNote->setPlainText(text);
        }
    }
    if (event->type() == QEvent::Wheel && watched == pgctlData->tabBar()) {
        // Toward the user the next page, away the previous one, round the ends.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // A purely sideways wheel movement has a vertical delta of 0 and changes no page.
        if (delta != 0) {
            const int n = pgctlData->count();
            // Adding n - 1 steps back without going negative: with 5 pages, page 0 goes to (0 + 4)
            // % 5 = 4, and page 4 forward to (4 + 1) % 5 = 0.
            pgctlData->setCurrentIndex((pgctlData->currentIndex() + (delta < 0 ? 1 : n - 1)) % n);
        }
        // Consumed, so the tab bar's own wheel handling does not step a second time.
        return true;
    }
    // While a name field's popup is showing, Enter is left to it instead of moving to the next
    // field.
    if (IsEnterKey(event) && !(watched->objectName().startsWith(QLatin1String("nmedt")) && NameEditPopupShowing())) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The note and the tab bar share this filter, so the type is checked again; Enter in the
        // note must still start a new line.
        if (w && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) || w == lvExtLink))
            return EnterKey(w);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv
