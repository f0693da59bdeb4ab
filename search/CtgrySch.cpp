#include "CtgrySch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AdrsList.h"
#include "AppInfo.h"
#include "AppSubMsgBox.h"
#include "AppSubText.h"
#include "AreaChoiceView.h"
#include "DicSch.h"
#include "DirData.h"
#include "DtInqiry.h"
#include "EItmSel.h"
#include "IniFile.h"
#include "EntryFills.h"
#include "Folders.h"
#include "KanaAdrsDic.h"
#include "MessageBoxService.h"
#include "QtText.h"
#include "SaveDialog.h"
#include "SchCtgryThred.h"
#include "SchOutput.h"
#include "Settings.h"
#include "SjisLiteral.h"
#include "TelHyphen.h"
#include "WaitCursor.h"
#include "Zelmot17.h"

namespace qv {
using text::Sjis;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

void Message(QWidget* owner, const char* utf8, unsigned flags) { ShowMsgBoxPos(owner, Sjis(utf8), "", flags); }

// The status texts of one panel when nothing is shown.
const char* const kNoPage = " 表示ページ： ---";
const char* const kNoTotal = " 検索総件数： -----";

}  // namespace

TCategorySearch::TCategorySearch(TAddressList* list, std::unique_ptr<IKanaAreaDictionary> areaDic)
    : QWidget(nullptr, Qt::Window), list_(list), areaDic_(std::move(areaDic)) {
    setObjectName("CategorySearch");
    setWindowTitle(U("カテゴリ検索"));
    setAttribute(Qt::WA_DeleteOnClose);
    dicFolder_ = DictionaryFolder();
    if (!areaDic_) {
        dic_ = std::make_unique<TKanaAdrsSearch>(folders::ProgramFolder().string() + "/", dicFolder_);
        areaDic_ = std::make_unique<KanaAreaDictionary>(*dic_);
    }
    area_ = std::make_unique<AreaChoiceModel>(*areaDic_);
    BuildControls();
    ResetStatus();
    ReadCategoryFile();
    area_->ApplyDefaultIfEmpty();
    areaView_->Sync();
    {
        const IniFile ini(SettingsFilePath());
        outputItems_ = ReadResultOutputItems(ini, kSection);
        exportFile_ = ReadResultOutputFile(ini, kSection);
    }
    resize(960, 727);
}

TCategorySearch::~TCategorySearch() {
    worker_.reset();
    if (!exportFile_.empty()) {
        IniFile ini(SettingsFilePath());
        WriteResultOutputFile(ini, kSection, exportFile_);
        ini.UpdateFile();  // a file name that could not be kept is not worth a message at close
    }
    if (list_ && list_->Windows().DataInquiry() &&
        list_->Windows().DataInquiry()->SourceMode() == IEntryEditor::kSourceCategorySearch)
        if (auto* ed = dynamic_cast<TDataInquiry*>(list_->Windows().Get(FormKind::DataInquiry))) ed->ClearNavigation();
}

