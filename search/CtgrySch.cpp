/*
 * Lets the user pick a business category in two linked lists and turns the pick into a search job
 * for the shared directory search form. The category file is parsed into a table that fills the
 * main list, the chosen main category fills the sub list, and the row chosen there gives the
 * category number of the job. mainCode_ and subCode_ carry a choice across refills, so they have
 * to be set before the lists are filled. Loading saved conditions runs the same path backwards,
 * from the two codes to the list rows.
 */
#include "search/CtgrySch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/listwindow/AdrsList.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/install/DirData.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "search/SchCtgryThred.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/FormNames.h"

namespace qv {
using text::Sjis;

namespace {

using ::qv::forms::U;

DirectorySearchTraits CategoryTraits() {
    DirectorySearchTraits t;
    t.section = TCategorySearch::kSection;
    t.errorText = "カテゴリ検索エラー  \r\nRC = ";
    t.sourceMode = IEntryEditor::kSourceCategorySearch;
    t.otherKind = FormKind::NameAdrsSearch;
    t.exportItemHelpContext = TCategorySearch::kExportItemHelpContext;
    t.dataPathIsCategory = true;
    t.defaultHeight = 727;
    t.defaultTopHeight = 357;
    return t;
}

}  // namespace

// The order matters: the controls must exist before the category file fills them, and the table
// must be in place before saved conditions are applied, since LoadOwnConditions can only select
// among categories already loaded.
TCategorySearch::TCategorySearch(TAddressList* list, std::unique_ptr<IKanaAreaDictionary> areaDic,
                                 std::filesystem::path conditionFile)
    : TDirectorySearchForm(list, std::move(areaDic), CategoryTraits()) {
    setObjectName("CategorySearch");
    setWindowTitle(U("カテゴリ検索"));
    setProperty("helpContext", kHelpContext);
    BuildControls();
    FinishConstruction();
    ReadCategoryFile();
    InitConditions(conditionFile.empty() ? ConditionFilePath(ShcLayout::Category) : std::move(conditionFile),
                   ShcLayout::Category);
}

void TCategorySearch::BuildControls() {
    // The limit counts CP932 bytes, not characters, so the text is converted before the cut and
    // written back only when the cut changed it.
    connect(nmedtName, &QLineEdit::editingFinished, this, [this] {
        const std::string cut = CutCategoryName(ToCp932(nmedtName->text()));
        if (FromCp932(cut) != nmedtName->text()) nmedtName->setText(FromCp932(cut));
    });
    lbxMain = new QListWidget(this);
    lbxMain->setObjectName("lbxMain");
    lbxSub = new QListWidget(this);
    lbxSub->setObjectName("lbxSub");
    lbxMain->setAccessibleName(U("業種の大分類"));
    lbxSub->setAccessibleName(U("業種の小分類"));
    connect(lbxMain, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that no row is current, as can happen while the list is emptied.
        if (row < 0 || row >= static_cast<int>(categories_.Mains().size())) return;
        const int code = categories_.Mains()[row].code;
        // FillMainList sets mainCode_ before it moves the current row, so this handler then sees
        // an unchanged code and leaves a filled sub list alone.
        if (code == mainCode_ && lbxSub->count() > 0) return;
        if (code != mainCode_) subCode_ = 0;  // a saved sub-category stays chosen when its list fills
        mainCode_ = code;
        FillSubList();
    });

    auto* top = new QGridLayout;
    int r = 0;
    top->addWidget(new QLabel(U("名称"), this), r, 0);
    top->addWidget(NameHolder(), r, 1, 1, 3);
    top->addWidget(new QLabel(U("取得件数"), this), r, 4);
    top->addWidget(cbxGetCount, r, 5);
    ++r;
    top->addWidget(lbxMain, r, 0, 4, 2);
    top->addWidget(lbxSub, r, 2, 4, 2);
    top->addWidget(cbxArea, r, 4, 1, 2);
    ++r;
    top->addWidget(lbxTdfkn, r, 4, 3, 1);
    top->addWidget(lbxCity, r, 5, 3, 1);
    top->addWidget(lbxOhaza, r, 6, 3, 1);
    // The category lists span grid rows 1 to 4, beside the area box in row 1 and the area lists in
    // rows 2 to 4, so the condition rows start at row 5.
    r += 3;
    top->addLayout(ConditionRows(), r, 0, 1, 7);
    AssembleWindow(top);
}

