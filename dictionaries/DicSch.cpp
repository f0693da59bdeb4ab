/*
 * Runs the dictionary search dialog: pages for telephone number, postal code and address, plus a
 * second stack page that lists several telephone matches. A search through lookup_ fills the city
 * list, the selected city fills the town list, and the confirmed row becomes result_. A telephone
 * search first tries the address book and the directory where SetOptions enabled them. resultKind_
 * tells BuildResult which source to read, and chosen_ picks the match from the book or the
 * directory. StartSearch can confirm a result while the dialog is still hidden, which is why many
 * steps test isVisible.
 */
#include "dictionaries/DicSch.h"
#include "app/shared/AppSubForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "dictionaries/NoAddressDictionary.h"
#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "app/install/DirData.h"
#include "platform/InputMethod.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "app/shared/TelHyphen.h"
#include "platform/WaitCursor.h"
#include "dictionaries/DicLibrary.h"
#include "platform/table/Table.h"

namespace qv {

namespace {

const QColor kMaroon(0x80, 0, 0);

std::string Trim(std::string_view s) { return std::string(TrimBlanks(s)); }

std::string Sjis(const char* utf8) { return ToCp932(QString::fromUtf8(utf8)); }

const char* const kBookQuestion =
    "アドレス帳の中に該当するデータが見つかりました  \r\nこのデータを照会しますか？  \r\n\r\n"
    "照会しない場合はCDを検索します  \r\n\r\nキャンセルすると検索を中止します  ";

}  // namespace

// ----- The dialog ----------------------------------------------------------------------------------

TDicSearch::Environment TDicSearch::ProgramEnvironment() {
    Environment env;
    env.exeFolder = WithTrailingSlash(G().gExePath);
    env.dicFolder = DictionaryFolder();
    env.dataFolder = DirectoryDataRoot();
    env.kykbnFile = std::filesystem::path(WithTrailingSlash(G().gUserPath)) / "Kykbn.dat";
    // The table is looked up at each call instead of being stored, so a search sees the table that
    // is open at that moment, or null when there is none.
    env.bookTable = []() -> table::Table* { return DMQuvarn215 ? DMQuvarn215->AdrsTable.get() : nullptr; };
    return env;
}

// lookup_ is built from env_, not from the parameter, which has already been moved from; env_ must
// therefore be initialised first. PageChanged is called by hand because BuildForm connects the tab
// signal only after the tabs are added.
TDicSearch::TDicSearch(QWidget* owner, Environment env)
    : QDialog(owner), env_(std::move(env)), lookup_(env_.exeFolder, env_.dicFolder) {
    setObjectName(QStringLiteral("DicSearch"));
    setWindowTitle(QStringLiteral("検索"));
    BuildForm();
    PageChanged();
}

TDicSearch::~TDicSearch() = default;

void TDicSearch::BuildForm() {
    auto* root = new QVBoxLayout(this);
    pgctlDicSch_ = new QStackedWidget(this);
    pgctlDicSch_->setObjectName(QStringLiteral("pgctlDicSch"));
    root->addWidget(pgctlDicSch_);

    auto* tabstSearch = new QWidget;
    tabstSearch->setObjectName(QStringLiteral("tabstSearch"));
    auto* searchLayout = new QVBoxLayout(tabstSearch);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    pgctlDicType_ = new QTabWidget;
    pgctlDicType_->setObjectName(QStringLiteral("pgctlDicType"));
    pgctlDicType_->tabBar()->installEventFilter(this);
    searchLayout->addWidget(pgctlDicType_);
    pgctlDicSch_->addWidget(tabstSearch);

    // These arrays are indexed by page number, so their order must match kPageTel, kPagePos and
    // kPageAdrs. The prefixes also make the object names, such as edtTelSch or lvPosCity.
    static const std::array<const char*, 3> prefixes = {"Tel", "Pos", "Adrs"};
    static const std::array<const char*, 3> captions = {"電話番号検索", "郵便番号検索", "住所検索"};
    static const std::array<const char*, 3> prompts = {"検索する電話番号を入力してください。", "検索する郵便番号を入力してください。",
                                                       "検索する住所を入力してください。"};
    // The limits leave room for hyphens: 090-1234-5678 has 13 characters and 100-0001 has 8.
    static const std::array<int, 3> maxLengths = {13, 8, 200};
    for (int p = 0; p < 3; ++p) {
        const QString pre = QString::fromLatin1(prefixes[p]);
        auto* tab = new QWidget;
        tab->setObjectName(QStringLiteral("tabst%1Sch").arg(pre));
        tabs_[p] = tab;
        auto* v = new QVBoxLayout(tab);
        lbl_[p] = new QLabel(QString::fromUtf8(prompts[p]));
        lbl_[p]->setObjectName(QStringLiteral("lbl%1Sch").arg(pre));
        v->addWidget(lbl_[p]);
        auto* row = new QHBoxLayout;
        edt_[p] = new QLineEdit;
        edt_[p]->setObjectName(QStringLiteral("edt%1Sch").arg(pre));
        edt_[p]->setMaxLength(maxLengths[p]);
        edt_[p]->setInputMethodHints(p == kPageAdrs ? Qt::ImhNone : Qt::ImhDigitsOnly | Qt::ImhPreferNumbers);
        if (p != kPageAdrs) SetNumberInput(*edt_[p]);
        bbtn_[p] = new QPushButton(QStringLiteral("検索"));
        bbtn_[p]->setObjectName(QStringLiteral("bbtn%1Sch").arg(pre));
        bbtn_[p]->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        // In a QDialog an auto-default button would react to Enter by itself; here eventFilter
        // decides what Enter does in each control.
        bbtn_[p]->setAutoDefault(false);
        row->addWidget(edt_[p], 1);
        row->addWidget(bbtn_[p]);
        v->addLayout(row);
        if (p == kPageTel) {
            chkSaveTel_ = new QCheckBox(QStringLiteral("検索した番号の市外局番を保存する"));
            chkSaveTel_->setObjectName(QStringLiteral("chkSaveTel"));
            v->addWidget(chkSaveTel_);
            connect(chkSaveTel_, &QCheckBox::toggled, this, [this](bool on) {
                ShowCaptionChecked(*chkSaveTel_, on);
                if (isVisible()) edt_[kPageTel]->setFocus();
            });
        } else {
            auto* views = new QHBoxLayout;
            rbTown_[p] = new QRadioButton(QStringLiteral("町大字一覧"));
            rbTown_[p]->setObjectName(QStringLiteral("rb%1ViewTown").arg(pre));
            rbOhguchi_[p] = new QRadioButton(QStringLiteral("大口事業所等名一覧"));
            rbOhguchi_[p]->setObjectName(QStringLiteral("rb%1ViewOhguchi").arg(pre));
            // Checked before the toggle is connected, so SetOfficeView does not run while the town
            // list of this page does not exist yet.
            rbTown_[p]->setChecked(true);
            views->addWidget(rbTown_[p]);
            views->addWidget(rbOhguchi_[p]);
            views->addStretch();
            v->addLayout(views);
            rbTown_[p]->installEventFilter(this);
            rbOhguchi_[p]->installEventFilter(this);
            // The two buttons exclude each other, so listening to this one alone reports a change
            // in either direction exactly once.
            connect(rbOhguchi_[p], &QRadioButton::toggled, this, [this, p](bool on) { SetOfficeView(p, on); });
        }
        auto* lists = new QHBoxLayout;
        lvCity_[p] = new QListWidget;
        lvCity_[p]->setObjectName(QStringLiteral("lv%1City").arg(pre));
        lvCity_[p]->setAccessibleName(QString::fromUtf8("市区町村"));
        lvCity_[p]->setMinimumWidth(150);
        auto* right = new QVBoxLayout;
        cbxKana_[p] = new QComboBox;
        cbxKana_[p]->setObjectName(QStringLiteral("cbx%1ViewKana").arg(pre));
        cbxKana_[p]->setAccessibleName(QString::fromUtf8("読みの行"));
        for (const char* n : KanaRowFilterNames()) cbxKana_[p]->addItem(QString::fromUtf8(n));
        cbxKana_[p]->setMaxVisibleItems(11);
        cbxKana_[p]->installEventFilter(this);
        lvTown_[p] = new QTreeWidget;
        lvTown_[p]->setObjectName(QStringLiteral("lv%1Town").arg(pre));
        lvTown_[p]->setAccessibleName(QString::fromUtf8("住所の一覧"));
        lvTown_[p]->setRootIsDecorated(false);
        lvTown_[p]->setHeaderLabels({QStringLiteral("〒"), QString(), QStringLiteral("住所")});
        lvTown_[p]->setColumnWidth(0, 76);
        lvTown_[p]->setColumnWidth(1, 28);
        lvTown_[p]->setColumnWidth(2, 360);
        lvTown_[p]->header()->setSectionsClickable(false);
        lvTown_[p]->setMinimumWidth(480);
        right->addWidget(cbxKana_[p], 0, Qt::AlignLeft);
        right->addWidget(lvTown_[p], 1);
        lists->addWidget(lvCity_[p]);
        lists->addLayout(right, 1);
        v->addLayout(lists, 1);
        for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(lvCity_[p]), static_cast<QAbstractItemView*>(lvTown_[p])}) {
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->setSelectionMode(QAbstractItemView::SingleSelection);
            view->installEventFilter(this);
        }
        edt_[p]->installEventFilter(this);
        pgctlDicType_->addTab(tab, QString::fromUtf8(captions[p]));

