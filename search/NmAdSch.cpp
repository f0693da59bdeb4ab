/*
 * Runs the name search window on top of TDirectorySearchForm, adding the kind of match and the
 * target and exclusion names. The name box and the radio buttons feed currentName_ and matchKind_,
 * and a change in either reloads shown_, the names listed on screen. CheckJob tests the input, and
 * PrepareJob turns the conditions and shown_ into job_, which also supplies the extra panel's
 * text. Names are held in CP932 and converted only at the Qt controls. The search-name tables must
 * stay open while the window lives, since each reload and the exclusion dialog use them.
 */
#include "search/NmAdSch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubForm.h"
#include "search/CtgryLst.h"
#include "app/books/DBInfo.h"
#include "app/install/DirData.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "search/SchThred.h"
#include "search/SearchCondBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/FormNames.h"

namespace qv {
using text::Sjis;

namespace {

using ::qv::forms::U;

DirectorySearchTraits NameTraits() {
    DirectorySearchTraits t;
    t.section = TNameAdrsSearch::kSection;
    t.errorText = "名称住所検索エラー  \r\nRC = ";
    t.sourceMode = IEntryEditor::kSourceNameSearch;
    t.otherKind = FormKind::CategorySearch;
    t.exportItemHelpContext = TNameAdrsSearch::kExportItemHelpContext;
    t.extraPanel = true;
    t.showFileExport = true;
    t.defaultHeight = 720;
    t.defaultTopHeight = 369;
    return t;
}

// The module's tables are opened before they are handed out: the table objects exist only open.
TSearchNameTables OpenModuleTables() {
    // Without the data module the result is an empty set of tables, and the destructor then has
    // nothing to close.
    if (!DMQuvarn215) return {};
    DMQuvarn215->OpenTarget();
    DMQuvarn215->OpenException();
    DMQuvarn215->OpenOriginal();
    return TSearchNameTables::Program();
}

std::filesystem::path OrDefault(std::filesystem::path file) {
    return file.empty() ? ConditionFilePath(ShcLayout::NameAddress) : file;
}

}  // namespace

TNameAdrsSearch::TNameAdrsSearch(TAddressList* list, std::unique_ptr<IKanaAreaDictionary> areaDic,
                                 std::optional<TSearchNameTables> tables, std::filesystem::path conditionFile)
    : TDirectorySearchForm(list, std::move(areaDic), NameTraits()),
      moduleTables_(!tables),
      tables_(tables ? *tables : OpenModuleTables()) {
    setObjectName("NameAdrsSearch");
    setWindowTitle(U("名称住所検索"));
    setProperty("helpContext", kHelpContext);
    BuildControls();
    FinishConstruction();
    InitConditions(OrDefault(std::move(conditionFile)), ShcLayout::NameAddress);
    // matchKind_ is still -1 if InitConditions selected no kind; the front match is then chosen,
    // so that one button is checked.
    if (matchKind_ < 0) MatchKindClicked(kMatchFront);
    RefreshTargetLists();
}

TNameAdrsSearch::~TNameAdrsSearch() {
    if (moduleTables_ && DMQuvarn215) {
        DMQuvarn215->CloseTarget();
        DMQuvarn215->CloseException();
        DMQuvarn215->CloseOriginal();
    }
}

void TNameAdrsSearch::BuildControls() {
    auto radio = [this](const char* name, const char* caption) {
        auto* b = new QRadioButton(U(caption), this);
        b->setObjectName(name);
        b->installEventFilter(this);
        return b;
    };
    rbFront = radio("rbFront", "前方一致");
    rbAmbiguous = radio("rbAmbiguous", "あいまい");
    rbRear = radio("rbRear", "後方一致");
    rbFull = radio("rbFull", "完全一致");
    auto* group = new QButtonGroup(this);
    QRadioButton* radios[4] = {rbFront, rbAmbiguous, rbRear, rbFull};
    // The button ids are the match kinds: 0 front, 1 ambiguous, 2 rear, 3 full. MatchKindClicked
    // and eventFilter index arrays of the same order, so all of them must change together.
    for (int i = 0; i < 4; ++i) group->addButton(radios[i], i);
    connect(group, &QButtonGroup::idClicked, this, &TNameAdrsSearch::MatchKindClicked);
    nmedtName->installEventFilter(this);
    // lineEdit() is null while the combo box is not editable.
    if (nmcbxName->lineEdit()) nmcbxName->lineEdit()->installEventFilter(this);
    // textChanged also fires when code sets the text, so a name taken from the list dialog updates
    // currentName_ and the two lists by this same path.
    connect(nmedtName, &QLineEdit::textChanged, this, [this] {
        currentName_ = CleanSearchName(ToCp932(nmedtName->text()));
        RefreshTargetLists();
    });
    bbtnNameList = new QPushButton(U("名称一覧"), this);
    bbtnNameList->setObjectName("bbtnNameList");
    connect(bbtnNameList, &QPushButton::clicked, this, &TNameAdrsSearch::NameListClick);
    bbtnTargetException = new QPushButton(U("対象除外選択"), this);
    bbtnTargetException->setObjectName("bbtnTargetException");
    // At the style's own width this caption runs up to the frame: half a character of room on
    // each side, as the shorter captions have.
    bbtnTargetException->setMinimumWidth(bbtnTargetException->sizeHint().width() +
                                         bbtnTargetException->fontMetrics().height());
    connect(bbtnTargetException, &QPushButton::clicked, this, &TNameAdrsSearch::TargetExceptionClick);
    auto list = [this](const char* name) {
        auto* l = new QListWidget(this);
        l->setObjectName(name);
        // The two lists only display names: they take neither focus nor selection, and editing
        // goes through TargetExceptionClick.
        l->setFocusPolicy(Qt::NoFocus);
        l->setSelectionMode(QAbstractItemView::NoSelection);
        return l;
    };
    lbxTarget = list("lbxTarget");
    lbxException = list("lbxException");

    auto* top = new QGridLayout;
    int r = 0;
    top->addWidget(new QLabel(U("名称"), this), r, 0);
    top->addWidget(NameHolder(), r, 1, 1, 2);
    top->addWidget(bbtnNameList, r, 3);
    top->addWidget(new QLabel(U("取得件数"), this), r, 4);
    top->addWidget(cbxGetCount, r, 5);
    ++r;
    auto* kinds = new QHBoxLayout;
    for (QRadioButton* b : radios) kinds->addWidget(b);
    kinds->addWidget(bbtnTargetException);
    top->addLayout(kinds, r, 0, 1, 4);
    top->addWidget(cbxArea, r, 4, 1, 2);
    ++r;
    top->addWidget(new QLabel(U("対象に追加する名称："), this), r, 0, 1, 2);
    top->addWidget(new QLabel(U("対象から除外する名称："), this), r, 2, 1, 2);
    // The area lists start in the caption row, r = 2, and span rows 2 to 4. The name lists fill
    // rows 3 and 4 beside them, and the condition rows follow at r = 5.
    top->addWidget(lbxTdfkn, r, 4, 3, 1);
    top->addWidget(lbxCity, r, 5, 3, 1);
    top->addWidget(lbxOhaza, r, 6, 3, 1);
    ++r;
    top->addWidget(lbxTarget, r, 0, 2, 2);
    top->addWidget(lbxException, r, 2, 2, 2);
    // The lists take the height the area lists beside them have to spare, not the captions' row
    // above them, which stays as high as its text.
    top->setRowStretch(r, 1);
    top->setRowStretch(r + 1, 1);
    r += 2;
    top->addLayout(ConditionRows(), r, 0, 1, 7);
    AssembleWindow(top);
}

void TNameAdrsSearch::MatchKindClicked(int kind) {
    if (kind < 0 || kind > 3) return;
    QRadioButton* radios[4] = {rbFront, rbAmbiguous, rbRear, rbFull};
    // Checked before the early return, so the button is right even when the kind is unchanged.
    // setChecked does not emit idClicked, so this does not call itself again.
    radios[kind]->setChecked(true);
    if (kind == matchKind_) return;
    for (QRadioButton* radio : radios) MarkChecked(*radio);
    matchKind_ = kind;
    RefreshTargetLists();
}

void TNameAdrsSearch::FillList(QListWidget* box, const std::vector<std::string>& names) {
    box->clear();
    for (const std::string& n : names) box->addItem(FromCp932(n));
}

void TNameAdrsSearch::RefreshTargetLists() {
    // Target and exclusion names apply only to an ambiguous match with a name that is not empty
    // after cleaning. Otherwise shown_ is emptied too, so a front match for the same name passes
    // no extra names to PrepareJob.
    const bool on = matchKind_ == kMatchAmbiguous && !currentName_.empty();
    shown_ = on ? LoadShownTargetNames(tables_.Target, tables_.Exception, tables_.Original, matchKind_, currentName_)
                : ShownTargetNames{};
    FillList(lbxTarget, shown_.targets);
    FillList(lbxException, shown_.exclusions);
    lbxTarget->setEnabled(on);
    lbxException->setEnabled(on);
    bbtnTargetException->setEnabled(on);
}

void TNameAdrsSearch::NameListClick() {
    TCategoryList dialog(this);
    CenterFormOnOwner(&dialog, this);
    if (dialog.exec() != QDialog::Accepted) return;
    nmedtName->setText(FromCp932(dialog.GetSelectedName()));
    FocusName();
}

void TNameAdrsSearch::TargetExceptionClick() {
    TTargetException dialog(this, tables_);
    CenterFormOnOwner(&dialog, this);
    // The dialog works on the same tables as this window. Its exec() result is not looked at:
    // Changed() alone decides the reload.
    dialog.SetSearchName(currentName_);
    dialog.exec();
    if (dialog.Changed()) RefreshTargetLists();
}

CategoryConditions TNameAdrsSearch::Conditions() const {
    CategoryConditions c = CommonConditions();
    c.name = CleanSearchName(c.name);
    return c;
}

bool TNameAdrsSearch::CheckJob(SearchJobKind kind) {
    NameJobCheck check;
    check.enableVicinage = G().gEnableVicinage;
    check.job = kind;
    check.telKindMask = TelKindMask();
    check.name = ToCp932(nmedtName->text());
    check.codeKind = Area().CodeKind();
    check.prefectures = Area().Prefectures().SelectedCount();
    // An empty refusal lets the job go on; any other text is shown and stops it.
    const std::string refusal = NameJobRefusal(check);
    if (!refusal.empty()) {
        ShowMsgBoxPos(this, Sjis(refusal.c_str()), "", MB_OK | MB_ICONINFORMATION);
        // The focus depends on the wording: a refusal that mentions 名称 sends the user back to the
        // name box, so rewording those messages can change where the focus goes.
        if (refusal.find("名称") != std::string::npos) FocusName();
        return false;
    }
    return true;
}

bool TNameAdrsSearch::PrepareJob(SearchJobKind) {
    // Uses the names as last loaded into shown_, without reading the tables again. std::max turns
    // an unset kind, -1, into 0. A job without requests makes the result false.
    job_ = BuildNameAdrsJob(Conditions(), std::max(matchKind_, 0), shown_.targets, shown_.exclusions,
                            DirectoryDataRoot(), DicFolder());
    prefix_ = Area().SearchedAreaPrefix();
    return !job_.requests.empty();
}

std::unique_ptr<TSearchWorker> TNameAdrsSearch::MakeWorker() {
    return std::make_unique<TSearchThread>(folders::ProgramFolder().string());
}

void TNameAdrsSearch::SetOwnConditionsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{rbFront, rbAmbiguous, rbRear, rbFull, bbtnNameList})
        w->setEnabled(on);
    // The same condition as in RefreshTargetLists; keep the two in step. Switching back on with a
    // front match enables the radio buttons but leaves the lists and their button disabled.
    const bool lists = on && matchKind_ == kMatchAmbiguous && !currentName_.empty();
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnTargetException, lbxTarget, lbxException})
        w->setEnabled(lists);
}

