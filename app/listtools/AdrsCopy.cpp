/*
 * Shows the window that copies chosen rows of the open address book into another book, and runs
 * that copy. The constructor builds the controls, then loads the stored options into them, then
 * lists the possible destinations. A copy runs synchronously inside the button's click handler,
 * and its progress callback processes events now and then, so other handlers of this window can
 * run in the middle of it. copying_ and cancelRequested_ coordinate them: the first blocks a
 * second copy and closing, the second asks the running copy to stop. The options are saved after a
 * copy that ran to its end, the window's position on destruction.
 */
#include "app/listtools/AdrsCopy.h"

#include "app/listwindow/ListWindowRows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/books/DBInfo.h"
#include "app/shared/EnterKey.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"
#include "platform/WindowPlaces.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

constexpr const char* kCopySection = "ADRS COPY";

using ::qv::forms::U;

int ShowBox(QWidget* owner, std::string_view utf8, unsigned flags) {
    return ShowMsgBoxPos(owner, text::Sjis(utf8), kProductTitle, flags);
}

}  // namespace

// ----- The window -------------------------------------------------------------------------------

TAddressCopy::TAddressCopy(std::unique_ptr<IAdrsCopyRows> rows, TDMQuvarn215& dm, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      rows_(std::move(rows)),
      dm_(dm) {
    setObjectName(QStringLiteral("AddressCopy"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(U("他のアドレス帳にコピー"));
    // Has to come first: the two calls after it use the widgets without checking that they exist.
    BuildControls();
    ReadSettings();
    FillDestinations();
    adjustSize();
    setFixedSize(sizeHint());
}

// Stores the position however the window was closed, unlike the options. ScaleByDpi is called with
// false here and with true when ReadSettings applies the place; the two must stay paired, or the
// stored and the applied position would no longer match.
TAddressCopy::~TAddressCopy() {
    IniFile ini(SettingsFilePath());
    WriteWindowPlace(ini, kCopySection, QPoint(ScaleByDpi(x(), false), ScaleByDpi(y(), false)));
    ini.UpdateFile();  // a position that could not be kept is not worth a message at close
}

void TAddressCopy::BuildControls() {
    // Two columns, the books and the rows to copy beside the rules for what is already there: one
    // column of all the groups would be taller than a small screen.
    auto* page = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    page->addLayout(columns, 1);
    auto* top = new QVBoxLayout;
    auto* rules = new QVBoxLayout;
    columns->addLayout(top, 1);
    columns->addLayout(rules);

    top->addWidget(new QLabel(U("コピー先のアドレス帳を選択してください："), this));
    lvAdrs = new QListWidget(this);
    lvAdrs->setObjectName(QStringLiteral("lvAdrs"));
    lvAdrs->setSelectionMode(QAbstractItemView::SingleSelection);
    lvAdrs->setMinimumHeight(110);
    top->addWidget(lvAdrs, 1);

    // Which rows.
    auto* dataBox = new QGroupBox(U("コピーするデータの選択"), this);
    // Assigns the finished set of controls to the base class part of this window. group, rbList,
    // rbRange, rbAll and the range edits come from here, so this must stay ahead of the
    // connections below that use them.
    static_cast<TRecordChoiceControls&>(*this) = MakeRecordChoice(
        dataBox, U("コピー対象件数："),
        {this, [this](QLineEdit* edit) { RangeEdited(edit); }, [this](QLineEdit* edit, int delta) { StepRange(edit, delta); }});
    top->addWidget(dataBox);
    // The signal comes once for the button switched off and once for the one switched on; acting
    // on the second alone handles each change once.
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) DataChoiceChanged();
    });

    // The same-number rule.
    auto* numberBox = new QGroupBox(U("同一番号のチェック対象："), this);
    auto* numberLayout = new QVBoxLayout(numberBox);
    auto* kinds = new QHBoxLayout;
    chkTel = new QCheckBox(U("電話番号"), numberBox);
    chkFax = new QCheckBox(U("FAX番号"), numberBox);
    chkPortable1 = new QCheckBox(U("携帯番号１"), numberBox);
    chkPortable2 = new QCheckBox(U("携帯番号２"), numberBox);
    // box = box: clang 14 refuses to capture a structured binding.
    for (auto [box, name] : {std::pair{chkTel, "chkTel"}, {chkFax, "chkFax"}, {chkPortable1, "chkPortable1"},
                             {chkPortable2, "chkPortable2"}}) {
        box->setObjectName(QString::fromLatin1(name));
        kinds->addWidget(box);
        // toggled also fires for setChecked, so this already runs while ReadSettings fills the
        // boxes. NumberKindsChanged uses radio buttons created further down, which exist by then.
        connect(box, &QCheckBox::toggled, this, [this, box = box] {
            MarkChecked(*box);
            NumberKindsChanged();
        });
    }
    numberLayout->addLayout(kinds);
    auto* andOr = new QHBoxLayout;
    rbAnd = new QRadioButton(U("すべての項目が一致"), numberBox);
    rbAnd->setObjectName(QStringLiteral("rbAnd"));
    rbOr = new QRadioButton(U("いずれかの項目が一致"), numberBox);
    rbOr->setObjectName(QStringLiteral("rbOr"));
    auto* andOrGroup = new QButtonGroup(this);
    andOrGroup->addButton(rbAnd, 0);
    andOrGroup->addButton(rbOr, 1);
    andOr->addWidget(rbAnd);
    andOr->addWidget(rbOr);
    andOr->addStretch();
    numberLayout->addLayout(andOr);
    rules->addWidget(numberBox);

    auto* sameBox = new QGroupBox(U("同一番号の登録処理"), this);
    auto* sameLayout = new QHBoxLayout(sameBox);
    rbNewAdd = new QRadioButton(U("新規で登録する"), sameBox);
    rbNewAdd->setObjectName(QStringLiteral("rbNewAdd"));
    rbNotAdd = new QRadioButton(U("登録しない"), sameBox);
    rbNotAdd->setObjectName(QStringLiteral("rbNotAdd"));
    auto* sameGroup = new QButtonGroup(this);
    sameGroup->addButton(rbNewAdd, 0);
    sameGroup->addButton(rbNotAdd, 1);
    sameLayout->addWidget(rbNewAdd);
    sameLayout->addWidget(rbNotAdd);
    sameLayout->addStretch();
    rules->addWidget(sameBox);

    auto* customBox = new QGroupBox(U("同一顧客コードの上書き処理"), this);
    auto* customLayout = new QHBoxLayout(customBox);
    rbDestUpdate = new QRadioButton(U("コピー先を上書きする"), customBox);
    rbDestUpdate->setObjectName(QStringLiteral("rbDestUpdate"));
    rbNotUpdate = new QRadioButton(U("コピーしない"), customBox);
    rbNotUpdate->setObjectName(QStringLiteral("rbNotUpdate"));
    auto* customGroup = new QButtonGroup(this);
    customGroup->addButton(rbDestUpdate, 0);
    customGroup->addButton(rbNotUpdate, 1);
    customLayout->addWidget(rbDestUpdate);
    customLayout->addWidget(rbNotUpdate);
    customLayout->addStretch();
    rules->addWidget(customBox);

    auto* timeBox = new QGroupBox(U("日時の更新"), this);
    auto* timeLayout = new QVBoxLayout(timeBox);
    chkSameAddDateTime = new QCheckBox(U("コピー元の登録日時と同じにする"), timeBox);
    chkSameAddDateTime->setObjectName(QStringLiteral("chkSameAddDateTime"));
    chkSameUpdDateTime = new QCheckBox(U("コピー元の更新日時と同じにする"), timeBox);
    chkSameUpdDateTime->setObjectName(QStringLiteral("chkSameUpdDateTime"));
    timeLayout->addWidget(chkSameAddDateTime);
    timeLayout->addWidget(chkSameUpdDateTime);
    rules->addWidget(timeBox);
    rules->addStretch();
    connect(chkSameAddDateTime, &QCheckBox::toggled, this,
            [this](bool on) { chkSameUpdDateTime->setEnabled(on); });

    // Watching these widgets lets eventFilter turn Enter into a move to the next control.
    for (QRadioButton* rb : {rbList, rbRange, rbAll, rbAnd, rbOr, rbNewAdd, rbNotAdd, rbDestUpdate, rbNotUpdate}) {
        connect(rb, &QRadioButton::toggled, this, [rb] { MarkChecked(*rb); });
        rb->installEventFilter(this);
    }
    for (QWidget* w : {static_cast<QWidget*>(lvAdrs), static_cast<QWidget*>(chkTel), static_cast<QWidget*>(chkFax),
                       static_cast<QWidget*>(chkPortable1), static_cast<QWidget*>(chkPortable2),
                       static_cast<QWidget*>(chkSameAddDateTime), static_cast<QWidget*>(chkSameUpdDateTime)})
        w->installEventFilter(this);

    pgbarAdrsCopy = new QProgressBar(this);
    pgbarAdrsCopy->setObjectName(QStringLiteral("pgbarAdrsCopy"));
    pgbarAdrsCopy->setTextVisible(false);
    pgbarAdrsCopy->setValue(0);
    page->addWidget(pgbarAdrsCopy);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnCopy = new QPushButton(U("コピー"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnCancel);
    page->addLayout(buttons);
    connect(btnCopy, &QPushButton::clicked, this, &TAddressCopy::btnCopyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TAddressCopy::CancelClick);
}

// Loads the stored options into the controls. A choice outside its known values falls back to the
// default, so that one radio button of each group ends up checked.
void TAddressCopy::ReadSettings() {
    const IniFile ini(SettingsFilePath());
    // Position: centred on the screen unless remembered.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = sizeHint();
    const QPoint place = ReadWindowPlace(ini, kCopySection)
                             .value_or(QPoint(ScaleByDpi(area.x() + (area.width() - size.width()) / 2, false),
                                              ScaleByDpi(area.y() + (area.height() - size.height()) / 2, false)));
    move(ScaleByDpi(place.x(), true), ScaleByDpi(place.y(), true));

    int choice = ini.ReadInteger(kCopySection, "DataSelect", 0);
    if (choice < 0 || choice > 2) choice = 0;
    const int storedBegin = ini.ReadInteger(kCopySection, "BeginPos", 0);
    const int storedEnd = ini.ReadInteger(kCopySection, "EndPos", 0);
    chkTel->setChecked(ini.ReadBool(kCopySection, "Tel", false));
    chkFax->setChecked(ini.ReadBool(kCopySection, "Fax", false));
    chkPortable1->setChecked(ini.ReadBool(kCopySection, "Portable1", false));
    chkPortable2->setChecked(ini.ReadBool(kCopySection, "Portable2", false));
    int both = ini.ReadInteger(kCopySection, "BothType", 0);
    if (both != 0 && both != 1) both = 0;
    int sameNum = ini.ReadInteger(kCopySection, "SameNumCheck", 0);
    if (sameNum != 0 && sameNum != 1) sameNum = 0;
    // Default and fallback are 1, so an absent or out-of-range value selects rbNotUpdate;
    // overwriting has to be chosen by the user.
    int sameCustom = ini.ReadInteger(kCopySection, "SameCustomCheck", 1);
    if (sameCustom != 0 && sameCustom != 1) sameCustom = 1;
    chkSameAddDateTime->setChecked(ini.ReadBool(kCopySection, "SameAddDateTime", true));
    chkSameUpdDateTime->setChecked(ini.ReadBool(kCopySection, "SameUpdDateTime", true));
    chkSameUpdDateTime->setEnabled(chkSameAddDateTime->isChecked());

    // The limits must be set before Clamp, because the stored positions may stem from a book with
    // more rows than this one.
    range_.SetLimits(rows_->RowCount());
    range_.Clamp(storedBegin, storedEnd);
    ShowRange();
    (choice == 1 ? rbRange : choice == 2 ? rbAll : rbList)->setChecked(true);
    (both == 1 ? rbOr : rbAnd)->setChecked(true);
    (sameNum == 1 ? rbNotAdd : rbNewAdd)->setChecked(true);
    (sameCustom == 0 ? rbDestUpdate : rbNotUpdate)->setChecked(true);
    // setChecked emits nothing when the state stays the same, for example when all four number
    // kinds are stored as false. The enabled states and the count are therefore brought up to date
    // explicitly.
    NumberKindsChanged();
    DataChoiceChanged();
}

// Counterpart of ReadSettings: keys and numbers must match there. In the three two-way choices 0
// stands for the first button of the pair and 1 for the second. A failed save is reported to the
// user here, so a caller need not do it again.
bool TAddressCopy::WriteSettings() {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kCopySection, "DataSelect", DataChoice());
    ini.WriteInteger(kCopySection, "BeginPos", range_.begin);
    ini.WriteInteger(kCopySection, "EndPos", range_.end);
    ini.WriteBool(kCopySection, "Tel", chkTel->isChecked());
    ini.WriteBool(kCopySection, "Fax", chkFax->isChecked());
    ini.WriteBool(kCopySection, "Portable1", chkPortable1->isChecked());
    ini.WriteBool(kCopySection, "Portable2", chkPortable2->isChecked());
    ini.WriteInteger(kCopySection, "BothType", rbOr->isChecked() ? 1 : 0);
    ini.WriteInteger(kCopySection, "SameNumCheck", rbNotAdd->isChecked() ? 1 : 0);
    ini.WriteInteger(kCopySection, "SameCustomCheck", rbDestUpdate->isChecked() ? 0 : 1);
    ini.WriteBool(kCopySection, "SameAddDateTime", chkSameAddDateTime->isChecked());
    ini.WriteBool(kCopySection, "SameUpdDateTime", chkSameUpdDateTime->isChecked());
    if (ini.UpdateFile()) return true;
    ShowSaveFailed(this, SettingsFilePath());
    return false;
}

