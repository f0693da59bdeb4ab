// The directory search windows as built: their common controls, the condition rows, the assembled
// window, and the window's place and column widths kept in Quvarn215.ini.
#include "search/DirSchForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "search/AreaChoiceView.h"
#include "app/settingsdialog/ColorDlg.h"
#include "app/books/DBInfo.h"
#include "dictionaries/DicSch.h"
#include "app/install/DirData.h"
#include "entry/DtInqiry.h"
#include "search/EItmSel.h"
#include "entry/EntryFills.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "dictionaries/KanaAdrsDic.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "search/SearchCondBox.h"
#include "search/SchOutput.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/TelHyphen.h"
#include "platform/WaitCursor.h"
#include "platform/WindowPlaces.h"
#include "dictionaries/Zelmot17.h"
#include "app/shared/FormNames.h"

namespace qv {

using text::Sjis;

namespace {

using ::qv::forms::U;

}  // namespace

// Starts from a copy of the defaults d, so a key that is absent leaves its default in place. The
// position is taken only as a pair, when ReadWindowPlace gives one.
SearchWindowSettings ReadSearchWindowSettings(const IniFile& ini, const char* section, const SearchWindowSettings& d) {
    SearchWindowSettings s = d;
    s.width = ini.ReadInteger(section, "Width", d.width);
    s.height = ini.ReadInteger(section, "Height", d.height);
    if (const std::optional<QPoint> place = ReadWindowPlace(ini, section)) {
        s.left = place->x();
        s.top = place->y();
    }
    s.topHeight = ini.ReadInteger(section, "TopHeight", d.topHeight);
    s.cityWidth = ini.ReadInteger(section, "CityWidth", d.cityWidth);
    s.omissionAdrs = ini.ReadBool(section, "OmissionAdrs", d.omissionAdrs);
    for (std::size_t i = 0; i < s.headerWidths.size(); ++i) {
        // The keys count from 1 while the array counts from 0: headerWidths[0] is kept as
        // HeaderWidth1.
        const int w = ini.ReadInteger(section, "HeaderWidth" + std::to_string(i + 1), d.headerWidths[i]);
        // A stored width below 1 would leave a column that cannot be seen, so it falls back to the
        // default: 0 becomes d.headerWidths[i], while 1 is kept.
        s.headerWidths[i] = w < 1 ? d.headerWidths[i] : w;
    }
    return s;
}

// Writes the same keys that ReadSearchWindowSettings reads. The position goes out only when both
// coordinates are set; otherwise the place already in the file stays untouched. The caller has to
// save the file, as this only changes ini.
void WriteSearchWindowSettings(IniFile& ini, const char* section, const SearchWindowSettings& s) {
    ini.WriteInteger(section, "Width", s.width);
    ini.WriteInteger(section, "Height", s.height);
    if (s.left && s.top) WriteWindowPlace(ini, section, QPoint(*s.left, *s.top));
    ini.WriteInteger(section, "TopHeight", s.topHeight);
    ini.WriteInteger(section, "CityWidth", s.cityWidth);
    ini.WriteBool(section, "OmissionAdrs", s.omissionAdrs);
    for (std::size_t i = 0; i < s.headerWidths.size(); ++i)
        ini.WriteInteger(section, "HeaderWidth" + std::to_string(i + 1), s.headerWidths[i]);
}


// Creates the widgets and their connections but places only the two name boxes. ConditionRows and
// AssembleWindow lay out the rest, so this must run before them. The widgets are children of the
// window from the start, which owns them even if a layout never takes them.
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
        // The comparison ends the echo: setting the other box fires its own signal, which finds
        // both texts equal and stops.
        if (nmcbxName->currentText() != t) nmcbxName->setEditText(t);
    });
    connect(nmcbxName, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (nmedtName->text() != t) nmedtName->setText(t);
    });
    cbxGetCount = new QComboBox(this);
    cbxGetCount->setObjectName("cbxGetCount");
    for (int n : {20, 50, 100, 200}) cbxGetCount->addItem(QString::number(n) + U(" 件"), n);
    // The tags 1, 2, 4 and 8 are separate bits, so kinds can be added up: 1 + 8 = 9 stands for
    // chkNormal and chkMainNumber together. The connection is to clicked, which a setChecked from
    // code does not fire, so TelKindClicked runs for clicks only.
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
    // Called by hand, because the setChecked above does not emit clicked.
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
    // This extra first item carries 0 and has no counterpart in cbxPubToYear, so the same year
    // sits one place apart in the two lists: 2016 is index 1 here and index 0 there.
    cbxPubFromYear->addItem(U("指定しない"), 0);
    for (int y = 2016; y >= 1995; --y) {
        cbxPubFromYear->addItem(QString::number(y) + U("年"), y);
        cbxPubToYear->addItem(QString::number(y) + U("年"), y);
    }
    for (int m = 1; m <= 12; ++m) {
        cbxPubFromMonth->addItem(QString::number(m) + U("月"), m);
        cbxPubToMonth->addItem(QString::number(m) + U("月"), m);
    }
    // Index 0 of the start year means no period at all, so the other three boxes can be used only
    // while a real year is chosen.
    auto period = [this] {
        const bool on = cbxPubFromYear->currentIndex() > 0;
        for (QComboBox* c : {cbxPubFromMonth, cbxPubToYear, cbxPubToMonth}) c->setEnabled(on);
    };
    connect(cbxPubFromYear, &QComboBox::currentIndexChanged, this, period);
    // The first item was selected while the box was being filled, before the connection existed,
    // so the initial disabled state has to be set here.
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
    // Connected to toggled and not to clicked, so the setChecked in ApplyWindowSettings also
    // updates the mark and redraws the rows. With no rows there is nothing to redraw.
    connect(chkOmissionAdrs, &QCheckBox::toggled, this, [this] {
        MarkChecked(*chkOmissionAdrs);
        if (!rows_.empty()) ShowRows();
    });
    MarkChecked(*chkOmissionAdrs);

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
    // The tag is read at the moment of the click and not when connecting, because the button's
    // meaning changes with SetNextButton while the connection stays the same.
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
    // Goes through the button, so a double click does what 照会 does, and does nothing while that
    // button is disabled.
    connect(lvResult, &QTreeWidget::itemDoubleClicked, this, [this] { sbtnInquiry->click(); });
    lvResult->installEventFilter(this);

    stbarInfo = new QStatusBar(this);
    stbarInfo->setObjectName("stbarInfo");
    stbarInfo->setSizeGripEnabled(false);
    // A width of 0 marks the one panel that has no minimum and takes the spare room. The extra
    // panel is inserted as the second, which moves the later ones up by one: ten panels become
    // eleven and the 0 moves from index 7 to 8.
    std::vector<int> panelWidths = {60, 60, 60, 42, 72, 100, 60, 0, 108, 140};
    if (traits_.extraPanel) panelWidths.insert(panelWidths.begin() + 1, 60);
    // One text per panel: status_ and stPanels must keep the same length and order, since both are
    // built from panelWidths.
    status_.assign(panelWidths.size(), QString());
    for (int w : panelWidths) {
        auto* p = new QLabel(this);
        if (w) p->setMinimumWidth(w);
        stbarInfo->addWidget(p, w ? 0 : 1);
        stPanels.push_back(p);
    }
    // What a screen reader calls the controls that have no caption beside them.
    const std::pair<QWidget*, const char*> spoken[] = {
        {nmcbxName, "名称"},
        {cbxPubFromMonth, "初期掲載年月 開始月"},
        {cbxPubToYear, "初期掲載年月 終了年"},
        {cbxPubToMonth, "初期掲載年月 終了月"},
        {cbxArea, "地域"},
        {lbxTdfkn, "都道府県"},
        {lbxCity, "市区町村"},
        {lbxOhaza, "大字"},
        {lvResult, "検索結果"},
    };
    for (const auto& [w, name] : spoken) w->setAccessibleName(U(name));
}