        connect(bbtn_[p], &QPushButton::clicked, this, [this, p] {
            if (p == kPageTel) TelSearch();
            else if (p == kPagePos) PosSearchClick();
            else AdrsSearchClick();
        });
        // Moving through the cities with the keys or the mouse refills the towns at once;
        // CitySelected drops the signals that bring no new city.
        connect(lvCity_[p], &QListWidget::currentRowChanged, this, [this, p](int) { CitySelected(p); });
        // The activated signal comes only from a choice by the user, so setting the index in
        // SetKanaFilter does not call back.
        connect(cbxKana_[p], qOverload<int>(&QComboBox::activated), this, [this, p](int i) { SetKanaFilter(p, i); });
        connect(lvTown_[p], &QTreeWidget::itemDoubleClicked, this, [this] { ConfirmOrList(); });
    }
    // Connected after the loop, because addTab already changes the current page while the other
    // controls are still being made.
    connect(pgctlDicType_, &QTabWidget::currentChanged, this, [this] { PageChanged(); });

    // The list of several matches.
    auto* tabstTelList = new QWidget;
    tabstTelList->setObjectName(QStringLiteral("tabstTelList"));
    auto* lv = new QVBoxLayout(tabstTelList);
    lblTelList1_ = new QLabel;
    lblTelList1_->setObjectName(QStringLiteral("lblTelList1"));
    auto* keys = new QHBoxLayout;
    pnlSchTel_ = new QLabel;
    pnlSchTel_->setObjectName(QStringLiteral("pnlSchTel"));
    pnlSchKey_ = new QLabel;
    pnlSchKey_->setObjectName(QStringLiteral("pnlSchKey"));
    for (QLabel* l : {pnlSchTel_, pnlSchKey_}) l->setFrameShape(QFrame::Panel);
    keys->addWidget(pnlSchTel_);
    keys->addWidget(pnlSchKey_);
    keys->addStretch();
    lvTelList_ = new QTreeWidget;
    lvTelList_->setObjectName(QStringLiteral("lvTelList"));
    lvTelList_->setAccessibleName(QString::fromUtf8("検索結果"));
    lvTelList_->setRootIsDecorated(false);
    lvTelList_->setHeaderLabels({QStringLiteral("種類"), QStringLiteral("名称"), QString()});
    lvTelList_->setColumnWidth(0, 88);
    lvTelList_->setColumnWidth(1, 300);
    lvTelList_->setColumnWidth(2, 108);
    lvTelList_->header()->setSectionsClickable(false);
    lvTelList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTelList_->installEventFilter(this);
    lv->addWidget(lblTelList1_);
    lv->addLayout(keys);
    lv->addWidget(lvTelList_, 1);
    pgctlDicSch_->addWidget(tabstTelList);
    connect(lvTelList_, &QTreeWidget::itemDoubleClicked, this, [this] { ConfirmOrList(); });

    auto* buttons = new QHBoxLayout;
    btnPrior_ = new QPushButton(QStringLiteral("戻る"));
    btnPrior_->setObjectName(QStringLiteral("btnPrior"));
    btnDecision_ = new QPushButton(QStringLiteral("決定"));
    btnDecision_->setObjectName(QStringLiteral("btnDecision"));
    btnCancel_ = new QPushButton(QStringLiteral("キャンセル"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnPrior_, btnDecision_, btnCancel_}) b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnPrior_);
    buttons->addWidget(btnDecision_);
    buttons->addWidget(btnCancel_);
    root->addLayout(buttons);
    btnPrior_->hide();
    connect(btnPrior_, &QPushButton::clicked, this, [this] { PriorClick(); });
    connect(btnDecision_, &QPushButton::clicked, this, [this] {
        // On the match list the highlighted row is the choice; on the search pages BuildResult
        // reads the town list itself and chosen_ is not needed.
        if (pgctlDicSch_->currentIndex() == 1) chosen_ = lvTelList_->indexOfTopLevelItem(lvTelList_->currentItem());
        DecisionClick();
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Starts at 1 because the telephone page has no radio buttons.
    for (int p = 1; p < 3; ++p) ShowCaptionChecked(*rbTown_[p], rbTown_[p]->isChecked());
    resize(720, 460);
}

// A search started by StartSearch can raise a box before the dialog is shown; a hidden dialog
// cannot serve as its owner, so ownerHandle_ takes its place.
QWidget* TDicSearch::BoxOwner() { return isVisible() ? this : ownerHandle_; }

void TDicSearch::Label(int page, const QString& text, bool error) {
    QPalette pal = lbl_[page]->palette();
    // The normal colour is set explicitly as well, otherwise a prompt shown after a failure would
    // stay maroon.
    pal.setColor(QPalette::WindowText, error ? kMaroon : palette().color(QPalette::WindowText));
    lbl_[page]->setPalette(pal);
    lbl_[page]->setText(text);
}

void TDicSearch::ShowLibraryError(const std::exception& error) {
    // Dictionaries that are not installed are no fault to report with the library's code: the
    // search windows' words, once.
    if (IsNoDictionaryError(error)) {
        if (!noDictionaryTold_) {
            noDictionaryTold_ = true;
            TellNoAddressDictionary(BoxOwner());
        }
        return;
    }
    ShowMsgBoxPos(BoxOwner(), error.what(), kProductTitle, MB_OK | MB_ICONERROR, BoxOwner() ? kMsgBoxCenter : kMsgBoxSystem);
}

// The low four bits of pages select the sources: 1 and 2 both show the telephone page, and 1 also
// enables the directory; 4 shows the postal page and 8 the address page. So 13 shows all three
// pages with the directory, and 2 shows the telephone page alone without it.
void TDicSearch::SetOptions(int pages, int lookInAddressBook, bool showSaveTel) {
    pageVisible_ = {(pages & 3) != 0, (pages & 4) != 0, (pages & 8) != 0};
    for (int p = 0; p < 3; ++p) pgctlDicType_->setTabVisible(p, pageVisible_[p]);
    lookInDirectory_ = (pages & 1) != 0;
    lookInAddressBook_ = lookInAddressBook;
    chkSaveTel_->setVisible(showSaveTel);
    showSaveTel_ = showSaveTel;
}

void TDicSearch::SetPage(int page) {
    // With the signal blocked, PageChanged runs exactly once through the call below, also when the
    // page is already current and Qt would send no signal.
    const QSignalBlocker block(pgctlDicType_);
    pgctlDicType_->setCurrentIndex(page);
    PageChanged();
}

void TDicSearch::PageChanged() {
    static const std::array<int, 3> contexts = {34, 36, 37};
    const int p = std::max(0, pgctlDicType_->currentIndex());
    // The page numbers double as result kinds, so changing the page also discards an earlier book
    // or directory kind.
    resultKind_ = p;
    helpContext_ = contexts[p];
    setProperty("helpContext", helpContext_);
}

// Puts the text into the page for kind and searches at once. The answer is 1 when the search
// already confirmed a result, so the dialog need not be shown; otherwise it is the code of
// TelSearch on the telephone page and 0 on the others.
int TDicSearch::StartSearch(int kind, const std::string& text) {
    std::string t = text;
    if (kind == 0 || kind == 1) {
        // Digits and hyphens are kept only if there is at least one digit: "03-1234 (x)" becomes
        // "03-1234", while "---" becomes empty and starts no search.
        t = ExtractNumChars(text, kNumDigits).empty() ? std::string() : ExtractNumChars(text, kNumDigits | kNumHyphen);
    }
    const int page = std::clamp(kind, 0, 2);
    edt_[page]->setText(FromCp932(t));
    SetPage(page);
    int r = 0;
    if (!t.empty()) {
        if (page == kPageTel) r = TelSearch();
        else if (page == kPagePos) PosSearchClick();
        else AdrsSearchClick();
    } else if (showSaveTel_) {
        // With nothing to search for, the number field is offered the stored area code instead.
        LoadAreaCode();
    }
    if (confirmed_) return 1;
    return page == kPageTel ? r : 0;
}

void TDicSearch::ClearLists(int page) {
    lvCity_[page]->clear();
    lvTown_[page]->clear();
}

void TDicSearch::PosSearchClick() {
    const std::string text = Trim(ToCp932(edt_[kPagePos]->text()));
    // Refused input only changes the prompt and the focus; the lists of the previous search stay.
    const TInputCheck check = CheckNumberInput(text, "検索する郵便番号を入力してください。");
    if (!check.ok) {
        Label(kPagePos, QString::fromUtf8(check.message.c_str()), check.error);
        edt_[kPagePos]->setFocus();
        return;
    }
    // The key is reduced to digits, so 100-0001 and 1000001 search for the same thing.
    PageSearch(kPagePos, ExtractNumChars(text, kNumDigits));
}

void TDicSearch::AdrsSearchClick() {
    const std::string text = Trim(ToCp932(edt_[kPageAdrs]->text()));
    if (text.empty()) {
        Label(kPageAdrs, QStringLiteral("検索する住所を入力してください。"), false);
        edt_[kPageAdrs]->setFocus();
        return;
    }
    PageSearch(kPageAdrs, text);
}

// Common search of the three pages, answering 0 when the lists were filled. A library exception is
// reported here and becomes 9, so callers see only codes; after a failure both lists are emptied,
// so no row of an older search can be confirmed.
int TDicSearch::PageSearch(int page, const std::string& key) {
    WaitCursor wait;
    int r = 9;
    try {
        std::string formatted;
        r = lookup_.Search(page, key, formatted);
        // The number pages show the number as the lookup formatted it; an address stays as the
        // user typed it.
        if (r == 0 && page != kPageAdrs) edt_[page]->setText(FromCp932(formatted));
    } catch (const std::exception& e) {
        ShowLibraryError(e);
        ClearLists(page);
        return 9;
    }
    if (const char* failure = SearchFailureText(page, r)) Label(page, QString::fromUtf8(failure), true);
    if (r != 0) {
        ClearLists(page);
        return r;
    }
    // Without this reset CitySelected would take row 0 of the new list for the row handled last
    // time and leave the towns empty.
    lastCity_[page] = -1;
    FillCities(page);
    return 0;
}

void TDicSearch::FillCities(int page) {
    QListWidget* list = lvCity_[page];
    // Clearing the list and setting the row would each signal a change; blocked here, the towns
    // are fetched once by the call at the end.
    const QSignalBlocker block(list);
    list->clear();
    lvTown_[page]->clear();
    for (const std::string& city : lookup_.Cities(page)) list->addItem(FromCp932(city));
    if (list->count() > 0) {
        list->setCurrentRow(0);
        if (isVisible()) list->setFocus();
    }
    CitySelected(page);
}

void TDicSearch::CitySelected(int page) {
    const int row = lvCity_[page]->currentRow();
    // Row -1 arrives when ClearLists empties the list. The second test avoids asking the library
    // again for the city already shown.
    if (row < 0 || row == lastCity_[page]) return;
    lastCity_[page] = row;
    FillTowns(page);
}

// Rebuilds the town list from the current city, the view and the kana filter. It fetches the rows
// again each time, so a changed filter or view needs no other handling than a call to this method.
void TDicSearch::FillTowns(int page) {
    QTreeWidget* towns = lvTown_[page];
    towns->clear();
    const int city = lvCity_[page]->currentRow();
    if (city < 0) return;
    // The page is tested first because the telephone page has no office button to ask.
    const bool offices = page != kPageTel && rbOhguchi_[page]->isChecked();
    std::vector<TDicTownRow> rows;
    try {
        rows = lookup_.Towns(page, city, offices);
    } catch (const std::exception& e) {
        ShowLibraryError(e);
        return;
    }
    for (const TListedTown& t : ListedTowns(rows, kanaFilter_[page])) {
        auto* item = new QTreeWidgetItem(towns);
        item->setText(0, FromCp932(t.Postal));
        item->setText(1, FromCp932(t.Label));
        item->setText(2, FromCp932(t.Name));
        if (offices) item->setText(3, FromCp932(t.Office));
        // The filter can leave out rows, so the position in the list does not identify a town. The
        // row number travels with the item, and BuildResult hands it back to lookup_.
        item->setData(0, Qt::UserRole, t.Row);
    }
    // Also reached when the city has towns but none passes the kana filter.
    if (towns->topLevelItemCount() == 0) {
        Label(page, QStringLiteral("該当する住所は見つかりませんでした。"), true);
        return;
    }
    Label(page, QString::fromStdString(TownListPrompt(page, lookInDirectory_, directoryMasked_)), false);
    // A current item from the start lets the user confirm without first picking a row.
    towns->setCurrentItem(towns->topLevelItem(0));
}

void TDicSearch::SetKanaFilter(int page, int entry) {
    kanaFilter_[page] = entry;
    // A call that does not come from the combo box still has to move it; the test skips the case
    // where the user has just chosen the entry.
    if (cbxKana_[page]->currentIndex() != entry) cbxKana_[page]->setCurrentIndex(entry);
    if (lvCity_[page]->currentRow() >= 0) FillTowns(page);
}

// Works in two passes when called from code: the first only checks the right button, and the
// toggle signal then calls again with the button state matching, which does the rest. A click by
// the user goes straight to the second pass.
void TDicSearch::SetOfficeView(int page, bool offices) {
    if (page == kPageTel) return;
    if (rbOhguchi_[page]->isChecked() != offices) {
        (offices ? rbOhguchi_ : rbTown_)[page]->setChecked(true);  // the toggle comes back here
        return;
    }
    for (QRadioButton* b : {rbTown_[page], rbOhguchi_[page]}) ShowCaptionChecked(*b, b->isChecked());
    QTreeWidget* t = lvTown_[page];
    if (offices) {
        t->setColumnCount(4);
        t->setHeaderLabels({QStringLiteral("〒"), QString(), QStringLiteral("住所"), QStringLiteral("大口事業所等名")});
        // The two columns of 190 share the 380 that the address column has in the town view.
        t->setColumnWidth(2, 190);
        t->setColumnWidth(3, 190);
    } else {
        t->setColumnCount(3);
        t->setColumnWidth(2, 380);
    }
    // Before a search there is no current city, and only the columns change.
    if (lvCity_[page]->currentRow() >= 0) FillTowns(page);
}

// Fills result_ from the source named by resultKind_. False means there is nothing to confirm or
// the lookup failed, and DecisionClick then leaves the dialog as it is.
bool TDicSearch::BuildResult() {
    result_ = TDicSchResult{};
    // A book match leaves result_ empty: the caller gets the record number from GetSelectedRecNo.
    if (resultKind_ == kKindBook) return true;
    if (resultKind_ == kKindDirectory) {
        if (chosen_ < 0 || chosen_ >= matchCount_) return false;
        result_ = ResultFromDirectory(dirResults_[chosen_]);
        return true;
    }
    const int page = resultKind_;
    if (lvCity_[page]->count() == 0 || lvTown_[page]->topLevelItemCount() == 0) return false;
    QTreeWidgetItem* item = lvTown_[page]->currentItem();
    // With no current row, -1 is passed on as the town.
    const int town = item ? item->data(0, Qt::UserRole).toInt() : -1;
    try {
        result_ = lookup_.Address(page, town);
    } catch (const std::exception& e) {
        ShowLibraryError(e);
        return false;
    }
    return true;
}

void TDicSearch::DecisionClick() {
    if (!BuildResult()) return;
    confirmed_ = true;
    // A hidden dialog has nothing to close, so the accepted state is only recorded; StartSearch
    // reports it through confirmed_.
    setResult(QDialog::Accepted);
    if (isVisible()) accept();
}

int TDicSearch::GetSelectedRecNo() const {
    if (!bookLookupRan_ || chosen_ < 0 || chosen_ >= static_cast<int>(bookRecNos_.size())) return -1;
    return bookRecNos_[chosen_];
}

// ----- The telephone page --------------------------------------------------------------------------

int TDicSearch::TelSearch() {
    const std::string text = Trim(ToCp932(edt_[kPageTel]->text()));
    const TInputCheck check = CheckNumberInput(text, "検索する電話番号を入力してください。");
    if (!check.ok) {
        Label(kPageTel, QString::fromUtf8(check.message.c_str()), check.error);
        edt_[kPageTel]->setFocus();
        return 9;
    }
    matchLabel_.clear();
    // 8 stands for no match, so a disabled address book takes the same path as one without a hit.
    int r = lookInAddressBook_ != 0 ? BookLookup() : 8;
    if (r == 9) return 9;
    if (r == 0) {
        resultKind_ = kKindBook;
        ConfirmOrList();
    } else {
        if (lookInDirectory_) {
            r = DirectoryLookup();
            // Code 2 from the directory is remembered because FillTowns chooses the prompt by it;
            // the area code search follows as for other failures.
            directoryMasked_ = r == 2;
        }
        if (r == 0) {
            resultKind_ = kKindDirectory;
            ConfirmOrList();
        } else {
            r = AreaCodeSearch();
            if (r == 0 && isVisible()) lvCity_[kPageTel]->setFocus();
        }
    }
    // Clears towns left from an earlier search, which would otherwise stand beside a number they
    // do not belong to.
    if (r != 0) ClearLists(kPageTel);
    if (r == 0 && showSaveTel_) StoreAreaCode();
    return 0;
}

// Answers 0 when the user wants the matches found, 8 to go on with the next source and 9 to stop
// the search.
int TDicSearch::BookLookup() {
    bookMatches_.clear();
    bookRecNos_.clear();
    bookLookupRan_ = true;
    table::Table* book = env_.bookTable ? env_.bookTable() : nullptr;
    if (!book) return 8;
    const std::string digits = ExtractNumChars(ToCp932(edt_[kPageTel]->text()), kNumDigits);
    try {
        FindBookTelMatches(*book, digits, bookMatches_, bookRecNos_, matchLabel_);
    } catch (const std::exception&) {
        // A book that cannot be read holds no match; the directory is asked next.
        bookMatches_.clear();
        bookRecNos_.clear();
        matchLabel_.clear();
    }
    if (bookMatches_.empty()) return 8;
    // Yes takes the matches, No goes on to the dictionaries, and Cancel or closing the box ends
    // the whole search.
    const int answer = ShowMsgBoxPos(BoxOwner(), Sjis(kBookQuestion), kProductTitle, MB_YESNOCANCEL | MB_ICONQUESTION,
                                     BoxOwner() ? kMsgBoxCenter : kMsgBoxSystem);
    if (answer == IDNO) return 8;
    if (answer != IDYES) return 9;
    if (isVisible()) ForceForegroundWindow(this);
    matchCount_ = static_cast<int>(bookMatches_.size());
    return 0;
}

int TDicSearch::DirectoryLookup() {
    const std::string digits = ExtractNumChars(ToCp932(edt_[kPageTel]->text()), kNumDigits);
    // Fewer than two digits are not searched; the nonzero code sends TelSearch on to the area
    // codes.
    if (digits.size() < 2) return 1;
    WaitCursor wait;
    int count = 0;
    const int r = SearchDirectoryTel({env_.exeFolder, env_.dataFolder, env_.dicFolder}, digits, dirResults_, count);
    if (r != 0) return r;
    matchCount_ = count;
    Label(kPageTel, QStringLiteral("検索する電話番号を入力してください。"), false);
    // The number of the first match replaces the typed one, and StoreAreaCode later reads it from
    // this field.
    edt_[kPageTel]->setText(FromCp932(TrimmedField(dirResults_[0].Tel)));
    return 0;
}

int TDicSearch::AreaCodeSearch() {
    return PageSearch(kPageTel, ExtractNumChars(ToCp932(edt_[kPageTel]->text()), kNumDigits));
}

// Common end of a double click, Enter and a telephone search. On the match list it confirms the
// highlighted row; a dictionary result or a single match is confirmed directly; several matches
// open the list so that the user can choose.
void TDicSearch::ConfirmOrList() {
    if (pgctlDicSch_->currentIndex() == 1) {
        chosen_ = lvTelList_->indexOfTopLevelItem(lvTelList_->currentItem());
        DecisionClick();
        return;
    }
    if (resultKind_ != kKindBook && resultKind_ != kKindDirectory) {
        DecisionClick();
        return;
    }
    if (matchCount_ == 1) {
        chosen_ = 0;
        DecisionClick();
        return;
    }
    // Only the property changes, not helpContext_; going back runs PageChanged, which sets the
    // value of the search page again.
    setProperty("helpContext", listHelpContext_);
    pgctlDicSch_->setCurrentIndex(1);
    pnlSchTel_->setText(edt_[kPageTel]->text());
    pnlSchKey_->setText(FromCp932(matchLabel_));
    pnlSchKey_->setVisible(!matchLabel_.empty());
    btnPrior_->show();
    lblTelList1_->setText(resultKind_ == kKindBook ? QStringLiteral("アドレス帳に複数のデータが見つかりました。")
                                                   : QStringLiteral("電話帳データに複数のデータが見つかりました。"));
    ListDirectMatches();
}

// Row i shows match i, and the row index later becomes chosen_, so the rows must stay in the order
// of dirResults_ and bookMatches_.
void TDicSearch::ListDirectMatches() {
    lvTelList_->clear();
    for (int i = 0; i < matchCount_; ++i) {
        auto* item = new QTreeWidgetItem(lvTelList_);
        if (resultKind_ == kKindDirectory) {
            item->setText(0, QStringLiteral("会社"));
            item->setText(1, FromCp932(TrimmedField(dirResults_[i].Name)));
        } else {
            const TAdrsSchInfo& m = bookMatches_[i];
            // The form of Name depends on PrivCorp: for a person it is decoded from wide hex, for
            // a company it is CP932 text and the person's name goes into the third column.
            item->setText(0, m.PrivCorp ? QStringLiteral("個人") : QStringLiteral("会社"));
            if (m.PrivCorp) {
                item->setText(1, QString::fromStdU16String(DecodeWideHex(m.Name)));
            } else {
                item->setText(1, FromCp932(m.Name));
                item->setText(2, QString::fromStdU16String(DecodeWideHex(m.Person)));
            }
        }
    }
    chosen_ = 0;
    if (lvTelList_->topLevelItemCount() > 0) {
        lvTelList_->setCurrentItem(lvTelList_->topLevelItem(0));
        if (isVisible()) lvTelList_->setFocus();
    }
}

void TDicSearch::PriorClick() {
    pgctlDicSch_->setCurrentIndex(0);
    // Puts resultKind_ back to the page; otherwise the next decision would still take a book or
    // directory match.
    PageChanged();
    QLineEdit* e = edt_[pgctlDicType_->currentIndex()];
    e->setFocus();
    e->end(false);
    btnPrior_->hide();
}

void TDicSearch::StoreAreaCode() {
    const bool checked = chkSaveTel_->isChecked();
    std::string tel = Trim(ToCp932(edt_[kPageTel]->text()));
    // GetTelHyphen is called only when the box is checked, and its success is passed on to
    // AreaCodeToStore.
    const bool ok = checked && GetTelHyphen(tel, env_.dicFolder) == 0;
    // Saved with the box unchecked too, so that LoadAreaCode finds the cleared state next time.
    SaveKykbnSetting(env_.kykbnFile, {checked, AreaCodeToStore(checked, tel, ok)});
}

void TDicSearch::LoadAreaCode() {
    const TKykbnSetting s = LoadKykbnSetting(env_.kykbnFile);
    chkSaveTel_->setChecked(s.Save);
    // The stored number is used only if saving was switched on; otherwise the field keeps its
    // text.
    if (s.Save) {
        edt_[kPageTel]->setText(FromCp932(s.Tel));
        edt_[kPageTel]->end(false);
    }
}

// ----- Showing, keys and the wheel -----------------------------------------------------------------

void TDicSearch::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (pgctlDicSch_->currentIndex() == 1) {
        lvTelList_->setFocus();
        return;
    }
    const int p = std::max(0, pgctlDicType_->currentIndex());
    if (lvCity_[p]->count() > 0) {
        lvCity_[p]->setFocus();
    } else {
        edt_[p]->setFocus();
        edt_[p]->end(false);
    }
}