void TAddressCopy::FillDestinations() {
    lvAdrs->clear();
    const ProgramGlobals& g = G();
    for (const TAdrsFolderInfo& book : g.gAdrsFolders) {
        // Leaves out the book that is open, which cannot be its own destination, and books waiting
        // to be deleted. If nothing remains the list stays empty, and btnCopyClick then finds no
        // item to copy to.
        if (book.Name == g.gAdrsName || book.State == kAdrsDeletePending) continue;
        lvAdrs->addItem(FromCp932(book.Name));
    }
    if (lvAdrs->count() > 0) lvAdrs->setCurrentRow(0);
}

// What to do with equal numbers matters once at least one kind is compared, and the choice between
// all and any once there are two. With only chkTel checked, rbNewAdd and rbNotAdd are enabled
// while rbAnd and rbOr are not.
void TAddressCopy::NumberKindsChanged() {
    int checked = 0;
    for (QCheckBox* box : {chkTel, chkFax, chkPortable1, chkPortable2}) checked += box->isChecked() ? 1 : 0;
    rbNewAdd->setEnabled(checked > 0);
    rbNotAdd->setEnabled(checked > 0);
    rbAnd->setEnabled(checked > 1);
    rbOr->setEnabled(checked > 1);
}

// 0 is rbList, 1 rbRange, 2 rbAll. The same numbers are stored as DataSelect and passed to
// CopyCount and RowsToCopy, so they cannot be changed in one place alone.
int TAddressCopy::DataChoice() const { return rbRange->isChecked() ? 1 : rbAll->isChecked() ? 2 : 0; }

