#include "DirSchForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AdrsList.h"
#include "AppInfo.h"
#include "AppSubForm.h"
#include "AppSubMsgBox.h"
#include "AppSubText.h"
#include "AreaChoiceView.h"
#include "ColorDlg.h"
#include "DBInfo.h"
#include "DicSch.h"
#include "DirData.h"
#include "DtInqiry.h"
#include "EItmSel.h"
#include "EntryFills.h"
#include "Folders.h"
#include "IniFile.h"
#include "KanaAdrsDic.h"
#include "MessageBoxService.h"
#include "QtText.h"
#include "SaveDialog.h"
#include "SearchCondBox.h"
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

SearchWindowSettings ReadSearchWindowSettings(const IniFile& ini, const char* section, const SearchWindowSettings& d) {
    SearchWindowSettings s = d;
    s.width = ini.ReadInteger(section, "Width", d.width);
    s.height = ini.ReadInteger(section, "Height", d.height);
    if (ini.ValueExists(section, "Left") && ini.ValueExists(section, "Top")) {
        s.left = ini.ReadInteger(section, "Left", 0);
        s.top = ini.ReadInteger(section, "Top", 0);
    }
    s.topHeight = ini.ReadInteger(section, "TopHeight", d.topHeight);
    s.cityWidth = ini.ReadInteger(section, "CityWidth", d.cityWidth);
    s.omissionAdrs = ini.ReadBool(section, "OmissionAdrs", d.omissionAdrs);
    for (std::size_t i = 0; i < s.headerWidths.size(); ++i) {
        const int w = ini.ReadInteger(section, "HeaderWidth" + std::to_string(i + 1), d.headerWidths[i]);
        s.headerWidths[i] = w < 1 ? d.headerWidths[i] : w;
    }
    return s;
}

void WriteSearchWindowSettings(IniFile& ini, const char* section, const SearchWindowSettings& s) {
    ini.WriteInteger(section, "Width", s.width);
    ini.WriteInteger(section, "Height", s.height);
    if (s.left && s.top) {
        ini.WriteInteger(section, "Left", *s.left);
        ini.WriteInteger(section, "Top", *s.top);
    }
    ini.WriteInteger(section, "TopHeight", s.topHeight);
    ini.WriteInteger(section, "CityWidth", s.cityWidth);
    ini.WriteBool(section, "OmissionAdrs", s.omissionAdrs);
    for (std::size_t i = 0; i < s.headerWidths.size(); ++i)
        ini.WriteInteger(section, "HeaderWidth" + std::to_string(i + 1), s.headerWidths[i]);
}

TDirectorySearchForm::TDirectorySearchForm(TAddressList* list, std::unique_ptr<IKanaAreaDictionary> areaDic,
                                           DirectorySearchTraits traits)
    : QWidget(nullptr, Qt::Window), list_(list), traits_(traits), areaDic_(std::move(areaDic)) {
    setAttribute(Qt::WA_DeleteOnClose);
    dicFolder_ = DictionaryFolder();
    if (!areaDic_) {
        dic_ = std::make_unique<TKanaAdrsSearch>(folders::ProgramFolder().string() + "/", dicFolder_);
        areaDic_ = std::make_unique<KanaAreaDictionary>(*dic_);
    }
    area_ = std::make_unique<AreaChoiceModel>(*areaDic_);
    BuildCommonControls();
    {
        const IniFile ini(SettingsFilePath());
        outputItems_ = ReadResultOutputItems(ini, traits_.section);
        exportFile_ = ReadResultOutputFile(ini, traits_.section);
    }
}

TDirectorySearchForm::~TDirectorySearchForm() {
    worker_.reset();
    {
        IniFile ini(SettingsFilePath());
        if (!exportFile_.empty()) WriteResultOutputFile(ini, traits_.section, exportFile_);
        if (shown_) WriteSearchWindowSettings(ini, traits_.section, CurrentWindowSettings());
        if (shown_ || !exportFile_.empty()) ini.UpdateFile();  // window places that could not be kept are not worth a message at close
    }
    if (list_ && list_->Windows().DataInquiry() && list_->Windows().DataInquiry()->SourceMode() == traits_.sourceMode)
        if (auto* ed = dynamic_cast<TDataInquiry*>(list_->Windows().Get(FormKind::DataInquiry))) ed->ClearNavigation();
}