void TCategorySearch::ReadCategoryFile() {
    const QString path = QString::fromStdString(DicFolder()) + "dbctgry.dat";
    QFile f(path);
    CategoryTable table;
    // A file that cannot be opened leaves the table empty, which ends in the same message as a
    // file without one valid line.
    if (f.open(QIODevice::ReadOnly)) table = ParseCategoryLines(f.readAll().toStdString());
    SetCategoryTable(std::move(table));
    if (categories_.Empty())
        ShowMsgBoxPos(this, Sjis("業種カテゴリファイルが読み込めません  \r\n") + ToCp932(path) + "  ", "",
                      MB_OK | MB_ICONHAND);
}

void TCategorySearch::SetCategoryTable(CategoryTable table) {
    categories_ = std::move(table);
    FillMainList();
    // Without categories no job can have a request, so counting and searching are both switched
    // off.
    const bool any = !categories_.Empty();
    bbtnCount->setEnabled(any);
    bbtnSearch->setEnabled(any);
}

void TCategorySearch::FillMainList() {
    lbxMain->clear();
    // Starts at the first row, or at -1 for an empty table; the loop moves it to the row of
    // mainCode_ when the table has that code.
    int select = categories_.Mains().empty() ? -1 : 0;
    for (std::size_t i = 0; i < categories_.Mains().size(); ++i) {
        lbxMain->addItem(FromCp932(categories_.Mains()[i].name));
        if (categories_.Mains()[i].code == mainCode_ && select == 0) select = static_cast<int>(i);
    }
    if (select >= 0) {
        // Stored before setCurrentRow, because the row handler clears subCode_ when it sees a
        // different main code.
        mainCode_ = categories_.Mains()[select].code;
        lbxMain->setCurrentRow(select);
    }
    FillSubList();
}

void TCategorySearch::FillSubList() {
    lbxSub->clear();
    const auto& subs = categories_.Subs(mainCode_);
    for (const CategoryItem& s : subs) lbxSub->addItem(FromCp932(s.name));
    if (subs.empty()) return;
    int select = 0;
    // subCode_ is 0 unless saved conditions set it, and then the first row is taken. With main 3
    // and sub 12 the loop looks for 3012, and a code that is not in the list also falls back to
    // the first row.
    for (std::size_t i = 0; subCode_ > 0 && i < subs.size(); ++i)
        if (subs[i].code == mainCode_ * 1000 + subCode_) select = static_cast<int>(i);
    lbxSub->setCurrentRow(select);
}

CategoryConditions TCategorySearch::Conditions() const {
    CategoryConditions c = CommonConditions();
    const auto& subs = categories_.Subs(mainCode_);
    const int row = lbxSub->currentRow();
    // The sub list is filled in the order of subs, so its row is the index. The row is read rather
    // than subCode_, which does not follow clicks in the sub list; 0 stands for no choice and
    // leads to a job without requests.
    c.categoryObject = row >= 0 && row < static_cast<int>(subs.size()) ? subs[row].code : 0;
    return c;
}

// Builds the job anew from the controls and returns false when it has no request, as when no
// sub-category is chosen.
bool TCategorySearch::PrepareJob(SearchJobKind) {
    job_ = BuildCategoryJob(Conditions(), DirectoryDataRoot(), DicFolder());
    prefix_ = Area().SearchedAreaPrefix();
    return !job_.requests.empty();
}

std::unique_ptr<TSearchWorker> TCategorySearch::MakeWorker() {
    return std::make_unique<TSearchCategoryThread>(folders::ProgramFolder().string());
}

void TCategorySearch::SetOwnConditionsEnabled(bool on) {
    lbxMain->setEnabled(on);
    lbxSub->setEnabled(on);
}

std::string TCategorySearch::ToCp932Name() const { return ToCp932(nmedtName->text()); }

void TCategorySearch::AddOwnConditions(TSearchConditionEntry& e) const {
    // Splits the category number again: 3012 is saved as main 3 and sub 12, and no choice as 0 and
    // 0, which LoadOwnConditions ignores.
    const int object = Conditions().categoryObject;
    e.MainCode = object / 1000;
    e.SubCode = object % 1000;
}

void TCategorySearch::LoadOwnConditions(const TSearchConditionEntry& e) {
    // A main code outside 1 to 18 leaves the present choice untouched.
    if (e.MainCode < 1 || e.MainCode > kCategoryMainCount) return;
    mainCode_ = e.MainCode;
    subCode_ = e.SubCode;
    FillMainList();
}

QWidget* MakeCategorySearch(QWidget* listWindow) {
    // The cast gives null for a null pointer or a window of another class.
    return new TCategorySearch(dynamic_cast<TAddressList*>(listWindow));
}

}  // namespace qv