void TAddressCopy::DataChoiceChanged() {
    const bool range = rbRange->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(edtRangeBegin), static_cast<QWidget*>(edtRangeEnd), udRangeBegin,
                       udRangeEnd, static_cast<QWidget*>(lblRangeBegin), static_cast<QWidget*>(lblRangeEnd)})
        w->setEnabled(range);
    RecountData();
}

// Made anew for each use. Showing, taking and stepping the range all go through it, so both edits
// follow the same rules.
TRangeEdits TAddressCopy::RangeEdits() { return {range_, edtRangeBegin, edtRangeEnd, [this] { RecountData(); }}; }

void TAddressCopy::ShowRange() { RangeEdits().Show(); }

void TAddressCopy::RecountData() {
    dataCount_ = CopyCount(*rows_, DataChoice(), range_);
    lblDataCount->setText(QString::number(dataCount_) + U(" 件"));
    // copying_ is tested because a recount can arrive through the events processed during a copy,
    // and would otherwise enable the button again.
    btnCopy->setEnabled(dataCount_ > 0 && !copying_);
}

// New limits are set only when the number of rows differs, which leaves the user's range alone
// otherwise. The recount runs in either case, since it asks rows_ afresh.
void TAddressCopy::UpdateDataRange() {
    const int count = rows_->RowCount();
    if (count != range_.high) {
        range_.SetLimits(count);
        ShowRange();
    }
    RecountData();
}