void TDirectorySearchForm::BuildCommonControls() {
    nameHolder_ = new QWidget(this);
    nmedtName = new QLineEdit(nameHolder_);
    nmedtName->setObjectName("nmedtName");
    nmcbxName = new QComboBox(nameHolder_);
    nmcbxName->setObjectName("nmcbxName");
    nmcbxName->setEditable(true);
    nmcbxName->hide();
    {
        auto* names = new QHBoxLayout(nameHolder_);
        names->setContentsMargins(0, 0, 0, 0);
        names->addWidget(nmedtName);
        names->addWidget(nmcbxName);
    }
    // Both boxes hold the same text, so that the name is read in one place whichever is shown.
    connect(nmedtName, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (nmcbxName->currentText() != t) nmcbxName->setEditText(t);
    });
    connect(nmcbxName, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (nmedtName->text() != t) nmedtName->setText(t);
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
    MarkChecked(*chkNormal);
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
    lblCorpDiv = new QLabel(U("法人格："), this);
    lblCorpDiv->setObjectName("lblCorpDiv");
    lblCorpDiv->setBuddy(cbxCorpDiv);
    lblPubDate = new QLabel(U("初期掲載年月："), this);
    lblPubDate->setObjectName("lblPubDate");
    lblPubDate->setBuddy(cbxPubFromYear);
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

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(U(caption), this);
        b->setObjectName(name);
        return b;
    };
    bbtnCount = button("bbtnCount", "件数確認");
    bbtnFileExport = button("bbtnFileExport", "ファイル出力");
    bbtnFileExport->setVisible(traits_.showFileExport);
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
    connect(bbtnCount, &QPushButton::clicked, this, &TDirectorySearchForm::CountClick);
    connect(bbtnFileExport, &QPushButton::clicked, this, &TDirectorySearchForm::FileExportClick);
    connect(bbtnSearch, &QPushButton::clicked, this, [this] { SearchClick(0); });
    connect(bbtnPrior, &QPushButton::clicked, this, [this] { SearchClick(2); });
    connect(bbtnNext, &QPushButton::clicked, this, [this] { SearchClick(bbtnNext->property("tag").toInt()); });
    connect(bbtnStop, &QPushButton::clicked, this, &TDirectorySearchForm::StopClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    pnlSearch = new QLabel(U("検索中..."), this);
    pnlSearch->setObjectName("pnlSearch");
    pnlSearch->hide();

    sbtnInquiry = new QToolButton(this);
    sbtnInquiry->setObjectName("sbtnInquiry");
    sbtnInquiry->setText(U("照会"));
    connect(sbtnInquiry, &QToolButton::clicked, this, &TDirectorySearchForm::InquiryClick);
    sbtnFileExport = new QToolButton(this);
    sbtnFileExport->setObjectName("sbtnFileExport");
    sbtnFileExport->setText(U("選択出力"));
    connect(sbtnFileExport, &QToolButton::clicked, this, &TDirectorySearchForm::SelectedOutputClick);
    sbtnExportItemSelect = new QToolButton(this);
    sbtnExportItemSelect->setObjectName("sbtnExportItemSelect");
    sbtnExportItemSelect->setText(U("項目設定"));
    connect(sbtnExportItemSelect, &QToolButton::clicked, this, &TDirectorySearchForm::ExportItemSelectClick);
    pnlAdrs = new QLabel(this);
    pnlAdrs->setObjectName("pnlAdrs");
    pnlAdrs->hide();

    lvResult = new QTreeWidget(this);
    lvResult->setObjectName("lvResult");
    lvResult->setRootIsDecorated(false);
    lvResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvResult->setHeaderLabels({U("No."), U("電話番号"), U("区分"), U("掲載名"), U("住所"), U("初期掲載年月")});
    // Columns keep the widths they are given, as the list window's do: a stretched last column
    // would be kept at its stretched width and open wider than the list the next time.
    lvResult->header()->setStretchLastSection(false);
    const auto widths = SearchWindowSettings{}.headerWidths;
    for (int i = 0; i < 6; ++i) lvResult->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    connect(lvResult, &QTreeWidget::itemDoubleClicked, this, [this] { sbtnInquiry->click(); });
    lvResult->installEventFilter(this);

    stbarInfo = new QStatusBar(this);
    stbarInfo->setObjectName("stbarInfo");
    stbarInfo->setSizeGripEnabled(false);
    std::vector<int> panelWidths = {60, 60, 60, 42, 72, 100, 60, 0, 108, 140};
    if (traits_.extraPanel) panelWidths.insert(panelWidths.begin() + 1, 60);
    status_.assign(panelWidths.size(), QString());
    for (int w : panelWidths) {
        auto* p = new QLabel(this);
        if (w) p->setMinimumWidth(w);
        stbarInfo->addWidget(p, w ? 0 : 1);
        stPanels.push_back(p);
    }
}