void TNameAdrsSearch::AddOwnConditions(TSearchConditionEntry& e) const { e.MatchKind = std::max(matchKind_, 0); }

void TNameAdrsSearch::LoadOwnConditions(const TSearchConditionEntry& e) {
    // Only 1 to 3 are taken as stored: 2 selects the rear match, while 0 or a stray 7 gives
    // kMatchFront.
    MatchKindClicked(e.MatchKind >= 1 && e.MatchKind <= 3 ? e.MatchKind : kMatchFront);
}

QString TNameAdrsSearch::ExtraPanelText() const {
    // Taken from the prepared job, not from the radio buttons, so the text keeps describing that
    // job after the user picks another kind. Empty until a job has requests.
    return job_.requests.empty() ? QString() : U(MatchKindText(job_.requests[0].MatchKind));
}

// Makes Enter step through the fields: from the name to the current match kind, and from a match
// kind to chkNormal. Returning true consumes the key, so it goes no further; other keys and
// widgets are left to the base class.
bool TNameAdrsSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QRadioButton* radios[4] = {rbFront, rbAmbiguous, rbRear, rbFull};
            if (watched == nmedtName || watched == nmcbxName->lineEdit()) {
                // The clamp covers matchKind_ = -1, which would otherwise index before the array.
                radios[std::clamp(matchKind_, 0, 3)]->setFocus();
                return true;
            }
            for (QRadioButton* b : radios)
                if (watched == b) {
                    chkNormal->setFocus();
                    return true;
                }
        }
    }
    return TDirectorySearchForm::eventFilter(watched, event);
}

QWidget* MakeNameAdrsSearch(QWidget* listWindow) {
    // The cast gives a null list if listWindow is not a TAddressList. The default arguments select
    // the data module's tables and the standard condition file.
    return new TNameAdrsSearch(dynamic_cast<TAddressList*>(listWindow));
}

}  // namespace qv