void TAddressCopy::RangeEdited(QLineEdit* edit) { RangeEdits().Take(edit); }

void TAddressCopy::StepRange(QLineEdit* edit, int delta) { RangeEdits().Step(edit, delta); }

// Makes Enter move through the controls, with special handling for the two range edits. Events
// other than key presses go on to the base class.
bool TAddressCopy::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == edtRangeBegin || edit == edtRangeEnd)) {
        if (RangeEdits().StepKey(edit, key->key())) return true;
        if (IsEnterKey(event)) {
            const QString before = edit->text();
            const int oldBegin = range_.begin, oldEnd = range_.end;
            RangeEdited(edit);
            // Enter first takes the typed text. If that changes the value, say range_.begin from 5
            // to 12, or rewrites the text, the focus stays so that the result can be seen; the
            // next Enter finds nothing to change and moves on.
            const bool same = edit == edtRangeBegin ? range_.begin == oldBegin : range_.end == oldEnd;
            if (same && before == edit->text()) focusNextChild();
            return true;
        }
        // Other keys are left to the edit itself, so that typing works as usual.
        return false;
    }
    if (!IsEnterKey(event)) return QWidget::eventFilter(watched, event);
    // From rbList, Enter goes straight to the number kinds instead of stepping through the
    // remaining controls of the row choice.
    if (watched == rbList) chkTel->setFocus();
    else focusNextChild();
    // A line edit reached by focusNextChild has its whole text selected. Moving the cursor to the
    // end without marking drops that selection, so the next key adds to the text instead of
    // replacing it.
    if (auto* next = qobject_cast<QLineEdit*>(focusWidget())) next->end(false);
    return true;
}