QLayout* TDirectorySearchForm::ConditionRows() {
    auto* kinds = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{chkNormal, chkFax, chkFaxCombi, chkMainNumber}) kinds->addWidget(w);
    kinds->addSpacing(16);
    kinds->addWidget(lblCorpDiv);
    kinds->addWidget(cbxCorpDiv);
    kinds->addStretch();
    auto* period = new QHBoxLayout;
    period->addWidget(lblPubDate);
    period->addWidget(cbxPubFromYear);
    period->addWidget(cbxPubFromMonth);
    period->addWidget(new QLabel(U("～"), this));
    period->addWidget(cbxPubToYear);
    period->addWidget(cbxPubToMonth);
    period->addStretch();
    period->addWidget(chkOmissionAdrs);
    auto* rows = new QVBoxLayout;
    rows->addLayout(kinds);
    rows->addLayout(period);
    return rows;
}

void TDirectorySearchForm::AssembleWindow(QGridLayout* top) {
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnFileExport, bbtnSearch, bbtnPrior, bbtnNext,
                                                      bbtnStop, pnlSearch})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(bbtnClose);
    auto* tools = new QHBoxLayout;
    tools->addWidget(sbtnInquiry);
    tools->addWidget(sbtnFileExport);
    tools->addWidget(sbtnExportItemSelect);
    tools->addWidget(pnlAdrs);
    tools->addStretch();
    // The condition half and the result half share the height at a splitter.
    auto* upper = new QWidget(this);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addLayout(top);
    upperLayout->addLayout(buttons);
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(tools);
    lowerLayout->addWidget(lvResult, 1);
    lower->setMinimumHeight(160);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName("splitter");
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(upper);
    splitter_->addWidget(lower);
    // The result half takes whatever height the window gains or lacks, so that the condition half
    // keeps the height it is given (a share by weight would shrink it on every opening).
    splitter_->setStretchFactor(1, 1);
    auto* all = new QVBoxLayout(this);
    all->addWidget(splitter_, 1);
    all->addWidget(stbarInfo);
    setMinimumSize(ScaleByDpi(640, true), ScaleByDpi(440, true));
}

SearchWindowSettings TDirectorySearchForm::CurrentWindowSettings() const {
    SearchWindowSettings s;
    const QRect r = normalGeometry().isValid() && isVisible() ? normalGeometry() : geometry();
    s.width = ScaleByDpi(r.width(), false);
    s.height = ScaleByDpi(r.height(), false);
    if (isVisible()) {
        s.left = ScaleByDpi(r.left(), false);
        s.top = ScaleByDpi(r.top(), false);
    }
    if (splitter_ && !splitter_->sizes().isEmpty()) s.topHeight = ScaleByDpi(splitter_->sizes().front(), false);
    s.cityWidth = ScaleByDpi(lbxCity->width(), false);
    s.omissionAdrs = chkOmissionAdrs->isChecked();
    for (int i = 0; i < 6; ++i) s.headerWidths[static_cast<std::size_t>(i)] = ScaleByDpi(lvResult->columnWidth(i), false);
    return s;
}