// Returns a layout without a parent, so the caller must add it to one of its own. It only arranges
// controls that BuildCommonControls has already made.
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

// Takes over the grid of conditions that the caller has filled. Adding it to upperLayout moves its
// widgets into the upper half, which is why the splitter can then resize them as one block.
void TDirectorySearchForm::AssembleWindow(QGridLayout* top) {
    auto* buttons = new QHBoxLayout;
    // The element type is spelled out because the list mixes QPushButton and QLabel pointers, from
    // which no common type can be deduced.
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
    // Without this, dragging the handle to the end would hide a half completely.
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

// Collects what ApplyWindowSettings needs to restore the window. Screen sizes pass through
// ScaleByDpi with false on the way out and with true on the way back in, so the stored values do
// not depend on the screen's scaling.
SearchWindowSettings TDirectorySearchForm::CurrentWindowSettings() const {
    SearchWindowSettings s;
    // normalGeometry gives the restored size and place while the window is maximised. A window
    // that is not visible is measured by geometry instead.
    const QRect r = normalGeometry().isValid() && isVisible() ? normalGeometry() : geometry();
    const QSize size = ChosenSize(*this, r.size());
    s.width = ScaleByDpi(size.width(), false);
    s.height = ScaleByDpi(size.height(), false);
    // The position of a window that is not shown is not taken, so left and top stay as the struct
    // starts them.
    if (isVisible()) {
        s.left = ScaleByDpi(r.left(), false);
        s.top = ScaleByDpi(r.top(), false);
    }
    // The first splitter size is the condition half; the result half is not stored because
    // ApplyWindowSettings works it out from the window's height.
    if (splitter_ && !splitter_->sizes().isEmpty()) s.topHeight = ScaleByDpi(splitter_->sizes().front(), false);
    s.cityWidth = ScaleByDpi(lbxCity->width(), false);
    s.omissionAdrs = chkOmissionAdrs->isChecked();
    for (int i = 0; i < 6; ++i) s.headerWidths[static_cast<std::size_t>(i)] = ScaleByDpi(lvResult->columnWidth(i), false);
    return s;
}

// The size has to be set first: both the centring and the splitter heights below depend on it.
void TDirectorySearchForm::ApplyWindowSettings(const SearchWindowSettings& s) {
    // A size larger than the screen (the first start on a small one) is cut to it.
    ResizeWithinScreen(*this, QSize(ScaleByDpi(s.width, true), ScaleByDpi(s.height, true)));
    // Without a kept position the window opens centred on the list window.
    if (s.left && s.top) move(ScaleByDpi(*s.left, true), ScaleByDpi(*s.top, true));
    else CenterFormOnOwner(this, list_);
    if (splitter_) {
        // The result half gets what the condition half leaves, but at least 160. Without scaling,
        // a window 600 high with topHeight 300 gives 300 and 300; with topHeight 500 only 100
        // would remain, so 160 is asked for and the splitter fits the two to the room there is.
        const int lower = ScaleByDpi(160, true);
        const int top = ScaleByDpi(s.topHeight, true);
        splitter_->setSizes({top, std::max(lower, height() - top)});
    }
    // Set as a minimum, so that the layout cannot make the list narrower than it was kept. A
    // stored 100 is raised to 140, and a stored 200 stays.
    lbxCity->setMinimumWidth(ScaleByDpi(std::max(140, s.cityWidth), true));
    chkOmissionAdrs->setChecked(s.omissionAdrs);
    for (int i = 0; i < 6; ++i) lvResult->setColumnWidth(i, ScaleByDpi(s.headerWidths[static_cast<std::size_t>(i)], true));
}

}  // namespace qv