// Handles the wheel on the tab bar and Enter in the controls. Enter moves the user through the
// search: input field, city list, town list, confirmation. Returning true keeps the key from
// reaching the dialog's own handling.
bool TDicSearch::eventFilter(QObject* o, QEvent* e) {
    if (o == pgctlDicType_->tabBar() && e->type() == QEvent::Wheel) {
        const auto* w = static_cast<QWheelEvent*>(e);
        const int step = w->angleDelta().y() < 0 ? 1 : -1;
        int p = pgctlDicType_->currentIndex();
        for (int i = 0; i < 3; ++i) {
            // Adding 3 keeps the index from going negative: from page 0 a step of -1 gives 2, and
            // from page 2 a step of 1 gives 0. Hidden pages are passed over, and if no other page
            // is visible the third step comes back to the start.
            p = (p + step + 3) % 3;
            if (pageVisible_[p]) break;
        }
        SetPage(p);
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(o, e);
        for (int p = 0; p < 3; ++p) {
            if (o == edt_[p]) {
                // Goes through the button, so Enter and a click run the same search.
                bbtn_[p]->click();
                return true;
            }
            if (o == lvCity_[p]) {
                lvTown_[p]->setFocus();
                return true;
            }
            if (o == lvTown_[p]) {
                ConfirmOrList();
                return true;
            }
            if (o == rbTown_[p] || o == rbOhguchi_[p]) {
                cbxKana_[p]->setFocus();
                return true;
            }
            if (o == cbxKana_[p]) {
                focusNextChild();
                return true;
            }
        }
        if (o == lvTelList_) {
            // In the match list Enter does not confirm yet but moves on to the decision button.
            btnDecision_->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace qv