void TDirectorySearchForm::ApplyWindowSettings(const SearchWindowSettings& s) {
    // A size larger than the screen (the first start on a small one) is cut to it.
    resize(FitClientSize(QSize(ScaleByDpi(s.width, true), ScaleByDpi(s.height, true)), this));
    // Without a kept position the window opens centred on the list window.
    if (s.left && s.top) move(ScaleByDpi(*s.left, true), ScaleByDpi(*s.top, true));
    else CenterFormOnOwner(this, list_);
    if (splitter_) {
        const int lower = ScaleByDpi(160, true);
        const int top = ScaleByDpi(s.topHeight, true);
        splitter_->setSizes({top, std::max(lower, height() - top)});
    }
    lbxCity->setMinimumWidth(ScaleByDpi(std::max(140, s.cityWidth), true));
    chkOmissionAdrs->setChecked(s.omissionAdrs);
    for (int i = 0; i < 6; ++i) lvResult->setColumnWidth(i, ScaleByDpi(s.headerWidths[static_cast<std::size_t>(i)], true));
}

void TDirectorySearchForm::FinishConstruction() {
    {
        SearchWindowSettings defaults;
        defaults.height = traits_.defaultHeight;
        defaults.topHeight = traits_.defaultTopHeight;
        ApplyWindowSettings(ReadSearchWindowSettings(IniFile(SettingsFilePath()), traits_.section, defaults));
    }
    ResetStatus();
    area_->ApplyDefaultIfEmpty();
    areaView_->Sync();
}

int TDirectorySearchForm::TelKindMask() const {
    int mask = 0;
    const QCheckBox* boxes[4] = {chkNormal, chkFax, chkFaxCombi, chkMainNumber};
    for (int i = 0; i < 4; ++i)
        if (boxes[i]->isChecked()) mask |= 1 << i;
    return mask;
}

QString TDirectorySearchForm::NameText() const { return nmedtName->text(); }

void TDirectorySearchForm::FocusName() {
    if (nmcbxName->isHidden())
        nmedtName->setFocus();
    else
        nmcbxName->setFocus();
}

void TDirectorySearchForm::SyncArea() { areaView_->Sync(); }

void TDirectorySearchForm::TelKindClicked(QCheckBox* box, int) {
    if (TelKindMask() == 0) box->setChecked(true);  // at least one kind stays chosen
    PaintTelKinds();
}

void TDirectorySearchForm::PaintTelKinds() {
    for (QCheckBox* b : {chkNormal, chkFax, chkFaxCombi, chkMainNumber}) MarkChecked(*b);
}

CategoryConditions TDirectorySearchForm::CommonConditions() const {
    CategoryConditions c;
    c.name = ToCp932(nmedtName->text());
    c.telKindMask = TelKindMask();
    c.corpForm = cbxCorpDiv->currentIndex();
    c.fromYear = cbxPubFromYear->currentData().toInt();
    c.fromMonth = cbxPubFromMonth->currentData().toInt();
    c.toYear = cbxPubToYear->currentData().toInt();
    c.toMonth = cbxPubToMonth->currentData().toInt();
    c.pageSize = cbxGetCount->currentData().toInt();
    c.areaCodes = area_->Codes();
    return c;
}

TDirectorySearchForm* TDirectorySearchForm::OtherForm() const {
    return list_ ? dynamic_cast<TDirectorySearchForm*>(list_->Windows().Get(traits_.otherKind)) : nullptr;
}