void TCategorySearch::BuildControls() {
    auto* top = new QGridLayout;
    nmedtName = new QLineEdit(this);
    nmedtName->setObjectName("nmedtName");
    connect(nmedtName, &QLineEdit::editingFinished, this, [this] {
        const std::string cut = CutCategoryName(ToCp932(nmedtName->text()));
        if (FromCp932(cut) != nmedtName->text()) nmedtName->setText(FromCp932(cut));
    });
    lbxMain = new QListWidget(this);
    lbxMain->setObjectName("lbxMain");
    lbxSub = new QListWidget(this);
    lbxSub->setObjectName("lbxSub");
    connect(lbxMain, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= static_cast<int>(categories_.Mains().size())) return;
        const int code = categories_.Mains()[row].code;
        if (code == mainCode_ && lbxSub->count() > 0) return;
        mainCode_ = code;
        subCode_ = 0;
        FillSubList();
    });
    cbxGetCount = new QComboBox(this);
    cbxGetCount->setObjectName("cbxGetCount");
    for (int n : {20, 50, 100, 200}) cbxGetCount->addItem(QString::number(n) + U(" 件"), n);
    auto kind = [this](const char* name, const char* caption, int tag) {
        auto* b = new QCheckBox(U(caption), this);
        b->setObjectName(name);
        connect(b, &QCheckBox::clicked, this, [this, b, tag] { TelKindClicked(b, tag); });
        return b;
    };
    chkNormal = kind("chkNormal", "通常", 1);
    chkFax = kind("chkFax", "FAX", 2);
    chkFaxCombi = kind("chkFaxCombi", "FAX兼用", 4);
    chkMainNumber = kind("chkMainNumber", "代表", 8);
    chkNormal->setChecked(true);
    chkNormal->setStyleSheet("color: blue");
    cbxCorpDiv = new QComboBox(this);
    cbxCorpDiv->setObjectName("cbxCorpDiv");
    for (const char* t : kCorpFormTexts) cbxCorpDiv->addItem(U(t));
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        return c;
    };
    cbxPubFromYear = combo("cbxPubFromYear");
    cbxPubFromMonth = combo("cbxPubFromMonth");
    cbxPubToYear = combo("cbxPubToYear");
    cbxPubToMonth = combo("cbxPubToMonth");
    cbxPubFromYear->addItem(U("指定しない"), 0);
    for (int y = 2016; y >= 1995; --y) {
        cbxPubFromYear->addItem(QString::number(y) + U("年"), y);
        cbxPubToYear->addItem(QString::number(y) + U("年"), y);
    }
    for (int m = 1; m <= 12; ++m) {
        cbxPubFromMonth->addItem(QString::number(m) + U("月"), m);
        cbxPubToMonth->addItem(QString::number(m) + U("月"), m);
    }
    auto period = [this] {
        const bool on = cbxPubFromYear->currentIndex() > 0;
        for (QComboBox* c : {cbxPubFromMonth, cbxPubToYear, cbxPubToMonth}) c->setEnabled(on);
    };
    connect(cbxPubFromYear, &QComboBox::currentIndexChanged, this, period);
    period();
    cbxArea = combo("cbxArea");
    lbxTdfkn = new QListWidget(this);
    lbxTdfkn->setObjectName("lbxTdfkn");
    lbxCity = new QListWidget(this);
    lbxCity->setObjectName("lbxCity");
    lbxOhaza = new QListWidget(this);
    lbxOhaza->setObjectName("lbxOhaza");
    areaView_ = new AreaChoiceView(*area_, cbxArea, lbxTdfkn, lbxCity, lbxOhaza, this);
    chkOmissionAdrs = new QCheckBox(U("住所省略"), this);
    chkOmissionAdrs->setObjectName("chkOmissionAdrs");
    chkOmissionAdrs->setChecked(true);
    connect(chkOmissionAdrs, &QCheckBox::toggled, this, [this] {
        if (!rows_.empty()) ShowRows();
    });

    int r = 0;
    top->addWidget(new QLabel(U("名称"), this), r, 0);
    top->addWidget(nmedtName, r, 1, 1, 3);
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
    r += 3;
    auto* kinds = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{chkNormal, chkFax, chkFaxCombi, chkMainNumber, cbxCorpDiv,
                                                      cbxPubFromYear, cbxPubFromMonth, cbxPubToYear, cbxPubToMonth,
                                                      chkOmissionAdrs})
        kinds->addWidget(w);
    top->addLayout(kinds, r, 0, 1, 7);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(U(caption), this);
        b->setObjectName(name);
        return b;
    };
    bbtnCount = button("bbtnCount", "件数確認");
    bbtnFileExport = button("bbtnFileExport", "ファイル出力");
    bbtnFileExport->hide();
    bbtnSearch = button("bbtnSearch", "検索");
    bbtnPrior = button("bbtnPrior", "前頁");
    bbtnPrior->setToolTip(U("１つ前のページに戻ります"));
    bbtnNext = button("bbtnNext", "次頁");
    bbtnStop = button("bbtnStop", "中断");
    bbtnStop->setToolTip(U("検索を中断します"));
    bbtnClose = button("bbtnClose", "閉じる");
    SetNextButton(false);
    bbtnPrior->setEnabled(false);
    bbtnNext->setEnabled(false);
    bbtnStop->setEnabled(false);
    connect(bbtnCount, &QPushButton::clicked, this, &TCategorySearch::CountClick);
    connect(bbtnFileExport, &QPushButton::clicked, this, &TCategorySearch::FileExportClick);
    connect(bbtnSearch, &QPushButton::clicked, this, [this] { SearchClick(0); });
    connect(bbtnPrior, &QPushButton::clicked, this, [this] { SearchClick(2); });
    connect(bbtnNext, &QPushButton::clicked, this, [this] { SearchClick(bbtnNext->property("tag").toInt()); });
    connect(bbtnStop, &QPushButton::clicked, this, &TCategorySearch::StopClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    pnlSearch = new QLabel(U("検索中..."), this);
    pnlSearch->setObjectName("pnlSearch");
    pnlSearch->hide();
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnFileExport, bbtnSearch, bbtnPrior, bbtnNext,
                                                      bbtnStop, pnlSearch})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(bbtnClose);

    sbtnInquiry = new QToolButton(this);
    sbtnInquiry->setObjectName("sbtnInquiry");
    sbtnInquiry->setText(U("照会"));
    connect(sbtnInquiry, &QToolButton::clicked, this, &TCategorySearch::InquiryClick);
    sbtnFileExport = new QToolButton(this);
    sbtnFileExport->setObjectName("sbtnFileExport");
    sbtnFileExport->setText(U("選択出力"));
    connect(sbtnFileExport, &QToolButton::clicked, this, &TCategorySearch::SelectedOutputClick);
    sbtnExportItemSelect = new QToolButton(this);
    sbtnExportItemSelect->setObjectName("sbtnExportItemSelect");
    sbtnExportItemSelect->setText(U("項目設定"));
    connect(sbtnExportItemSelect, &QToolButton::clicked, this, &TCategorySearch::ExportItemSelectClick);
    pnlAdrs = new QLabel(this);
    pnlAdrs->setObjectName("pnlAdrs");
    pnlAdrs->hide();
    auto* tools = new QHBoxLayout;
    tools->addWidget(sbtnInquiry);
    tools->addWidget(sbtnFileExport);
    tools->addWidget(sbtnExportItemSelect);
    tools->addWidget(pnlAdrs);
    tools->addStretch();

    lvResult = new QTreeWidget(this);
    lvResult->setObjectName("lvResult");
    lvResult->setRootIsDecorated(false);
    lvResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvResult->setHeaderLabels({U("No."), U("電話番号"), U("区分"), U("掲載名"), U("住所"), U("初期掲載年月")});
    const int widths[6] = {48, 108, 48, 180, 260, 108};
    for (int i = 0; i < 6; ++i) lvResult->setColumnWidth(i, widths[i]);
    connect(lvResult, &QTreeWidget::itemDoubleClicked, this, [this] { sbtnInquiry->click(); });
    lvResult->installEventFilter(this);

    stbarInfo = new QStatusBar(this);
    stbarInfo->setObjectName("stbarInfo");
    stbarInfo->setSizeGripEnabled(false);
    const int panelWidths[kStatusPanels] = {60, 60, 60, 42, 72, 100, 60, 0, 108, 140};
    for (int i = 0; i < kStatusPanels; ++i) {
        stPanels[i] = new QLabel(this);
        if (panelWidths[i]) stPanels[i]->setMinimumWidth(panelWidths[i]);
        stbarInfo->addWidget(stPanels[i], panelWidths[i] ? 0 : 1);
    }

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    all->addLayout(tools);
    all->addWidget(lvResult, 1);
    all->addWidget(stbarInfo);
}