// During a copy this only sets the flag that the progress callback in btnCopyClick reads. A copy
// cancelled this way leaves the window open; without a running copy the button closes it.
void TAddressCopy::CancelClick() {
    if (copying_) {
        cancelRequested_ = true;
        return;
    }
    close();
}

void TAddressCopy::closeEvent(QCloseEvent* event) {
    if (copying_) {  // the copy ends first; closing waits for it
        // The click handler is still on the stack and its callback uses this window's members, so
        // the window must not go away under it.
        cancelRequested_ = true;
        event->ignore();
        return;
    }
    event->accept();
}

// Turns the controls into the copier's rules. Disabled controls are read like enabled ones, so
// skipSameNumber can be true while no number kind is chosen. It is called once per copy, before
// the first row, so boxes changed during the copy have no effect on it.
TAdrsCopyRules TAddressCopy::Rules() const {
    TAdrsCopyRules r;
    r.numberKinds = {chkTel->isChecked(), chkFax->isChecked(), chkPortable1->isChecked(), chkPortable2->isChecked()};
    r.anyKindMatches = rbOr->isChecked();
    r.skipSameNumber = rbNotAdd->isChecked();
    r.overwriteSameCustomer = rbDestUpdate->isChecked();
    r.sameAddDateTime = chkSameAddDateTime->isChecked();
    r.sameUpdDateTime = chkSameUpdDateTime->isChecked();
    return r;
}