void TDirectorySearchForm::EnableSearchButtons(bool enable) {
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

bool TDirectorySearchForm::IsSearching() const { return !pnlSearch->isHidden(); }

bool TDirectorySearchForm::ResultsTinted() const {
    const IEntryEditor* editor = list_ ? list_->Windows().DataInquiry() : nullptr;
    return editor && editor->SourceMode() == traits_.sourceMode && editor->ViewActive() == 1 && G().gBGPaint;
}

void TDirectorySearchForm::UpdateResultColor() {
    // The rows the entry editor steps through share the list window's colour, so that the user sees
    // which list the editor's arrows move in.
    QPalette p = lvResult->palette();
    p.setColor(QPalette::Base,
               ResultsTinted() ? ColorFromBgr(G().gBGColor) : QApplication::palette(lvResult).color(QPalette::Base));
    lvResult->setPalette(p);
}

void TDirectorySearchForm::SetWorker(std::unique_ptr<TSearchWorker> worker) {
    worker_ = std::move(worker);
    if (worker_) worker_->SetOwner(this);
}

void TDirectorySearchForm::EnsureWorker() {
    if (!worker_) SetWorker(MakeWorker());
}

void TDirectorySearchForm::SetStatus(int panel, const QString& text) {
    const int p = panel < 0 ? 1 : PhysicalPanel(panel);
    if (p < 0 || p >= static_cast<int>(stPanels.size())) return;
    status_[p] = text;
    stPanels[p]->setText(text);
}

QString TDirectorySearchForm::StatusText(int panel) const {
    const int p = panel < 0 ? 1 : PhysicalPanel(panel);
    return p >= 0 && p < static_cast<int>(status_.size()) ? status_[p] : QString();
}

void TDirectorySearchForm::ResetStatus() {
    SetStatus(0, U("検索条件："));
    SetStatus(3, U("結果："));
    for (int p : {1, 2, 5, 6}) SetStatus(p, {});
    if (traits_.extraPanel) SetStatus(-1, {});
    SetStatus(8, U(kNoPage));
    SetStatus(9, U(kNoTotal));
}

void TDirectorySearchForm::SetConditionsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{nmedtName, nmcbxName, cbxGetCount, chkNormal, chkFax, chkFaxCombi,
                                                      chkMainNumber, cbxCorpDiv, cbxPubFromYear, cbxArea, lbxTdfkn,
                                                      lbxCity, lbxOhaza, chkOmissionAdrs, sbtnInquiry, sbtnFileExport,
                                                      sbtnExportItemSelect, lvResult})
        w->setEnabled(on);
    const bool period = on && cbxPubFromYear->currentIndex() > 0;
    for (QComboBox* c : {cbxPubFromMonth, cbxPubToYear, cbxPubToMonth}) c->setEnabled(period);
    if (on) areaView_->Sync();
    SetOwnConditionsEnabled(on);
}

void TDirectorySearchForm::SetNextButton(bool repeat) {
    bbtnNext->setProperty("tag", repeat ? 3 : 1);
    bbtnNext->setText(repeat ? U("再検索") : U("次頁"));
    bbtnNext->setToolTip(repeat ? U("中断した検索を再度行います") : U("次のページの検索を行います"));
}

void TDirectorySearchForm::ClearResults() {
    rows_.clear();
    pageShown_ = -1;
    current_ = -1;
    pnlAdrs->clear();
    pnlAdrs->hide();
    lvResult->clear();
    if (list_)
        if (IEntryEditor* ed = list_->Windows().DataInquiry(); ed && ed->SourceMode() == traits_.sourceMode)
            ed->UpdateNavigation();
}

void TDirectorySearchForm::StartJob(const QString& jobText) {
    if (auto* o = OtherForm()) o->EnableSearchButtons(false);
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnFileExport, bbtnSearch, bbtnPrior, bbtnNext, bbtnClose})
        w->setEnabled(false);
    bbtnStop->setEnabled(true);
    SetConditionsEnabled(false);
    SetStatus(4, jobText);
    for (int p : {1, 2, 5, 6}) SetStatus(p, {});
    if (traits_.extraPanel) SetStatus(-1, {});
    SetStatus(8, U(kNoPage));
    SetStatus(9, U(kNoTotal));
    EnsureWorker();
    pnlSearch->show();
    worker_->Prepare();
    worker_->Resume();
}

void TDirectorySearchForm::EndJob() {
    pnlSearch->hide();
    SetConditionsEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnSearch, bbtnFileExport, bbtnClose})
        w->setEnabled(true);
    bbtnStop->setEnabled(false);
}