void TCategorySearch::ReadCategoryFile() {
    const QString path = QString::fromStdString(dicFolder_) + "dbctgry.dat";
    QFile f(path);
    CategoryTable table;
    if (f.open(QIODevice::ReadOnly)) table = ParseCategoryLines(f.readAll().toStdString());
    SetCategoryTable(std::move(table));
    if (categories_.Empty())
        ShowMsgBoxPos(this, Sjis("業種カテゴリファイルが読み込めません  \r\n") + ToCp932(path) + "  ", "",
                      MB_OK | MB_ICONHAND);
}

void TCategorySearch::SetCategoryTable(CategoryTable table) {
    categories_ = std::move(table);
    FillMainList();
    const bool any = !categories_.Empty();
    bbtnCount->setEnabled(any);
    bbtnSearch->setEnabled(any);
}

void TCategorySearch::FillMainList() {
    lbxMain->clear();
    int select = categories_.Mains().empty() ? -1 : 0;
    for (std::size_t i = 0; i < categories_.Mains().size(); ++i) {
        lbxMain->addItem(FromCp932(categories_.Mains()[i].name));
        if (categories_.Mains()[i].code == mainCode_ && select == 0) select = static_cast<int>(i);
    }
    if (select >= 0) {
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
    for (std::size_t i = 0; subCode_ > 0 && i < subs.size(); ++i)
        if (subs[i].code == mainCode_ * 1000 + subCode_) select = static_cast<int>(i);
    lbxSub->setCurrentRow(select);
}

void TCategorySearch::TelKindClicked(QCheckBox* box, int tag) {
    if (box->isChecked()) {
        telMask_ |= tag;
    } else if ((telMask_ & ~tag) == 0) {
        box->setChecked(true);  // at least one kind stays chosen
        return;
    } else {
        telMask_ &= ~tag;
    }
    box->setStyleSheet(box->isChecked() ? "color: blue" : "");
}

CategoryConditions TCategorySearch::Conditions() const {
    CategoryConditions c;
    c.name = ToCp932(nmedtName->text());
    const auto& subs = categories_.Subs(mainCode_);
    const int row = lbxSub->currentRow();
    c.categoryObject = row >= 0 && row < static_cast<int>(subs.size()) ? subs[row].code : 0;
    c.telKindMask = telMask_;
    c.corpForm = cbxCorpDiv->currentIndex();
    c.fromYear = cbxPubFromYear->currentData().toInt();
    c.fromMonth = cbxPubFromMonth->currentData().toInt();
    c.toYear = cbxPubToYear->currentData().toInt();
    c.toMonth = cbxPubToMonth->currentData().toInt();
    c.pageSize = cbxGetCount->currentData().toInt();
    c.areaCodes = area_->Codes();
    return c;
}

IDirectorySearchForm* TCategorySearch::OtherForm() const {
    return list_ ? list_->Windows().As<IDirectorySearchForm>(FormKind::NameAdrsSearch) : nullptr;
}

void TCategorySearch::EnableSearchButtons(bool enable) {
    if (!enable) {
        savedPrior_ = bbtnPrior->isEnabled();
        savedNext_ = bbtnNext->isEnabled();
        for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnFileExport, bbtnSearch, bbtnPrior, bbtnNext})
            w->setEnabled(false);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnFileExport, bbtnSearch}) w->setEnabled(true);
        bbtnPrior->setEnabled(savedPrior_);
        bbtnNext->setEnabled(savedNext_);
    }
}