void TAddressCopy::btnCopyClick() {
    // The events processed during a copy can deliver another click; this keeps a second copy from
    // starting inside the first.
    if (copying_) return;
    QListWidgetItem* item = lvAdrs->currentItem();
    // A list can have a current item that is not selected, so both are checked.
    if (!item || !item->isSelected()) {
        ShowBox(this, "コピー先のアドレス帳を選択してください  ", MB_ICONINFORMATION);
        lvAdrs->setFocus();
        return;
    }
    if (ShowBox(this, "アドレス帳のデータを、指定した他のアドレス帳にコピーします  \r\nよろしいですか？  ",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Overwriting needs a second confirmation, and its default button is the second one, No, so
    // that a hasty Enter does not agree to it.
    if (rbDestUpdate->isChecked() &&
        ShowBox(this, "コピー先のアドレス帳に、同じ顧客コードのデータが見つかった場合に  \r\n"
                      "そのデータを上書きしてしまう設定ですが、よろしいですか？  ", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;

    const std::string destName = ToCp932(item->text());
    const ProgramGlobals& g = G();
    // Searched only after the message boxes are answered, and by the name converted back to the
    // code page the book list uses. The iterator is last used before the copy starts processing
    // events, so a later change of the list cannot affect it.
    auto dest = std::find_if(g.gAdrsFolders.begin(), g.gAdrsFolders.end(),
                             [&](const TAdrsFolderInfo& b) { return b.Name == destName; });
    if (dest == g.gAdrsFolders.end() || !dm_.AdrsTable || !dm_.AdrsTable->Active()) return;

    // The record numbers are collected before the copy begins, so changes to the list's rows while
    // events are processed do not alter what is copied.
    std::vector<std::int32_t> recNos;
    for (int row : RowsToCopy(*rows_, DataChoice(), range_)) recNos.push_back(rows_->RecNo(row));

    std::optional<WaitCursor> wait(std::in_place);
    // A progress bar with the range 0 to 0 shows a busy animation, hence the lower bound of 1.
    pgbarAdrsCopy->setRange(0, std::max(dataCount_, 1));
    pgbarAdrsCopy->setValue(0);
    repaint();
    if (!dm_.OpenSubAdrs(dest->Folder)) {
        dm_.CloseSubAdrs();
        return;
    }

    // Set only once the destination is open, so the early returns above have nothing to reset.
    copying_ = true;
    cancelRequested_ = false;
    btnCopy->setEnabled(false);
    TAdrsCopySummary summary;
    CopyOutcome outcome;
    {
        // The enclosing block ends the copier's life before CloseSubAdrs is called on the table it
        // works with.
        TAdrsCopier copier(*dm_.AdrsTable, *dm_.SubAdrsTable, Rules(), now_, maxRows_);
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        outcome = copier.Run(recNos, [&](int done) {
            pgbarAdrsCopy->setValue(done);
            if (sinceEvents.elapsed() >= 50) {  // lets キャンセル through without slowing the copy
                QApplication::processEvents();
                sinceEvents.restart();
            }
            // The flag can change only while events are processed above, so a cancel takes effect
            // at the first row finished after the 50 ms have passed.
            return !cancelRequested_;
        }, summary);
    }
    dm_.CloseSubAdrs();
    // Must be cleared before RecountData, which enables btnCopy again only when no copy is
    // running.
    copying_ = false;
    // Puts the normal cursor back before any message box appears.
    wait.reset();
    pgbarAdrsCopy->setValue(0);
    RecountData();

    // A cancelled copy ends without a message, and neither it nor a failed one stores the options.
    if (outcome == CopyOutcome::Cancelled) return;
    if (outcome == CopyOutcome::Failed) {
        ShowBox(this, "コピーできませんでした  ", MB_ICONERROR);
        return;
    }
    // Reaching the limit is not a failure: the options are still saved and the summary below still
    // appears.
    if (summary.limitReached)
        ShowBox(this, "最大登録件数10万件に達しました  \r\nこれ以上登録できません  ", MB_ICONINFORMATION);
    // The result is not needed, because a failed save shows its own message and the finished copy
    // is reported all the same.
    WriteSettings();
    std::string text = "アドレス帳のコピーが完了しました  \r\n\r\n対象件数 : \t" + std::to_string(dataCount_) +
                       " 件  \r\n登録件数 : \t" + std::to_string(summary.appended) + " 件  ";
    if (summary.overwritten > 0) text += "\r\n上書き件数 : \t" + std::to_string(summary.overwritten) + " 件  ";
    if (summary.unprocessed > 0) text += "\r\n未処理件数 : \t" + std::to_string(summary.unprocessed) + " 件  ";
    text = text::Sjis(text);
    ShowMsgBoxPos(this, text, kProductTitle, MB_ICONINFORMATION);
    // closeEvent accepts this because copying_ is already false.
    close();
}

// Answers nullptr while the data module does not exist, so callers have to check the result. The
// cast gives null for a window that is not a TAddressList, and that null is passed on to
// ListWindowRowsOf.
QWidget* MakeAddressCopy(QWidget* listWindow) {
    if (!DMQuvarn215) return nullptr;
    return new TAddressCopy(ListWindowRowsOf(qobject_cast<TAddressList*>(listWindow)), *DMQuvarn215);
}

}  // namespace qv