void TDirectorySearchForm::CountClick() {
    if (!CheckSearchDataReady() || !CheckJob(kCountJob)) return;
    if (ShowMsgBoxPos(this, Sjis("検索条件に該当するデータの総件数を調べます  \r\nよろしいですか？  "), "",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!PrepareJob(kCountJob) || job_.requests.empty()) return;
    ClearResults();
    SetNextButton(false);
    EnsureWorker();
    worker_->SetRequests(job_.requests, job_.include, job_.exclude);
    worker_->SetJobKind(kCountJob);
    StartJob(U("件数確認"));
}

void TDirectorySearchForm::SearchClick(int tag) {
    if (!CheckSearchDataReady()) return;
    if (tag == 0) {
        if (!CheckJob(kPageSearchJob) || !PrepareJob(kPageSearchJob) || job_.requests.empty()) return;
        EnsureWorker();
        worker_->SetRequests(job_.requests, job_.include, job_.exclude);
    }
    if (!worker_) return;
    ClearResults();
    worker_->SetJobKind(kPageSearchJob);
    worker_->SetPageMove(tag);
    StartJob(U("検索"));
}

void TDirectorySearchForm::StopClick() {
    if (worker_) worker_->RequestStop();
}

void TDirectorySearchForm::ShowRows() {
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

void TDirectorySearchForm::PageSearchFinished() {
    const std::int32_t rc = worker_->ResultCode();
    const bool newSearch = worker_->PageMove() == kNewSearch;
    EndJob();
    if (newSearch && (rc == 0 || rc == 1 || rc == 100)) ConditionsUsed();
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
        if (traits_.extraPanel) SetStatus(-1, ExtraPanelText());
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
        ShowMsgBoxPos(this, Sjis(traits_.errorText) + std::to_string(rc) + "  ", "", MB_OK | MB_ICONHAND);
    }
    SetNextButton(rc == 100 && worker_->PageNo() > 1);
    const bool paged = rc == 0 || rc == 100;
    bbtnPrior->setEnabled(paged && !worker_->IsFirstPage());
    bbtnNext->setEnabled(paged && (!worker_->IsLastPage() || bbtnNext->property("tag").toInt() == 3));
    if (rc == 100 && worker_->PageNo() > 1) bbtnNext->setEnabled(true);
    if (auto* o = OtherForm()) o->EnableSearchButtons(true);
    if (rc == 1) FocusName();
}

void TDirectorySearchForm::CountFinished() {
    const std::int32_t rc = worker_->ResultCode();
    EndJob();
    bbtnPrior->setEnabled(false);
    bbtnNext->setEnabled(false);
    if (rc == 0 || rc == 1 || rc == 100) ConditionsUsed();
    if (rc == 0) {
        if (traits_.extraPanel) SetStatus(-1, ExtraPanelText());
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
    if (auto* o = OtherForm()) o->EnableSearchButtons(true);
}

std::string TDirectorySearchForm::RecordRoot() const {
    if (job_.requests.empty()) return {};
    const std::string folder(job_.requests[0].DataPath, strnlen(job_.requests[0].DataPath, sizeof job_.requests[0].DataPath));
    return traits_.dataPathIsCategory ? ParentDataFolder(folder) : folder;
}

std::int32_t TDirectorySearchForm::FetchResultRecord(const std::string& tel, int index, TTelSearchResult& rec) {
    if (job_.requests.empty()) return 103;
    TTelSearchRequest req{};
    std::memcpy(req.Tel, tel.data(), std::min(tel.size(), sizeof req.Tel - 1));
    req.AddAffix = 1;
    const std::string root = RecordRoot();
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

bool TDirectorySearchForm::SelectResult(int index, TTelSearchResult& rec) {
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

bool TDirectorySearchForm::StepResult(int step, TTelSearchResult& rec) {
    const int count = GetResultCount();
    if (count == 0) return false;
    int target = -1;
    switch (step) {
    case kFirst: target = 0; break;
    case kPrior: target = current_ > 0 ? current_ - 1 : -1; break;
    case kNext: target = current_ < count - 1 ? current_ + 1 : -1; break;
    case kLast: target = count - 1; break;
    default: break;
    }
    return target >= 0 && SelectResult(target, rec);
}

bool TDirectorySearchForm::ReadResult(int step, std::function<void(TEntryControls&)>& fill) {
    TTelSearchResult rec{};
    if (!StepResult(step, rec)) return false;
    const TDicSchResult s = ResultFromDirectory(rec);
    fill = [s](TEntryControls& c) { FillFromDicResult(c, ToFillResult(s), IDicSearchDialog::kDirectoryByTel); };
    return true;
}

void TDirectorySearchForm::SetCurrentIndex(int index) {
    if (index >= -1 && index < GetResultCount()) current_ = index;
}

namespace {

// The RecNo of the book's newest row: the row that saving a new entry has just appended.
int NewestRecNo() {
    table::Table* t = DMQuvarn215 && DMQuvarn215->AdrsTable ? DMQuvarn215->AdrsTable.get() : nullptr;
    if (!t || !t->Active()) return -1;
    try {
        t->SetIndexName("");
        t->Last();
        return t->IsEmpty() ? -1 : t->GetInteger("RecNo");
    } catch (const table::TableError&) {
        return -1;
    }
}

}  // namespace

void TDirectorySearchForm::InquiryClick() {
    const auto selected = lvResult->selectedItems();
    if (selected.isEmpty() || !list_) return;
    WaitCursor wait;
    auto* editor = dynamic_cast<TDataInquiry*>(list_->Windows().Get(FormKind::DataInquiry));
    // What the editor holds unsaved is offered for saving first; the list window then shows the
    // entry it wrote.
    bool wrote = false;
    int writtenRecNo = -1;
    if (editor) {
        writtenRecNo = editor->GetRecNo();
        const int saved = editor->SaveIfModified(false, false);
        if (saved == IEntryEditor::kSaveCancelled) return;
        wrote = saved == IEntryEditor::kSaveWritten;
        if (wrote && writtenRecNo < 0) writtenRecNo = NewestRecNo();
    }
    int first = GetResultCount();
    for (QTreeWidgetItem* item : selected) first = std::min(first, lvResult->indexOfTopLevelItem(item));
    TTelSearchResult rec{};
    if (SelectResult(first, rec)) {
        if (!editor) {
            editor = dynamic_cast<TDataInquiry*>(MakeDataInquiry(list_));
            if (editor) list_->Windows().Set(FormKind::DataInquiry, editor);
        }
        if (editor) {
            if (editor->isMinimized()) editor->showNormal();
            editor->SetSourceMode(traits_.sourceMode);
            const TDicSchResult s = ResultFromDirectory(rec);
            editor->ShowForRegister([&s](TEntryControls& c) {
                FillFromDicResult(c, ToFillResult(s), IDicSearchDialog::kDirectoryByTel);
            });
            editor->show();
            editor->raise();
            editor->activateWindow();
        }
    }
    if (wrote) {
        list_->RefreshList(false, true, true);
        const int row = list_->IndexOfRecNo(writtenRecNo);
        if (row >= 0) list_->SelectRow(row, false, true);
        else list_->SelectRow(0, false, false);
    }
}

bool TDirectorySearchForm::ResultKey(int key, Qt::KeyboardModifiers modifiers) {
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

bool TDirectorySearchForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvResult && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (ResultKey(key->key(), key->modifiers())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDirectorySearchForm::showEvent(QShowEvent* event) {
    shown_ = true;
    QWidget::showEvent(event);
}

void TDirectorySearchForm::closeEvent(QCloseEvent* event) {
    if (bbtnStop->isEnabled()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TDirectorySearchForm::ExportItemSelectClick() {
    TExportItemSelect dialog(this, traits_.exportItemHelpContext);
    dialog.SetItems(outputItems_);
    CenterFormOnOwner(&dialog, this);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.GetItems(outputItems_);
    IniFile ini(SettingsFilePath());
    WriteResultOutputItems(ini, traits_.section, outputItems_);
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
}

void TDirectorySearchForm::SelectedOutputClick() {
    std::vector<const TAreaSearchRow*> rows;
    for (int i = 0; i < lvResult->topLevelItemCount() && i < GetResultCount(); ++i)
        if (lvResult->topLevelItem(i)->isSelected()) rows.push_back(&rows_[static_cast<std::size_t>(i)]);
    if (rows.empty() || !CheckSearchDataReady()) return;
    std::unique_ptr<WaitCursor> wait;
    OutputSelectedRows(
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
}

void TDirectorySearchForm::FileExportClick() {
    if (!CheckSearchDataReady() || !CheckJob(kOutputJob)) return;
    if (ShowMsgBoxPos(this,
                      Sjis("検索条件に該当するデータを  \r\nCSV形式でテキストファイルに出力します  \r\nよろしいですか？  "),
                      "", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    exportFileBefore_ = exportFile_;
    const OutputFileChoice choice =
        ChooseOutputFile(this, exportFile_, std::filesystem::path(G().gDataPath), CurrentSaveDialog());
    if (choice.kind == OutputFileChoice::Cancelled) return;
    if (!PrepareJob(kOutputJob) || job_.requests.empty()) return;
    ClearResults();
    SetNextButton(false);
    EnsureWorker();
    worker_->SetRequests(job_.requests, job_.include, job_.exclude);
    worker_->SetJobKind(kOutputJob);
    worker_->SetPageMove(kNewSearch);
    worker_->SetOutput(std::make_shared<TSearchResultFileOutput>(
        choice, outputItems_, LibraryRecordFetch(RecordRoot(), job_.requests[0].DicPath, dicFolder_)));
    StartJob(U("ファイル出力"));
}

void TDirectorySearchForm::OutputFinished() {
    const std::int32_t rc = worker_->ResultCode();
    const std::int32_t lines = worker_->LinesWritten();
    EndJob();
    bbtnPrior->setEnabled(false);
    bbtnNext->setEnabled(false);
    if (rc == 0 || rc == 1 || rc == 100) ConditionsUsed();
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
    if (auto* o = OtherForm()) o->EnableSearchButtons(true);
}

void TDirectorySearchForm::InitConditions(std::filesystem::path file, ShcLayout layout) {
    history_ = std::make_unique<SearchConditionHistory>(std::move(file), layout);
    history_->Load(G().gHisCount);
    // Only an entry read from the file carries codes; without one the controls keep their defaults.
    if (history_->Current().CodeCount > 0) LoadConditions(history_->Current());
    conditionBox_ = new SearchConditionBox(*history_, nmcbxName, nmedtName, this);
    conditionBox_->onChoose = [this](const TSearchConditionEntry& e) { LoadConditions(e); };
    conditionBox_->ShowByHistory(G().gHisCount);
}

void TDirectorySearchForm::ApplyHistoryLimit() {
    if (conditionBox_) conditionBox_->ApplyHistoryLimit(G().gHisCount);
}

TSearchConditionEntry TDirectorySearchForm::CurrentEntry() const {
    TSearchConditionEntry e;
    const CategoryConditions c = CommonConditions();
    e.Name = EntryName();
    e.TelKindMask = c.telKindMask;
    e.CorpForm = c.corpForm;
    if (c.fromYear > 0) {
        char from[16], to[16];
        std::snprintf(from, sizeof from, "%04d%02d", c.fromYear, c.fromMonth);
        std::snprintf(to, sizeof to, "%04d%02d", c.toYear, c.toMonth);
        e.PubFrom = from;
        e.PubTo = to;
    }
    e.PageSize = c.pageSize;
    // The whole country is stored as one empty code.
    const std::vector<std::string> codes = area_->Codes().empty() ? std::vector<std::string>{""} : area_->Codes();
    e.SetArea(area_->AreaChoice(), codes, area_->CodeKind());
    AddOwnConditions(e);
    return e;
}

void TDirectorySearchForm::ConditionsUsed() {
    if (!history_) return;
    history_->AddCurrent(CurrentEntry(), G().gHisCount, this);
    if (conditionBox_) conditionBox_->Refill();
}

void TDirectorySearchForm::LoadConditions(const TSearchConditionEntry& entry) {
    SearchConditionControls controls;
    controls.telKinds[0] = chkNormal;
    controls.telKinds[1] = chkFax;
    controls.telKinds[2] = chkFaxCombi;
    controls.telKinds[3] = chkMainNumber;
    controls.corpForm = cbxCorpDiv;
    controls.fromYear = cbxPubFromYear;
    controls.fromMonth = cbxPubFromMonth;
    controls.toYear = cbxPubToYear;
    controls.toMonth = cbxPubToMonth;
    controls.pageSize = cbxGetCount;
    LoadEntryIntoControls(entry, controls);
    PaintTelKinds();
    LoadOwnConditions(entry);
    nmedtName->setText(FromCp932(entry.Name));
    if (!entry.Codes.empty()) {
        area_->Restore(entry.AreaChoice, entry.Codes, entry.CodeKind);
        areaView_->Sync();
    }
}

}  // namespace qv