bool TCategorySearch::IsSearching() const { return !pnlSearch->isHidden(); }

void TCategorySearch::UpdateResultColor() {}

void TCategorySearch::SetWorker(std::unique_ptr<TSearchWorker> worker) {
    worker_ = std::move(worker);
    if (worker_) worker_->SetOwner(this);
}

void TCategorySearch::SetStatus(int panel, const QString& text) {
    status_[panel] = text;
    stPanels[panel]->setText(text);
}

QString TCategorySearch::StatusText(int panel) const { return status_[panel]; }

void TCategorySearch::ResetStatus() {
    SetStatus(0, U("検索条件："));
    SetStatus(3, U("結果："));
    for (int p : {1, 2, 5, 6}) SetStatus(p, {});
    SetStatus(8, U(kNoPage));
    SetStatus(9, U(kNoTotal));
}

void TCategorySearch::SetConditionsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{nmedtName, lbxMain, lbxSub, cbxGetCount, chkNormal, chkFax,
                                                      chkFaxCombi, chkMainNumber, cbxCorpDiv, cbxPubFromYear,
                                                      cbxArea, lbxTdfkn, lbxCity, lbxOhaza, chkOmissionAdrs,
                                                      sbtnInquiry, sbtnFileExport, sbtnExportItemSelect, lvResult})
        w->setEnabled(on);
    const bool period = on && cbxPubFromYear->currentIndex() > 0;
    for (QComboBox* c : {cbxPubFromMonth, cbxPubToYear, cbxPubToMonth}) c->setEnabled(period);
    if (on) areaView_->Sync();
}

void TCategorySearch::SetNextButton(bool repeat) {
    bbtnNext->setProperty("tag", repeat ? 3 : 1);
    bbtnNext->setText(repeat ? U("再検索") : U("次頁"));
    bbtnNext->setToolTip(repeat ? U("中断した検索を再度行います") : U("次のページの検索を行います"));
}

void TCategorySearch::ClearResults() {
    rows_.clear();
    pageShown_ = -1;
    current_ = -1;
    pnlAdrs->clear();
    pnlAdrs->hide();
    lvResult->clear();
    if (list_)
        if (IEntryEditor* ed = list_->Windows().DataInquiry(); ed && ed->SourceMode() == IEntryEditor::kSourceCategorySearch)
            ed->UpdateNavigation();
}

void TCategorySearch::StartJob(const QString& jobText) {
    if (auto* other = OtherForm())
        if (auto* o = dynamic_cast<TCategorySearch*>(other)) o->EnableSearchButtons(false);
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnFileExport, bbtnSearch, bbtnPrior, bbtnNext, bbtnClose})
        w->setEnabled(false);
    bbtnStop->setEnabled(true);
    SetConditionsEnabled(false);
    SetStatus(4, jobText);
    for (int p : {1, 2, 5, 6}) SetStatus(p, {});
    SetStatus(8, U(kNoPage));
    SetStatus(9, U(kNoTotal));
    if (!worker_) SetWorker(std::make_unique<TSearchCategoryThread>(folders::ProgramFolder().string()));
    pnlSearch->show();
    worker_->Prepare();
    worker_->Resume();
}

void TCategorySearch::EndJob() {
    pnlSearch->hide();
    SetConditionsEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnSearch, bbtnFileExport, bbtnClose})
        w->setEnabled(true);
    bbtnStop->setEnabled(false);
}

void TCategorySearch::CountClick() {
    if (!CheckSearchDataReady()) return;
    if (ShowMsgBoxPos(this, Sjis("検索条件に該当するデータの総件数を調べます  \r\nよろしいですか？  "), "",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    job_ = BuildCategoryJob(Conditions(), DirectoryDataRoot(), dicFolder_);
    if (job_.requests.empty()) return;
    prefix_ = area_->SearchedAreaPrefix();
    ClearResults();
    SetNextButton(false);
    if (!worker_) SetWorker(std::make_unique<TSearchCategoryThread>(folders::ProgramFolder().string()));
    worker_->SetRequests(job_.requests, job_.include, job_.exclude);
    worker_->SetJobKind(kCountJob);
    StartJob(U("件数確認"));
}

void TCategorySearch::SearchClick(int tag) {
    if (!CheckSearchDataReady()) return;
    if (tag == 0) {
        job_ = BuildCategoryJob(Conditions(), DirectoryDataRoot(), dicFolder_);
        if (job_.requests.empty()) return;
        prefix_ = area_->SearchedAreaPrefix();
        if (!worker_) SetWorker(std::make_unique<TSearchCategoryThread>(folders::ProgramFolder().string()));
        worker_->SetRequests(job_.requests, job_.include, job_.exclude);
    }
    if (!worker_) return;
    ClearResults();
    worker_->SetJobKind(kPageSearchJob);
    worker_->SetPageMove(tag);
    StartJob(U("検索"));
}

void TCategorySearch::StopClick() {
    if (worker_) worker_->RequestStop();
}

void TCategorySearch::ShowRows() {
    lvResult->clear();
    const int pageSize = job_.requests.empty() ? 0 : job_.requests[0].MaxCount;
    const bool shorten = chkOmissionAdrs->isChecked();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TAreaSearchRow& r = rows_[i];
        const std::string address(r.Address, strnlen(r.Address, sizeof r.Address));
        auto* item = new QTreeWidgetItem(lvResult);
        item->setText(0, QString::number(ResultRowNumber(static_cast<int>(i), pageSize, pageShown_)));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(1, FromCp932(std::string(r.Tel, strnlen(r.Tel, sizeof r.Tel))));
        item->setText(2, QString::fromStdString(TelKindColumnText(r.TelKind)));
        item->setText(3, FromCp932(std::string(r.Name, strnlen(r.Name, sizeof r.Name))));
        item->setText(4, FromCp932(shorten ? ShortenAddress(address, prefix_) : address));
        item->setText(5, FromCp932(Sjis(PubDateColumnText(std::string(r.PubDate, strnlen(r.PubDate, sizeof r.PubDate))))));
    }
}

void TCategorySearch::PageSearchFinished() {
    const std::int32_t rc = worker_->ResultCode();
    const bool newSearch = worker_->PageMove() == kNewSearch;
    EndJob();
    if (rc == 0 || rc == 100) {
        pageShown_ = worker_->PageNo();
        rows_.clear();
        for (int i = 0; i < worker_->FoundCount(); ++i) {
            TAreaSearchRow row = worker_->GetRow(i);
            std::string tel(row.Tel, strnlen(row.Tel, sizeof row.Tel));
            tel = tel.substr(0, 14);
            while (!tel.empty() && tel.back() == ' ') tel.pop_back();
            GetTelHyphen(tel, dicFolder_);
            std::memset(row.Tel, 0, sizeof row.Tel);
            std::memcpy(row.Tel, tel.data(), std::min(tel.size(), sizeof row.Tel - 1));
            rows_.push_back(row);
        }
        pnlAdrs->setText(FromCp932(prefix_));
        pnlAdrs->setVisible(!prefix_.empty());
        SetStatus(1, FromCp932(Sjis(TelKindPanelText(job_.requests[0].TelKindMask))));
        SetStatus(2, U(kCorpFormTexts[job_.requests[0].CorpForm & 7]));
        SetStatus(5, U(" 件数： ") + QString::number(rows_.size()));
        SetStatus(6, rc == 0 ? U("検索完了") : U("検索中断"));
        if (!rows_.empty()) {
            SetStatus(8, U(" 表示ページ： ") + QString::number(pageShown_));
            SetStatus(9, U(" 検索総件数： ") +
                             QString::number(job_.requests[0].MaxCount * (pageShown_ - 1) + static_cast<int>(rows_.size())));
        }
        ShowRows();
        if (!rows_.empty()) {
            lvResult->setCurrentItem(lvResult->topLevelItem(0));
            lvResult->setFocus();
        }
        current_ = -1;
    } else if (rc == 1) {
        SetStatus(1, {});
        SetStatus(2, {});
        SetStatus(6, U("該当無し"));
        ClearResults();
        if (newSearch) Message(this, "該当するデータが見つかりませんでした  ", MB_OK | MB_ICONINFORMATION);
    } else {
        SetStatus(1, {});
        SetStatus(2, {});
        SetStatus(5, U(" 件数： "));
        SetStatus(6, U(" エラー"));
        ClearResults();
        ShowMsgBoxPos(this, Sjis("カテゴリ検索エラー  \r\nRC = ") + std::to_string(rc) + "  ", "", MB_OK | MB_ICONHAND);
    }
    SetNextButton(rc == 100 && worker_->PageNo() > 1);
    const bool paged = rc == 0 || rc == 100;
    bbtnPrior->setEnabled(paged && !worker_->IsFirstPage());
    bbtnNext->setEnabled(paged && (!worker_->IsLastPage() || bbtnNext->property("tag").toInt() == 3));
    if (rc == 100 && worker_->PageNo() > 1) bbtnNext->setEnabled(true);
    if (auto* o = dynamic_cast<TCategorySearch*>(OtherForm())) o->EnableSearchButtons(true);
    if (rc == 1) nmedtName->setFocus();
}

void TCategorySearch::CountFinished() {
    const std::int32_t rc = worker_->ResultCode();
    EndJob();
    bbtnPrior->setEnabled(false);
    bbtnNext->setEnabled(false);
    if (rc == 0) {
        SetStatus(1, FromCp932(Sjis(TelKindPanelText(job_.requests[0].TelKindMask))));
        SetStatus(2, U(kCorpFormTexts[job_.requests[0].CorpForm & 7]));
        SetStatus(5, U(" 件数： ") + QString::number(worker_->FoundCount()));
        SetStatus(6, U("確認完了"));
        ShowMsgBoxPos(this, std::to_string(worker_->FoundCount()) + Sjis(" 件のデータが見つかりました  "), "",
                      MB_OK | MB_ICONINFORMATION);
    } else if (rc == 1) {
        SetStatus(1, {});
        SetStatus(2, {});
        SetStatus(6, U("該当無し"));
        Message(this, "該当するデータが見つかりませんでした  ", MB_OK | MB_ICONINFORMATION);
    } else if (rc == 100) {
        SetStatus(6, U("検索中断"));
        Message(this, "中断しました  ", MB_OK | MB_ICONINFORMATION);
    } else {
        ShowMsgBoxPos(this, Sjis("件数確認エラー  \r\nRC = ") + std::to_string(rc) + "  ", "", MB_OK | MB_ICONHAND);
    }
}

std::int32_t TCategorySearch::FetchResultRecord(const std::string& tel, int index, TTelSearchResult& rec) {
    if (job_.requests.empty()) return 103;
    TTelSearchRequest req{};
    std::memcpy(req.Tel, tel.data(), std::min(tel.size(), sizeof req.Tel - 1));
    req.AddAffix = 1;
    const std::string root = ParentDataFolder(job_.requests[0].DataPath);
    std::memcpy(req.DataPath, root.data(), std::min(root.size(), sizeof req.DataPath - 1));
    std::memcpy(req.DicPath, job_.requests[0].DicPath, sizeof req.DicPath);
    const std::int32_t rc = CorpSearchTelOne(req, rec, index);
    if (rc == 0) {
        std::string t = ExtractNumChars(std::string(rec.Tel, strnlen(rec.Tel, sizeof rec.Tel)), kNumDigits);
        GetTelHyphen(t, dicFolder_);
        std::memset(rec.Tel, 0, sizeof rec.Tel);
        std::memcpy(rec.Tel, t.data(), std::min(t.size(), sizeof rec.Tel - 1));
    }
    return rc;
}

bool TCategorySearch::SelectResult(int index, TTelSearchResult& rec) {
    if (index < 0 || index >= GetResultCount()) return false;
    if (!CheckSearchDataReady()) return false;
    const TAreaSearchRow& row = rows_[index];
    if (FetchResultRecord(std::string(row.Tel, strnlen(row.Tel, sizeof row.Tel)), row.Index, rec) != 0) return false;
    current_ = index;
    lvResult->clearSelection();
    if (QTreeWidgetItem* item = lvResult->topLevelItem(index)) {
        item->setSelected(true);
        lvResult->setCurrentItem(item);
        lvResult->scrollToItem(item);
    }
    return true;
}

void TCategorySearch::SetCurrentIndex(int index) {
    if (index >= -1 && index < GetResultCount()) current_ = index;
}

void TCategorySearch::InquiryClick() {
    const auto selected = lvResult->selectedItems();
    if (selected.isEmpty() || !list_) return;
    WaitCursor wait;
    auto* editor = dynamic_cast<TDataInquiry*>(list_->Windows().Get(FormKind::DataInquiry));
    if (editor && editor->SaveIfModified(false, false) == IEntryEditor::kSaveCancelled) return;
    int first = GetResultCount();
    for (QTreeWidgetItem* item : selected) first = std::min(first, lvResult->indexOfTopLevelItem(item));
    TTelSearchResult rec{};
    if (!SelectResult(first, rec)) return;
    if (!editor) {
        editor = dynamic_cast<TDataInquiry*>(MakeDataInquiry(list_));
        if (!editor) return;
        list_->Windows().Set(FormKind::DataInquiry, editor);
    }
    if (editor->isMinimized()) editor->showNormal();
    editor->SetSourceMode(IEntryEditor::kSourceCategorySearch);
    const TDicSchResult s = ResultFromDirectory(rec);
    editor->ShowForRegister([&s](TEntryControls& c) {
        FillFromDicResult(c, ToFillResult(s), IDicSearchDialog::kDirectoryByTel);
    });
    editor->show();
    editor->raise();
    editor->activateWindow();
}

bool TCategorySearch::ResultKey(int key, Qt::KeyboardModifiers modifiers) {
    const int row = lvResult->currentItem() ? lvResult->indexOfTopLevelItem(lvResult->currentItem()) : -1;
    const int pageSize = job_.requests.empty() ? 0 : job_.requests[0].MaxCount;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (key == Qt::Key_PageUp && !shift && row == 0 && bbtnPrior->isEnabled()) {
        bbtnPrior->click();
        return true;
    }
    if (key == Qt::Key_PageDown && !shift && row >= 0 && row + 1 == pageSize && bbtnNext->isEnabled()) {
        bbtnNext->click();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        sbtnInquiry->click();
        return true;
    }
    return false;
}

bool TCategorySearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvResult && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (ResultKey(key->key(), key->modifiers())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TCategorySearch::closeEvent(QCloseEvent* event) {
    if (bbtnStop->isEnabled()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TCategorySearch::ExportItemSelectClick() {
    TExportItemSelect dialog(this, kExportItemHelpContext);
    dialog.SetItems(outputItems_);
    CenterFormOnOwner(&dialog, this);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.GetItems(outputItems_);
    IniFile ini(SettingsFilePath());
    WriteResultOutputItems(ini, kSection, outputItems_);
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
}

void TCategorySearch::SelectedOutputClick() {
    std::vector<const TAreaSearchRow*> rows;
    for (int i = 0; i < lvResult->topLevelItemCount() && i < GetResultCount(); ++i)
        if (lvResult->topLevelItem(i)->isSelected()) rows.push_back(&rows_[static_cast<std::size_t>(i)]);
    if (rows.empty() || !CheckSearchDataReady()) return;
    std::unique_ptr<WaitCursor> wait;
    const std::int64_t lines = OutputSelectedRows(
        this, rows, outputItems_, exportFile_, std::filesystem::path(G().gDataPath), CurrentSaveDialog(),
        [this](const TAreaSearchRow& row, TTelSearchResult& rec) {
            const std::string tel(row.Tel, strnlen(row.Tel, sizeof row.Tel));
            return FetchResultRecord(tel.substr(0, 14), row.Index, rec) == 0;
        },
        [this, &wait] {
            SetStatus(4, U("ファイル出力"));
            repaint();
            wait = std::make_unique<WaitCursor>();
        },
        [this, &wait](std::int64_t lines) {
            SetStatus(5, U(" 件数： ") + QString::number(lines));
            SetStatus(6, U("出力完了"));
            wait.reset();
        });
    (void)lines;
}

void TCategorySearch::FileExportClick() {
    if (!CheckSearchDataReady()) return;
    if (ShowMsgBoxPos(this,
                      Sjis("検索条件に該当するデータを  \r\nCSV形式でテキストファイルに出力します  \r\nよろしいですか？  "),
                      "", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    exportFileBefore_ = exportFile_;
    const OutputFileChoice choice =
        ChooseOutputFile(this, exportFile_, std::filesystem::path(G().gDataPath), CurrentSaveDialog());
    if (choice.kind == OutputFileChoice::Cancelled) return;
    job_ = BuildCategoryJob(Conditions(), DirectoryDataRoot(), dicFolder_);
    if (job_.requests.empty()) return;
    prefix_ = area_->SearchedAreaPrefix();
    ClearResults();
    SetNextButton(false);
    if (!worker_) SetWorker(std::make_unique<TSearchCategoryThread>(folders::ProgramFolder().string()));
    worker_->SetRequests(job_.requests, job_.include, job_.exclude);
    worker_->SetJobKind(kOutputJob);
    worker_->SetPageMove(kNewSearch);
    // The telephone search looks in the directory's root, not in the category's folder.
    worker_->SetOutput(std::make_shared<TSearchResultFileOutput>(
        choice, outputItems_,
        LibraryRecordFetch(ParentDataFolder(job_.requests[0].DataPath), job_.requests[0].DicPath, dicFolder_)));
    StartJob(U("ファイル出力"));
}

void TCategorySearch::OutputFinished() {
    const std::int32_t rc = worker_->ResultCode();
    const std::int32_t lines = worker_->LinesWritten();
    EndJob();
    bbtnPrior->setEnabled(false);
    bbtnNext->setEnabled(false);
    if (rc == 0) {
        SetStatus(5, U(" 件数： ") + QString::number(lines));
        SetStatus(6, U("出力完了"));
        ShowMsgBoxPos(this, std::to_string(lines) + Sjis(" 件のデータを出力しました  "), "", MB_OK | MB_ICONINFORMATION);
    } else if (rc == 1) {
        SetStatus(6, U("該当無し"));
        Message(this, "該当するデータが見つかりませんでした  ", MB_OK | MB_ICONINFORMATION);
    } else if (rc == 100) {
        SetStatus(5, U(" 件数： ") + QString::number(lines));
        SetStatus(6, U("検索中断"));
        Message(this, "中断しました  ", MB_OK | MB_ICONINFORMATION);
    } else if (rc == kOutputFileError) {
        ShowSaveFailed(this, exportFile_);
    } else {
        ShowMsgBoxPos(this, Sjis("ファイル出力エラー  \r\nRC = ") + std::to_string(rc) + "  ", "", MB_OK | MB_ICONHAND);
    }
    worker_->CloseOutputFile();
    worker_->SetOutput(nullptr);
    if (rc != 0 && rc != 1 && rc != 100) exportFile_ = exportFileBefore_;
    if (auto* o = dynamic_cast<TCategorySearch*>(OtherForm())) o->EnableSearchButtons(true);
}

QWidget* MakeCategorySearch(QWidget* listWindow) {
    return new TCategorySearch(dynamic_cast<TAddressList*>(listWindow));
}

}  // namespace qv
