#include "ListPrtForm.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "AdrsList.h"
#include "AppSubFont.h"
#include "AppSubMsgBox.h"
#include "AppSubText.h"
#include "DateTime.h"
#include "DrawFont.h"
#include "EnterKey.h"
#include "IniFile.h"
#include "ListColorChoice.h"
#include "MessageBoxService.h"
#include "TrimBlanks.h"
#include "PrinterListPrintJob.h"
#include "PrtEdits.h"
#include "PrtGlyphs.h"
#include "PrtInfo.h"
#include "QtText.h"
#include "Settings.h"
#include "SilentAbort.h"
#include "SjisLiteral.h"
#include "TextMetrics.h"
#include "WaitCursor.h"

namespace qv {

namespace {
std::string Trim(std::string_view s) { return std::string(TrimBlanks(s)); }
}  // namespace

namespace {

constexpr int kUnsetPosition = 2147483647;
const char* const kAlignNames[] = {"左", "中央", "右"};
const char* const kPosYNames[] = {"上", "下"};
const char* const kPageTypes[] = {"Page. ***", "- *** -", "*** ページ", "Page. *** / [total]", "- *** / [total] -",
                                  "*** / [total] ページ"};
const char* const kLineButtonNames[] = {"sbtnLineTop",  "sbtnLineHorzCenter", "sbtnLineBottom",
                                        "sbtnLineLeft", "sbtnLineVertCenter", "sbtnLineRight"};
const char* const kLineButtonCaptions[] = {"上", "横中", "下", "左", "縦中", "右"};
// The buttons' pictures by the buttons' names.
const std::pair<const char*, const char*> kButtonGlyphs[] = {
    {"bbtnSaveTemplate", "SAVE"},       {"bbtnDeleteTemplate", "DELETE"},      {"bbtnSet", "CELLSET"},
    {"bbtnDelete", "CELLDEL"},          {"bbtnAllDelete", "CELLALLCLEAR"},     {"bbtnUp", "UP"},
    {"bbtnDown", "DOWN"},               {"sbtnLineTop", "LINETOP"},            {"sbtnLineHorzCenter", "LINEHORZCENTER"},
    {"sbtnLineBottom", "LINEBOTTOM"},   {"sbtnLineLeft", "LINELEFT"},          {"sbtnLineVertCenter", "LINEVERTCENTER"},
    {"sbtnLineRight", "LINERIGHT"},     {"sbtnLineNone", "LINENONE"},          {"sbtnLineOuter", "LINEOUTER"},
    {"sbtnLineInner", "LINEINNER"},     {"sbtnHeaderColor", "COLORSET"},       {"sbtnColor", "COLORSET"},
    {"sbtnHeaderColorDel", "COLORDELETE"}, {"sbtnColorDel", "COLORDELETE"},   {"bbtnPrinterSetup", "PRINTER"},
};
// The window's help context on each page.
constexpr int kPageHelpContexts[] = {134, 136, 137, 138};
// What the item list hands to the chosen list when an item is dragged: its item number.
constexpr const char* kItemMime = "application/x-quvarn-listprint-item";

// The item list gives its dragged entry's item number.
class ItemList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(kItemMime)}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        if (items.isEmpty()) return nullptr;
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kItemMime), QByteArray::number(items.front()->data(Qt::UserRole).toInt()));
        return data;
    }
};

QComboBox* Choices(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const char* s : items) box->addItem(QString::fromUtf8(s));
    return box;
}

QLabel* Panel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(160);
    return l;
}

TDateTime Today() {
    const QDate d = QDate::currentDate();
    return EncodeDateTime(d.year(), d.month(), d.day());
}

// Pen of a line type in the line sample and the type grid: style and width.
QPen LinePen(int type) {
    QPen pen(Qt::black);
    pen.setWidth(type == 1 || type == 4 ? 2 : type == 2 ? 3 : 1);
    if (type == 3 || type == 4) pen.setStyle(Qt::DotLine);
    if (type == 5) pen.setStyle(Qt::DashDotLine);
    return pen;
}

// The six line types as the grid shows them.
class LineTypeDelegate : public QWidget {};

// The colour list drags an entry onto another to exchange them.
class ColorList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void(int, int)> swapped;

protected:
    void dropEvent(QDropEvent* event) override {
        const int from = currentRow();
        QListWidgetItem* target = itemAt(event->position().toPoint());
        event->ignore();
        if (!target || from < 0) return;
        const int to = row(target);
        if (to != from && swapped) swapped(from, to);
    }
};

// The line sample: a table of two columns and two rows with the chosen lines.
class LineSample : public QWidget {
public:
    explicit LineSample(const TRuledLines& lines, QWidget* parent) : QWidget(parent), lines_(lines) {
        setObjectName("pnlLineSample");
        setMinimumSize(120, 80);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QRect r = rect().adjusted(16, 12, -16, -12);
        const int cx = r.center().x(), cy = r.center().y();
        p.setPen(QColor(192, 192, 192));
        for (QPoint c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            p.drawLine(c - QPoint(4, 0), c + QPoint(4, 0));
            p.drawLine(c - QPoint(0, 4), c + QPoint(0, 4));
        }
        const QLine geo[6] = {{r.left(), r.top(), r.right(), r.top()}, {r.left(), cy, r.right(), cy},
                              {r.left(), r.bottom(), r.right(), r.bottom()}, {r.left(), r.top(), r.left(), r.bottom()},
                              {cx, r.top(), cx, r.bottom()}, {r.right(), r.top(), r.right(), r.bottom()}};
        for (int i = 0; i < 6; ++i) {
            if (!lines_.Lines[std::size_t(i)]) continue;
            p.setPen(LinePen(lines_.Types[std::size_t(i)]));
            p.drawLine(geo[i]);
        }
    }

private:
    const TRuledLines& lines_;
};

QIcon LineTypeIcon(int type) {
    QPixmap pm(80, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(LinePen(type));
    p.drawLine(4, 7, 76, 7);
    return QIcon(pm);
}

QIcon ColorSwatch(TColor c) {
    QPixmap pm(120, 14);
    pm.fill(ToQColor(c));
    QPainter p(&pm);
    p.setPen(Qt::gray);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

}  // namespace

TListPrint::TListPrint(QWidget* owner, std::unique_ptr<IListPrintRows> rows, std::vector<int> listItems)
    : QWidget(owner, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      rows_(std::move(rows)),
      listItems_(std::move(listItems)) {
    setObjectName("ListPrint");
    setWindowTitle(QStringLiteral("一覧表の印刷"));
    setAttribute(Qt::WA_DeleteOnClose);
    InstallFontSubstitutes();

    formats_ = BuildItemFormats();
    const IniFile ini(SettingsFilePath());
    TListPrintSettings s = ReadListPrintSettings(ini);
    layout_ = s.Layout;
    layout_.PrintDate = Today();
    lines_.Lines = layout_.Lines;
    lines_.Types = layout_.LineTypes;
    printer_ = std::make_unique<TPrinterInfo>(std::filesystem::path(G().gUserPath) / "LstPrint.pi");

    auto* v = new QVBoxLayout(this);
    auto* tabs = new QHBoxLayout;
    pageButtons_ = new QButtonGroup(this);
    const char* pageNames[] = {"印刷内容", "書式", "罫線・色", "範囲・プリンター"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("sbtnPage%1").arg(i));
        b->setText(QString::fromUtf8(pageNames[i]));
        b->setCheckable(true);
        b->setMinimumWidth(120);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        pageButtons_->addButton(b, i);
        tabs->addWidget(b);
    }
    tabs->addStretch(1);
    v->addLayout(tabs);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("pcMain");
    pages_->addWidget(BuildContentsPage());
    pages_->addWidget(BuildFormatPage());
    pages_->addWidget(BuildLinesPage());
    pages_->addWidget(BuildRangePage());
    v->addWidget(pages_, 1);
    connect(pageButtons_, &QButtonGroup::idClicked, this, &TListPrint::ShowPage);
    for (const auto& [name, glyph] : kButtonGlyphs)
        for (QAbstractButton* b : findChildren<QAbstractButton*>(QString::fromLatin1(name))) SetPrintGlyph(b, glyph);

    auto* bottom = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    btnPreview_ = button("bbtnPreview", "プレビューを開く");
    btnSave_ = button("bbtnSaveSettings", "設定保存");
    btnPrint_ = button("bbtnPrint", "印刷");
    btnClose_ = button("bbtnClose", "閉じる");
    bottom->addWidget(btnPreview_);
    bottom->addWidget(btnSave_);
    bottom->addStretch(1);
    bottom->addWidget(btnPrint_);
    bottom->addWidget(btnClose_);
    v->addLayout(bottom);
    connect(btnPreview_, &QPushButton::clicked, this, &TListPrint::TogglePreview);
    connect(btnSave_, &QPushButton::clicked, this, [this] {
        CollectLayout();
        WriteSettings();
    });
    connect(btnPrint_, &QPushButton::clicked, this, [this] { PrintList(); });
    connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    range_ = FitDataRange(s.BeginPos, s.EndPos, rows_->RecordCount());
    InitControls();

    // The templates: the list layout and, when the settings held columns, the last layout.
    templates_.Load(G().gExePath, G().gDataPath, listItems_, s.Columns, formats_);
    FillTemplateTypes();
    FillTemplateNames();
    qApp->installEventFilter(this);

    const int left = ini.ReadInteger(kListPrintSection, "Left", kUnsetPosition);
    const int top = ini.ReadInteger(kListPrintSection, "Top", kUnsetPosition);
    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(640, 480)));
    if (left != kUnsetPosition && top != kUnsetPosition) move(ScaleByDpi(left, true), ScaleByDpi(top, true));
    else CenterFormOnOwner(this, nullptr);
    ShowPage(0);
}

TListPrint::~TListPrint() {
    qApp->removeEventFilter(this);
    WritePosition();
}

// ---- pages ----

QWidget* TListPrint::BuildContentsPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* columns = new QGroupBox(QStringLiteral("印刷項目の設定"), page);
    auto* g = new QGridLayout(columns);
    auto* tpl = new QHBoxLayout;
    tpl->addWidget(new QLabel(QStringLiteral("テンプレート："), columns));
    cbTemplateType_ = new QComboBox(columns);
    cbTemplateType_->setObjectName("cbxTemplateType");
    tpl->addWidget(cbTemplateType_);
    cbTemplate_ = new QComboBox(columns);
    cbTemplate_->setObjectName("cbxTemplateName");
    cbTemplate_->setEditable(true);
    cbTemplate_->setInsertPolicy(QComboBox::NoInsert);
    cbTemplate_->setMinimumWidth(200);
    tpl->addWidget(cbTemplate_, 1);
    btnSaveTpl_ = new QToolButton(columns);
    btnSaveTpl_->setObjectName("bbtnSaveTemplate");
    btnSaveTpl_->setText(QStringLiteral("保存"));
    btnDeleteTpl_ = new QToolButton(columns);
    btnDeleteTpl_->setObjectName("bbtnDeleteTemplate");
    btnDeleteTpl_->setText(QStringLiteral("削除"));
    tpl->addWidget(btnSaveTpl_);
    tpl->addWidget(btnDeleteTpl_);
    g->addLayout(tpl, 0, 0, 1, 4);
    connect(cbTemplateType_, &QComboBox::activated, this, [this] { FillTemplateNames(); });
    connect(cbTemplate_, &QComboBox::activated, this, &TListPrint::SelectTemplate);
    connect(btnSaveTpl_, &QToolButton::clicked, this, &TListPrint::SaveTemplate);
    connect(btnDeleteTpl_, &QToolButton::clicked, this, &TListPrint::DeleteTemplate);
    lbItem_ = new ItemList(columns);
    lbItem_->setDragEnabled(true);
    lbItem_->setDragDropMode(QAbstractItemView::DragOnly);
    lbItem_->setObjectName("lbxSrc");
    lbItem_->setMinimumSize(170, 260);
    g->addWidget(new QLabel(QStringLiteral("項目名："), columns), 1, 0);
    g->addWidget(lbItem_, 2, 0);
    auto* mid = new QVBoxLayout;
    auto tool = [&](const char* name, const char* caption) {
        auto* b = new QToolButton(columns);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(caption));
        b->setMinimumWidth(56);
        mid->addWidget(b);
        return b;
    };
    mid->addStretch(1);
    btnAdd_ = tool("bbtnSet", "セット");
    btnRemove_ = tool("bbtnDelete", "削除");
    btnClear_ = tool("bbtnAllDelete", "全削除");
    mid->addSpacing(12);
    btnUp_ = tool("bbtnUp", "↑");
    btnDown_ = tool("bbtnDown", "↓");
    mid->addStretch(1);
    g->addLayout(mid, 2, 1);
    lvColumn_ = new QTableWidget(0, 3, columns);
    lvColumn_->setObjectName("lbxDest");
    lvColumn_->setHorizontalHeaderLabels({QStringLiteral("印刷する項目"), QStringLiteral("幅"), QStringLiteral("配置")});
    lvColumn_->verticalHeader()->hide();
    lvColumn_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvColumn_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvColumn_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvColumn_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvColumn_->setMinimumSize(300, 260);
    lvColumn_->setAcceptDrops(true);
    lvColumn_->viewport()->setAcceptDrops(true);
    lvColumn_->viewport()->installEventFilter(this);
    g->addWidget(new QLabel(QStringLiteral("印刷順："), columns), 1, 2);
    g->addWidget(lvColumn_, 2, 2, 1, 2);
    auto* wa = new QHBoxLayout;
    wa->addWidget(new QLabel(QStringLiteral("項目幅："), columns));
    edWidth_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, kListPrintMaxWidth, 3, columns);
    edWidth_->setObjectName("edtSize");
    edWidth_->setMaximumWidth(70);
    wa->addWidget(edWidth_);
    wa->addWidget(new QLabel(QStringLiteral("(半角文字数)"), columns));
    wa->addSpacing(12);
    wa->addWidget(new QLabel(QStringLiteral("横位置："), columns));
    cbAlign_ = Choices(columns, "cbxAlign", {kAlignNames[0], kAlignNames[1], kAlignNames[2]});
    wa->addWidget(cbAlign_);
    wa->addStretch(1);
    g->addLayout(wa, 3, 2, 1, 2);
    h->addWidget(columns, 3);

    connect(btnAdd_, &QToolButton::clicked, this, [this] {
        QListWidgetItem* it = lbItem_->currentItem();
        if (!it) return;
        const int row = std::max(0, lvColumn_->currentRow());
        if (editor_.Add(it->data(Qt::UserRole).toInt(), row < 0 ? editor_.Count() : row, formats_))
            ColumnsChanged(std::min(row + 1, editor_.Count()));
    });
    connect(lbItem_, &QListWidget::itemDoubleClicked, btnAdd_, &QToolButton::click);
    connect(lvColumn_, &QTableWidget::cellDoubleClicked, btnRemove_, &QToolButton::click);
    connect(btnRemove_, &QToolButton::clicked, this, [this] {
        const int row = lvColumn_->currentRow();
        if (editor_.Remove(row)) ColumnsChanged(std::min(row, editor_.Count()));
    });
    connect(btnClear_, &QToolButton::clicked, this, [this] {
        editor_.Clear();
        ColumnsChanged(0);
    });
    connect(btnUp_, &QToolButton::clicked, this, [this] {
        const int row = lvColumn_->currentRow();
        if (editor_.MoveUp(row)) ColumnsChanged(row - 1);
    });
    connect(btnDown_, &QToolButton::clicked, this, [this] {
        const int row = lvColumn_->currentRow();
        if (editor_.MoveDown(row)) ColumnsChanged(row + 1);
    });
    connect(lvColumn_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (filling_) return;
        filling_ = true;
        const bool end = editor_.IsEndRow(row);
        edWidth_->setEnabled(!end && row >= 0);
        cbAlign_->setEnabled(!end && row >= 0);
        if (!end && row >= 0) {
            edWidth_->SetValue(editor_.Columns[std::size_t(row)].Width);
            cbAlign_->setCurrentIndex(editor_.Columns[std::size_t(row)].Align);
        }
        filling_ = false;
        UpdateColumnButtons();
    });
    connect(edWidth_, &TPrtNumberEdit::valueChanged, this, [this](int w) {
        const int row = lvColumn_->currentRow();
        if (editor_.SetWidth(row, w)) ColumnsChanged(row);
    });
    connect(cbAlign_, &QComboBox::activated, this, [this](int a) {
        const int row = lvColumn_->currentRow();
        if (editor_.SetAlign(row, a)) ColumnsChanged(row);
    });

    auto* extra = new QGroupBox(QStringLiteral("付加情報"), page);
    auto* e = new QGridLayout(extra);
    chkIgnoreTdfkn_ = new QCheckBox(QStringLiteral("都道府県名は印刷しない"), extra);
    chkIgnoreTdfkn_->setObjectName("chkIgnoreTdfkn");
    e->addWidget(chkIgnoreTdfkn_, 0, 0, 1, 3);
    e->addWidget(new QLabel(QStringLiteral("タイトル："), extra), 1, 0);
    edTitle_ = new QLineEdit(extra);
    edTitle_->setObjectName("edTitle");
    edTitle_->setMaxLength(200);
    e->addWidget(edTitle_, 2, 0, 1, 2);
    cbTitlePos_ = Choices(extra, "cbTitlePos", {kAlignNames[0], kAlignNames[1], kAlignNames[2]});
    e->addWidget(cbTitlePos_, 2, 2);
    chkDate_ = new QCheckBox(QStringLiteral("日付を表示する"), extra);
    chkDate_->setObjectName("chkDate");
    e->addWidget(chkDate_, 3, 0, 1, 3);
    dtDate_ = new QDateEdit(QDate::currentDate(), extra);
    dtDate_->setObjectName("dtpDate");
    dtDate_->setDisplayFormat("yyyy/MM/dd");
    e->addWidget(dtDate_, 4, 0);
    cbDatePosX_ = Choices(extra, "cbDatePosX", {kAlignNames[0], kAlignNames[1], kAlignNames[2]});
    cbDatePosY_ = Choices(extra, "cbDatePosY", {kPosYNames[0], kPosYNames[1]});
    e->addWidget(cbDatePosX_, 4, 1);
    e->addWidget(cbDatePosY_, 4, 2);
    chkPage_ = new QCheckBox(QStringLiteral("ページ数を表示する"), extra);
    chkPage_->setObjectName("chkPage");
    e->addWidget(chkPage_, 5, 0, 1, 3);
    cbPageType_ = Choices(extra, "cbPageType", {kPageTypes[0], kPageTypes[1], kPageTypes[2], kPageTypes[3], kPageTypes[4], kPageTypes[5]});
    e->addWidget(cbPageType_, 6, 0);
    cbPagePosX_ = Choices(extra, "cbPagePosX", {kAlignNames[0], kAlignNames[1], kAlignNames[2]});
    cbPagePosY_ = Choices(extra, "cbPagePosY", {kPosYNames[0], kPosYNames[1]});
    e->addWidget(cbPagePosX_, 6, 1);
    e->addWidget(cbPagePosY_, 6, 2);
    e->setRowStretch(7, 1);
    h->addWidget(extra, 2);
    for (QCheckBox* c : {chkIgnoreTdfkn_, chkDate_, chkPage_}) ShowCheckedInBlue(c);

    connect(chkIgnoreTdfkn_, &QCheckBox::toggled, this, &TListPrint::SettingChanged);
    connect(edTitle_, &QLineEdit::textEdited, this, &TListPrint::SettingChanged);
    connect(edTitle_, &QLineEdit::editingFinished, this, [this] {
        const bool empty = TrimBlanks(edTitle_->text()).isEmpty();
        if (empty != titleWasEmpty_) {
            titleWasEmpty_ = empty;
            CollectLayout();
            CalcRecordsPerPage();
        }
    });
    connect(cbTitlePos_, &QComboBox::activated, this, &TListPrint::SettingChanged);
    connect(dtDate_, &QDateEdit::dateChanged, this, &TListPrint::SettingChanged);
    connect(cbPageType_, &QComboBox::activated, this, &TListPrint::SettingChanged);
    auto toggled = [this] {
        if (filling_) return;
        dtDate_->setEnabled(chkDate_->isChecked());
        cbDatePosX_->setEnabled(chkDate_->isChecked());
        cbDatePosY_->setEnabled(chkDate_->isChecked());
        cbPageType_->setEnabled(chkPage_->isChecked());
        cbPagePosX_->setEnabled(chkPage_->isChecked());
        cbPagePosY_->setEnabled(chkPage_->isChecked());
        SettingChanged();
        CalcRecordsPerPage();
    };
    connect(chkDate_, &QCheckBox::toggled, this, toggled);
    connect(chkPage_, &QCheckBox::toggled, this, toggled);
    for (QComboBox* b : {cbDatePosX_, cbDatePosY_, cbPagePosX_, cbPagePosY_})
        connect(b, &QComboBox::activated, this, [this] {
            SettingChanged();
            CalcRecordsPerPage();
        });
    return page;
}

QWidget* TListPrint::BuildFormatPage() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto* fontBox = new QGroupBox(QStringLiteral("フォント"), page);
    auto* f = new QGridLayout(fontBox);
    lbFont_ = new QListWidget(fontBox);
    lbFont_->setObjectName("lbFont");
    lbFont_->setMinimumSize(220, 200);
    f->addWidget(new QLabel(QStringLiteral("フォント名："), fontBox), 0, 0);
    f->addWidget(lbFont_, 1, 0, 4, 1);
    f->addWidget(new QLabel(QStringLiteral("サイズ："), fontBox), 0, 1);
    cbSize_ = new QComboBox(fontBox);
    cbSize_->setObjectName("cbFontSize");
    for (int i = 0; i < 24; ++i) cbSize_->addItem(QString::number(ListPrintFontSizeAt(i)));
    f->addWidget(cbSize_, 1, 1);
    chkBold_ = new QCheckBox(QStringLiteral("太字"), fontBox);
    chkBold_->setObjectName("chkBold");
    chkItalic_ = new QCheckBox(QStringLiteral("斜体"), fontBox);
    chkItalic_->setObjectName("chkItalic");
    f->addWidget(chkBold_, 2, 1);
    f->addWidget(chkItalic_, 3, 1);
    ShowCheckedInBlue(chkBold_);
    ShowCheckedInBlue(chkItalic_);
    f->addWidget(new QLabel(QStringLiteral("文字セット："), fontBox), 5, 0);
    pnlCharset_ = Panel(fontBox, "pnlCharset");
    f->addWidget(pnlCharset_, 5, 1);
    pnlSample_ = Panel(fontBox, "pnlSample");
    pnlSample_->setAlignment(Qt::AlignCenter);
    pnlSample_->setMinimumHeight(64);
    f->addWidget(pnlSample_, 6, 0, 1, 2);
    g->addWidget(fontBox, 0, 0, 3, 1);

    auto* other = new QGroupBox(QStringLiteral("行と余白"), page);
    auto* o = new QGridLayout(other);
    o->addWidget(new QLabel(QStringLiteral("１件の行数："), other), 0, 0);
    cbRows_ = Choices(other, "cbRowCount", {"1行", "2行", "3行"});
    o->addWidget(cbRows_, 0, 1, 1, 2);
    o->addWidget(new QLabel(QStringLiteral("余白："), other), 1, 0);
    o->addWidget(new QLabel(QStringLiteral("左"), other), 1, 1);
    edMarginX_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Decimal, 0, kListPrintMaxMargin, 4, other);
    edMarginX_->setObjectName("edMarginX");
    o->addWidget(edMarginX_, 1, 2);
    o->addWidget(new QLabel(QStringLiteral("mm"), other), 1, 3);
    o->addWidget(new QLabel(QStringLiteral("上"), other), 2, 1);
    edMarginY_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Decimal, 0, kListPrintMaxMargin, 4, other);
    edMarginY_->setObjectName("edMarginY");
    o->addWidget(edMarginY_, 2, 2);
    o->addWidget(new QLabel(QStringLiteral("mm"), other), 2, 3);
    o->addWidget(new QLabel(QStringLiteral("１ページあたりの件数："), other), 3, 0, 1, 2);
    lblPerPage_ = new QLabel(other);
    lblPerPage_->setObjectName("lblRecordsPerPage");
    o->addWidget(lblPerPage_, 3, 2, 1, 2);
    o->setRowStretch(4, 1);
    g->addWidget(other, 0, 1);

    connect(lbFont_, &QListWidget::currentRowChanged, this, [this] {
        UpdateSample();
        SettingChanged();
        CalcRecordsPerPage();
    });
    connect(cbSize_, &QComboBox::activated, this, [this] {
        UpdateSample();
        SettingChanged();
        CalcRecordsPerPage();
    });
    for (QCheckBox* c : {chkBold_, chkItalic_})
        connect(c, &QCheckBox::toggled, this, [this] {
            UpdateSample();
            SettingChanged();
        });
    connect(cbRows_, &QComboBox::activated, this, [this] {
        SettingChanged();
        CalcRecordsPerPage();
    });
    connect(edMarginX_, &TPrtNumberEdit::valueChanged, this, [this] {
        SettingChanged();
        CalcRecordsPerPage();
    });
    // The top margin's new value is in place only once its editor has finished with the event.
    connect(edMarginY_, &TPrtNumberEdit::valueChanged, this, [this] {
        QMetaObject::invokeMethod(this, [this] {
            SettingChanged();
            CalcRecordsPerPage();
        }, Qt::QueuedConnection);
    });
    return page;
}

QWidget* TListPrint::BuildLinesPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* lines = new QGroupBox(QStringLiteral("罫線"), page);
    auto* g = new QGridLayout(lines);
    g->addWidget(new QLabel(QStringLiteral("線の種類："), lines), 0, 0);
    grdLineType_ = new QListWidget(lines);
    grdLineType_->setObjectName("grdLineType");
    grdLineType_->setIconSize(QSize(80, 14));
    for (int t = 0; t < 6; ++t) grdLineType_->addItem(new QListWidgetItem(LineTypeIcon(t), QString()));
    grdLineType_->setCurrentRow(0);
    grdLineType_->setFixedSize(110, 6 * 20 + 6);
    grdLineType_->setStyleSheet("QListWidget::item:selected { background: #bfdfff; border: 1px dotted black; }");
    g->addWidget(grdLineType_, 1, 0, 3, 1, Qt::AlignTop);
    g->addWidget(new QLabel(QStringLiteral("罫線："), lines), 0, 1);
    auto* buttons = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        btnLine_[i] = new QToolButton(lines);
        btnLine_[i]->setObjectName(kLineButtonNames[i]);
        btnLine_[i]->setText(QString::fromUtf8(kLineButtonCaptions[i]));
        btnLine_[i]->setCheckable(true);
        btnLine_[i]->setMinimumWidth(44);
        buttons->addWidget(btnLine_[i], i / 3, i % 3);
        connect(btnLine_[i], &QToolButton::clicked, this, [this, i] { PressLine(TLineButton(i)); });
    }
    const std::pair<const char*, const char*> groups[] = {{"sbtnLineNone", "なし"}, {"sbtnLineOuter", "外枠"}, {"sbtnLineInner", "内側"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(lines);
        b->setObjectName(groups[i].first);
        b->setText(QString::fromUtf8(groups[i].second));
        b->setMinimumWidth(44);
        buttons->addWidget(b, 2, i);
        connect(b, &QToolButton::clicked, this, [this, i] { PressLine(TLineButton(int(TLineButton::None) + i)); });
    }
    g->addLayout(buttons, 1, 1);
    pnlLineSample_ = new LineSample(lines_, lines);
    g->addWidget(pnlLineSample_, 2, 1);
    auto* iv = new QHBoxLayout;
    iv->addWidget(new QLabel(QStringLiteral("水平線の間隔："), lines));
    edInterval_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, 20, 2, lines);
    edInterval_->setObjectName("edInterval");
    edInterval_->setMaximumWidth(60);
    iv->addWidget(edInterval_);
    iv->addWidget(new QLabel(QStringLiteral("行おき"), lines));
    iv->addStretch(1);
    g->addLayout(iv, 3, 1);
    g->setRowStretch(4, 1);
    h->addWidget(lines, 3);
    connect(edInterval_, &TPrtNumberEdit::valueChanged, this, &TListPrint::SettingChanged);

    auto* colors = new QGroupBox(QStringLiteral("背景色"), page);
    auto* c = new QGridLayout(colors);
    c->addWidget(new QLabel(QStringLiteral("項目名："), colors), 0, 0);
    pnlHeaderColor_ = Panel(colors, "pnlHeaderColor");
    pnlHeaderColor_->setAlignment(Qt::AlignCenter);
    pnlHeaderColor_->setAutoFillBackground(true);
    c->addWidget(pnlHeaderColor_, 0, 1);
    auto colorButton = [&](const char* name, const char* caption, int row, int col) {
        auto* b = new QToolButton(colors);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(caption));
        c->addWidget(b, row, col);
        return b;
    };
    connect(colorButton("sbtnHeaderColor", "色の設定", 0, 2), &QToolButton::clicked, this, [this] { ChooseColor(true); });
    connect(colorButton("sbtnHeaderColorDel", "解除", 0, 3), &QToolButton::clicked, this, [this] {
        if (!layout_.HeaderColorExists) return;
        layout_.HeaderColorExists = false;
        UpdateHeaderPanel();
        SettingChanged();
    });
    c->addWidget(new QLabel(QStringLiteral("データ："), colors), 1, 0);
    auto* list = new ColorList(colors);
    lbColor_ = list;
    lbColor_->setObjectName("lbColor");
    lbColor_->setIconSize(QSize(120, 14));
    lbColor_->setDragDropMode(QAbstractItemView::InternalMove);
    lbColor_->setMinimumHeight(200);
    list->swapped = [this](int a, int b) {
        std::swap(layout_.Colors[std::size_t(a)], layout_.Colors[std::size_t(b)]);
        FillColorList(b);
        SettingChanged();
    };
    c->addWidget(lbColor_, 1, 1, 3, 1);
    c->setRowStretch(3, 1);
    connect(colorButton("sbtnColor", "色の追加", 1, 2), &QToolButton::clicked, this, [this] { ChooseColor(false); });
    connect(colorButton("sbtnColorDel", "削除", 1, 3), &QToolButton::clicked, this, [this] {
        const int row = lbColor_->currentRow();
        if (row < 0 || row >= int(layout_.Colors.size())) return;
        layout_.Colors.erase(layout_.Colors.begin() + row);
        FillColorList(std::min(row, int(layout_.Colors.size()) - 1));
        SettingChanged();
    });
    h->addWidget(colors, 2);
    return page;
}

QWidget* TListPrint::BuildRangePage() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto* sel = new QGroupBox(QStringLiteral("印刷データの選択"), page);
    auto* s = new QGridLayout(sel);
    const char* names[] = {"一覧で選択したデータ", "数値で範囲を指定", "一覧に表示されているすべてのデータ"};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        rbSelect_[i] = new QRadioButton(QString::fromUtf8(names[i]), sel);
        rbSelect_[i]->setObjectName(QStringLiteral("rbSelect%1").arg(i));
        group->addButton(rbSelect_[i], i);
        ShowCheckedInBlue(rbSelect_[i]);
    }
    s->addWidget(rbSelect_[0], 0, 0, 1, 5);
    s->addWidget(rbSelect_[1], 1, 0, 1, 5);
    edBegin_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 0, 0, 6, sel);
    edBegin_->setObjectName("edBegin");
    edEnd_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 0, 0, 6, sel);
    edEnd_->setObjectName("edEnd");
    s->addItem(new QSpacerItem(24, 1), 2, 0);
    s->addWidget(edBegin_, 2, 1);
    s->addWidget(new QLabel(QStringLiteral("件目 ～"), sel), 2, 2);
    s->addWidget(edEnd_, 2, 3);
    s->addWidget(new QLabel(QStringLiteral("件目"), sel), 2, 4);
    s->addWidget(rbSelect_[2], 3, 0, 1, 5);
    auto* cnt = new QHBoxLayout;
    cnt->addWidget(new QLabel(QStringLiteral("印刷データ件数："), sel));
    lblCount_ = new QLabel(sel);
    lblCount_->setObjectName("lblRecordCount");
    cnt->addWidget(lblCount_);
    cnt->addStretch(1);
    s->addLayout(cnt, 4, 0, 1, 5);
    g->addWidget(sel, 0, 0);
    connect(group, &QButtonGroup::idClicked, this, &TListPrint::DataSelectChosen);
    connect(edBegin_, &TPrtNumberEdit::valueChanged, this, [this](int v) { RangeTyped(true, v); });
    connect(edEnd_, &TPrtNumberEdit::valueChanged, this, [this](int v) { RangeTyped(false, v); });

    auto* copies = new QGroupBox(QStringLiteral("部数"), page);
    auto* c = new QGridLayout(copies);
    c->addWidget(new QLabel(QStringLiteral("印刷部数："), copies), 0, 0);
    edCopies_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, 100, 3, copies);
    edCopies_->setObjectName("edCopies");
    c->addWidget(edCopies_, 0, 1);
    c->addWidget(new QLabel(QStringLiteral("部"), copies), 0, 2);
    c->addWidget(new QLabel(QStringLiteral("用紙枚数："), copies), 1, 0);
    lblSheets_ = new QLabel(copies);
    lblSheets_->setObjectName("lblSheetCount");
    c->addWidget(lblSheets_, 1, 1, 1, 2);
    g->addWidget(copies, 1, 0);
    connect(edCopies_, &TPrtNumberEdit::valueChanged, this, [this](int n) {
        layout_.Copies = n;
        lblSheets_->setText(FromCp932(SheetCountText({recordsPerPage_, sheetCount_}, n)));
    });

    auto* prn = new QGroupBox(QStringLiteral("プリンターの設定"), page);
    auto* p = new QGridLayout(prn);
    p->addWidget(new QLabel(QStringLiteral("プリンター名："), prn), 0, 0);
    pnlPrinter_ = Panel(prn, "pnlPrinter");
    p->addWidget(pnlPrinter_, 0, 1);
    p->addWidget(new QLabel(QStringLiteral("用紙サイズ："), prn), 1, 0);
    pnlPaper_ = Panel(prn, "pnlPaper");
    p->addWidget(pnlPaper_, 1, 1);
    p->addWidget(new QLabel(QStringLiteral("印刷方向："), prn), 2, 0);
    pnlOrientation_ = Panel(prn, "pnlOrientation");
    p->addWidget(pnlOrientation_, 2, 1);
    auto* setup = new QPushButton(QStringLiteral("設定"), prn);
    setup->setObjectName("bbtnPrinterSetup");
    setup->setAutoDefault(false);
    p->addWidget(setup, 3, 1, Qt::AlignRight);
    p->setRowStretch(4, 1);
    g->addWidget(prn, 0, 1, 2, 1);
    connect(setup, &QPushButton::clicked, this, [this] {
        printer_->SetCopies(edCopies_->Value());
        // The dialog shows the list's own printer and paper, not what a print editor left there.
        printer_->Select();
        if (!ExecutePrintSetup(this)) return;
        printer_->ReadCurrentPrinter();
        edCopies_->SetValue(printer_->GetCopies());
        layout_.Copies = edCopies_->Value();
        ReadPrinterPanels();
        CalcRecordsPerPage();
        RefreshPreview();
    });
    g->setRowStretch(2, 1);
    return page;
}

// ---- controls from the settings ----

void TListPrint::InitControls() {
    filling_ = true;
    chkIgnoreTdfkn_->setChecked(layout_.IgnoreTdfkn);
    edTitle_->setText(FromCp932(Trim(layout_.Title)));
    titleWasEmpty_ = edTitle_->text().isEmpty();
    cbTitlePos_->setCurrentIndex(layout_.TitlePosX);
    chkDate_->setChecked(layout_.ViewDate);
    cbDatePosX_->setCurrentIndex(layout_.DatePosX);
    cbDatePosY_->setCurrentIndex(layout_.DatePosY);
    chkPage_->setChecked(layout_.ViewPage);
    cbPageType_->setCurrentIndex(layout_.PageType);
    cbPagePosX_->setCurrentIndex(layout_.PagePosX);
    cbPagePosY_->setCurrentIndex(layout_.PagePosY);
    for (QWidget* w : std::initializer_list<QWidget*>{dtDate_, cbDatePosX_, cbDatePosY_}) w->setEnabled(layout_.ViewDate);
    for (QWidget* w : std::initializer_list<QWidget*>{cbPageType_, cbPagePosX_, cbPagePosY_}) w->setEnabled(layout_.ViewPage);

    lbFont_->clear();
    int fontRow = 0;
    for (const FontListEntry& f : ListFontNames(false, false)) {
        if (f.charset != kAnsiCharset && f.charset != kShiftJisCharset) continue;
        auto* it = new QListWidgetItem(FromCp932(f.name), lbFont_);
        it->setData(Qt::UserRole, f.charset);
        if (f.name == layout_.FontName) fontRow = lbFont_->count() - 1;
    }
    // The stored face is kept even where this machine lacks it, so that it is written back as it was.
    if (lbFont_->count() == 0 || lbFont_->item(fontRow)->text() != FromCp932(layout_.FontName)) {
        const QString stored = FromCp932(layout_.FontName);
        const auto found = lbFont_->findItems(stored, Qt::MatchExactly);
        if (found.isEmpty()) {
            auto* it = new QListWidgetItem(stored);
            it->setData(Qt::UserRole, layout_.FontCharset);
            lbFont_->insertItem(0, it);
            fontRow = 0;
        } else {
            fontRow = lbFont_->row(found.front());
        }
    }
    lbFont_->setCurrentRow(fontRow);
    cbSize_->setCurrentIndex(std::max(0, ListPrintFontSizeIndex(layout_.FontSize)));
    chkBold_->setChecked(layout_.FontStyle & 1);
    chkItalic_->setChecked(layout_.FontStyle & 2);
    UpdateSample();
    cbRows_->setCurrentIndex(layout_.RowCount - 1);
    edMarginX_->SetValue(layout_.OffsetX);
    edMarginY_->SetValue(layout_.OffsetY);

    UpdateLineButtons();
    edInterval_->SetValue(layout_.HorzInterval);
    UpdateHeaderPanel();
    FillColorList(0);

    edBegin_->SetBounds(range_.BeginMin, range_.BeginMax);
    edEnd_->SetBounds(range_.EndMin, range_.EndMax);
    edBegin_->SetValue(range_.BeginPos);
    edEnd_->SetValue(range_.EndPos);
    edCopies_->SetValue(layout_.Copies);
    ReadPrinterPanels();
    filling_ = false;
    CalcRecordsPerPage();
    rbSelect_[layout_.DataSelect]->setChecked(true);
    DataSelectChosen(layout_.DataSelect);
}

void TListPrint::ReadPrinterPanels() {
    pnlPrinter_->setText(FromCp932(printer_->Device));
    int error = 0;
    std::string paper;
    printer_->GetPaperName(error, paper);
    static const char* const kPaperErrors[] = {"", "用紙の種類数が取得できませんでした  ", "用紙名が取得できませんでした  ",
                                               "用紙サイズが取得できませんでした  "};
    if (error > 0 && error < 4) {
        pnlPaper_->clear();
        ShowMessage(text::Sjis(kPaperErrors[error]), MB_ICONERROR);
    } else {
        pnlPaper_->setText(FromCp932(paper));
    }
    pnlOrientation_->setText(printer_->GetOrientation() == 2 ? QStringLiteral("横") : QStringLiteral("縦"));
}

void TListPrint::UpdateSample() {
    QListWidgetItem* it = lbFont_->currentItem();
    const int charset = it ? it->data(Qt::UserRole).toInt() : kShiftJisCharset;
    QFont f(DrawFamily(it ? it->text() : QString()));
    f.setPointSize(ListPrintFontSizeAt(std::max(0, cbSize_->currentIndex())));
    f.setBold(chkBold_->isChecked());
    f.setItalic(chkItalic_->isChecked());
    pnlSample_->setFont(f);
    pnlCharset_->setText(charset == kAnsiCharset ? QStringLiteral("欧文") : QStringLiteral("日本語"));
    pnlSample_->setText(charset == kAnsiCharset ? QStringLiteral("AaBbYyZz 123") : QStringLiteral("あア亜 AaBb 123"));
}

void TListPrint::UpdateLineButtons() {
    for (int i = 0; i < 6; ++i) btnLine_[i]->setChecked(lines_.Lines[std::size_t(i)]);
    pnlLineSample_->update();
}

void TListPrint::PressLine(TLineButton button) {
    const bool topBottom = PressLineButton(lines_, button, std::max(0, grdLineType_->currentRow()));
    UpdateLineButtons();
    SettingChanged();
    if (topBottom) CalcRecordsPerPage();
}

void TListPrint::UpdateHeaderPanel() {
    QPalette p = pnlHeaderColor_->palette();
    p.setColor(QPalette::Window, layout_.HeaderColorExists ? ToQColor(layout_.HeaderColor) : palette().color(QPalette::Button));
    pnlHeaderColor_->setPalette(p);
    pnlHeaderColor_->setText(layout_.HeaderColorExists ? QString() : QStringLiteral("なし"));
}

void TListPrint::FillColorList(int select) {
    lbColor_->clear();
    for (std::size_t i = 0; i < layout_.Colors.size(); ++i)
        lbColor_->addItem(new QListWidgetItem(ColorSwatch(layout_.Colors[i]), QString::number(i + 1)));
    if (select >= 0 && select < lbColor_->count()) lbColor_->setCurrentRow(select);
}

void TListPrint::ChooseColor(bool header) {
    if (!header && int(layout_.Colors.size()) >= kListPrintMaxColors) return;
    const int row = lbColor_->currentRow();
    const TColor initial = header ? (layout_.HeaderColorExists ? layout_.HeaderColor : kWhite)
                                  : (row >= 0 && row < int(layout_.Colors.size()) ? layout_.Colors[std::size_t(row)] : kWhite);
    const auto chosen = ChooseListPrintColor(this, initial, frameGeometry().topLeft() + QPoint(15, 15));
    if (!chosen) return;
    if (header) {
        layout_.HeaderColor = *chosen;
        layout_.HeaderColorExists = true;
        UpdateHeaderPanel();
    } else {
        const int at = row < 0 || row >= int(layout_.Colors.size()) - 1 ? int(layout_.Colors.size()) : row + 1;
        layout_.Colors.insert(layout_.Colors.begin() + at, *chosen);
        FillColorList(at);
    }
    SettingChanged();
}

// ---- columns and templates ----

void TListPrint::FillTemplateTypes() {
    cbTemplateType_->clear();
    cbTemplateType_->addItem(QStringLiteral("オリジナル"));
    if (!templates_.Custom.empty()) cbTemplateType_->addItem(QStringLiteral("カスタム"));
    cbTemplateType_->setCurrentIndex(cbTemplateType_->count() - 1);
}

bool TListPrint::CustomChosen() const { return cbTemplateType_->currentIndex() == 1; }

void TListPrint::FillTemplateNames() {
    const QString remembered = cbTemplate_->currentText();
    cbTemplate_->clear();
    for (const TListTemplate& t : CustomChosen() ? templates_.Custom : templates_.Shipped) cbTemplate_->addItem(FromCp932(t.Name));
    int index = cbTemplate_->count() > 0 ? 0 : -1;
    for (int i = 0; i < cbTemplate_->count(); ++i)
        if (cbTemplate_->itemText(i) == remembered) index = i;
    cbTemplate_->setCurrentIndex(index);
    SelectTemplate(index);
}

void TListPrint::SelectTemplate(int index) {
    const TListTemplateList& list = CustomChosen() ? templates_.Custom : templates_.Shipped;
    if (index >= 0 && index < int(list.size())) {
        editor_.Columns = list[std::size_t(index)].Columns;
        cbTemplate_->setCurrentIndex(index);
    }
    btnSaveTpl_->setEnabled(templates_.CanSaveMore());
    btnDeleteTpl_->setEnabled(CustomChosen() && index >= 0 && !templates_.IsReserved(index));
    ColumnsChanged(0);
}

void TListPrint::SaveTemplate() {
    const std::string name = ToCp932(cbTemplate_->currentText());
    const int selected = CustomChosen() ? cbTemplate_->currentIndex() : -1;
    const bool hadCustom = cbTemplateType_->count() > 1;
    const std::optional<int> at = templates_.SaveTemplate(name, selected, editor_.Columns, G().gDataPath);
    if (!at) {
        cbTemplate_->setFocus();
        return;
    }
    if (!hadCustom) FillTemplateTypes();
    cbTemplateType_->setCurrentIndex(1);
    cbTemplate_->setEditText(FromCp932(templates_.Custom[std::size_t(*at)].Name));
    FillTemplateNames();
    cbTemplate_->setFocus();
}

void TListPrint::DeleteTemplate() {
    if (!templates_.DeleteTemplate(ToCp932(cbTemplate_->currentText()), G().gDataPath)) return;
    if (templates_.Custom.empty()) FillTemplateTypes();
    FillTemplateNames();
}

void TListPrint::FillItemList() {
    const int keep = lbItem_->currentRow();
    lbItem_->clear();
    for (int item : editor_.FreeItems()) {
        auto* it = new QListWidgetItem(FromCp932(Trim(GetItemFormat(formats_, item).Caption)), lbItem_);
        it->setData(Qt::UserRole, item);
    }
    lbItem_->setCurrentRow(std::clamp(keep, 0, lbItem_->count() - 1));
}

void TListPrint::FillColumnList(int selectRow) {
    filling_ = true;
    lvColumn_->setRowCount(editor_.Count() + 1);
    for (int r = 0; r <= editor_.Count(); ++r) {
        const bool end = editor_.IsEndRow(r);
        const TListPrintColumn c = end ? TListPrintColumn{} : editor_.Columns[std::size_t(r)];
        lvColumn_->setItem(r, 0, new QTableWidgetItem(end ? QString() : FromCp932(Trim(GetItemFormat(formats_, c.Item).Caption))));
        lvColumn_->setItem(r, 1, new QTableWidgetItem(end ? QString() : QString::number(c.Width)));
        lvColumn_->setItem(r, 2, new QTableWidgetItem(end ? QString() : QString::fromUtf8(kAlignNames[std::clamp(c.Align, 0, 2)])));
    }
    filling_ = false;
    lvColumn_->setCurrentCell(std::clamp(selectRow, 0, editor_.Count()), 0);
}

void TListPrint::UpdateColumnButtons() {
    const int row = lvColumn_->currentRow();
    const bool any = editor_.Count() > 0;
    btnUp_->setEnabled(editor_.CanMoveUp(row));
    btnDown_->setEnabled(editor_.CanMoveDown(row));
    btnRemove_->setEnabled(any);
    btnClear_->setEnabled(any);
    btnSave_->setEnabled(any);
    btnSaveTpl_->setEnabled(any && templates_.CanSaveMore());
    btnPrint_->setEnabled(any && recordCount_ > 0 && recordsPerPage_ > 0);
}

void TListPrint::ColumnsChanged(int selectRow) {
    FillItemList();
    FillColumnList(selectRow);
    UpdateColumnButtons();
    RefreshPreview();
}

// ---- the settings ----

void TListPrint::CollectLayout() {
    TLayoutInfo l;
    l.IgnoreTdfkn = chkIgnoreTdfkn_->isChecked();
    l.Title = CopyMbcsSafe(Trim(ToCp932(edTitle_->text())), 200);
    l.TitlePosX = cbTitlePos_->currentIndex();
    l.ViewDate = chkDate_->isChecked();
    const QDate d = dtDate_->date();
    l.PrintDate = EncodeDateTime(d.year(), d.month(), d.day());
    l.DatePosX = cbDatePosX_->currentIndex();
    l.DatePosY = cbDatePosY_->currentIndex();
    l.ViewPage = chkPage_->isChecked();
    l.PageType = cbPageType_->currentIndex();
    l.PagePosX = cbPagePosX_->currentIndex();
    l.PagePosY = cbPagePosY_->currentIndex();
    if (QListWidgetItem* it = lbFont_->currentItem()) {
        l.FontName = ToCp932(it->text());
        l.FontCharset = it->data(Qt::UserRole).toInt();
    }
    l.FontSize = ListPrintFontSizeAt(std::max(0, cbSize_->currentIndex()));
    l.FontStyle = (chkBold_->isChecked() ? 1 : 0) | (chkItalic_->isChecked() ? 2 : 0);
    l.RowCount = cbRows_->currentIndex() + 1;
    l.OffsetX = edMarginX_->Value();
    l.OffsetY = edMarginY_->Value();
    l.HorzInterval = edInterval_->Value();
    l.Copies = edCopies_->Value();
    l.Lines = lines_.Lines;
    l.LineTypes = lines_.Types;
    l.HeaderColor = layout_.HeaderColor;
    l.HeaderColorExists = layout_.HeaderColorExists;
    l.Colors = layout_.Colors;
    l.DataSelect = layout_.DataSelect;
    layout_ = l;
}

void TListPrint::SettingChanged() {
    if (filling_ || !preview_) return;
    CollectLayout();
    preview_->Refresh();
}

bool TListPrint::WriteSettings() {
    IniFile ini(SettingsFilePath());
    WriteListPrintSettings(ini, {editor_.Columns, layout_, range_.BeginPos, range_.EndPos});
    printer_->SetCopies(layout_.Copies);
    try {
        printer_->Save();
    } catch (const std::runtime_error& e) {
        ShowMessage(e.what(), MB_ICONERROR);
        return false;
    }
    if (!ini.UpdateFile()) {
        ShowSaveFailed(this, ini.FileName());
        return false;
    }
    return true;
}

void TListPrint::WritePosition() {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kListPrintSection, "Left", ScaleByDpi(x(), false));
    ini.WriteInteger(kListPrintSection, "Top", ScaleByDpi(y(), false));
    ini.UpdateFile();
}

// ---- counts ----

void TListPrint::CalcRecordsPerPage() {
    if (filling_) return;
    // Figures from the controls even while the preview is closed, without touching the layout.
    const TLayoutInfo kept = layout_;
    CollectLayout();
    const TLayoutInfo now = layout_;
    if (!preview_) layout_ = kept;
    const TPageCounts counts =
        qv::CalcRecordsPerPage(now, PreviewDevice(*printer_), QtMetrics(), recordCount_);
    recordsPerPage_ = counts.RecordsPerPage;
    lblPerPage_->setText(FromCp932(RecordsPerPageText(counts)));
    UpdateCount();
}

void TListPrint::UpdateCount() {
    recordCount_ = CountListPrintRecords(layout_.DataSelect, range_, *rows_);
    sheetCount_ = recordsPerPage_ > 0 ? (recordCount_ + recordsPerPage_ - 1) / recordsPerPage_ : 0;
    lblCount_->setText(QString::number(recordCount_) + QStringLiteral(" 件"));
    lblSheets_->setText(FromCp932(SheetCountText({recordsPerPage_, sheetCount_}, edCopies_->Value())));
    RefreshPreview();
    UpdateColumnButtons();
}

void TListPrint::DataSelectChosen(int option) {
    layout_.DataSelect = option;
    const bool range = option == 1;
    edBegin_->setEnabled(range);
    edEnd_->setEnabled(range);
    UpdateCount();
}

void TListPrint::RangeTyped(bool begin, int value) {
    if (begin) SetRangeBegin(range_, value);
    else SetRangeEnd(range_, value);
    edBegin_->SetValue(range_.BeginPos);
    edEnd_->SetValue(range_.EndPos);
    if (layout_.DataSelect == 1) UpdateCount();
}

void TListPrint::UpdateDataRange() {
    const int count = rows_->RecordCount();
    if (count != range_.EndMax) {
        range_ = FitDataRange(0, 0, count);
        edBegin_->SetBounds(range_.BeginMin, range_.BeginMax);
        edEnd_->SetBounds(range_.EndMin, range_.EndMax);
        edBegin_->SetValue(range_.BeginPos);
        edEnd_->SetValue(range_.EndPos);
    }
    UpdateCount();
}

void TListPrint::UpdateKeywordNames() {
    formats_ = BuildItemFormats();
    ColumnsChanged(lvColumn_->currentRow());
}

void TListPrint::UpdateProtectMemoNames() { UpdateKeywordNames(); }

void TListPrint::UpdateListLayoutTemplate() {
    if (AddressList) listItems_ = ListLayoutItems(*AddressList);
    const int at = templates_.UpdateListLayout(listItems_, formats_);
    if (CustomChosen() && cbTemplate_->currentIndex() == at) SelectTemplate(at);
}

void TListPrint::RefreshPreview() {
    if (preview_) preview_->Refresh();
}

// ---- preview and printing ----

bool TListPrint::PreviewMasksProtected() const {
    return MaskProtectedCells(!G().gAdminPassword.empty(), G().gAdminMode);
}

void TListPrint::PreviewShown(bool shown) {
    btnPreview_->setText(shown ? QStringLiteral("プレビューを閉じる") : QStringLiteral("プレビューを開く"));
}

void TListPrint::TogglePreview() {
    if (preview_) {
        preview_->close();
        return;
    }
    CollectLayout();
    preview_ = new TListPrintPreview(*this, nullptr);
    preview_->Refresh();
    preview_->show();
}

void TListPrint::ShowMessage(const std::string& text, unsigned flags) { ShowMsgBoxPos(this, text, "", flags); }

int TListPrint::PrintList() {
    switch (CheckPrintGate(editor_.Columns, !G().gAdminPassword.empty(), G().gAdminMode)) {
        case TPrintGate::NoColumn:
            ShowMessage(NoColumnMessage(), MB_ICONINFORMATION);
            lbItem_->setFocus();
            return 0;
        case TPrintGate::ProtectedColumn: ShowMessage(ProtectedColumnMessage(), MB_ICONWARNING); return 0;
        case TPrintGate::Ok: break;
    }
    // The job prints on the list's own printer and paper, whatever a print editor chose meanwhile.
    CollectLayout();
    printer_->Select();
    PrinterListPrintJob job(Printer());
    const int fit = ColumnsThatFit(layout_, editor_.Columns, job.Device(), job.Metrics());
    const bool cut = fit < int(editor_.Columns.size());
    const std::string question =
        cut ? ColumnsCutQuestion(GetHeading(editor_.Columns[std::size_t(fit)].Item, formats_)) : PrintQuestion();
    if (ShowMsgBoxPos(this, question, "", MB_YESNO | (cut ? MB_ICONWARNING | MB_DEFBUTTON2 : MB_ICONQUESTION)) != IDYES)
        return 0;
    int pages = 0;
    {
        WaitCursor wait;
        repaint();
        try {
            pages = qv::PrintList(job, layout_, editor_.Columns, formats_, *rows_, range_.BeginPos, range_.EndPos);
        } catch (const SilentAbort&) {
            return 0;  // the user cancelled the PDF printer's file choice
        } catch (const PrintError& e) {
            ShowMessage(e.what(), MB_ICONERROR);
            return 0;
        }
        // Settings that could not be written were told about: no completion message then.
        if (!WriteSettings()) return pages;
    }
    ShowMessage(cut ? PrintDoneCutMessage() : PrintDoneMessage(), MB_ICONINFORMATION);
    btnClose_->setFocus();
    return pages;
}

// ---- pages and keys ----

void TListPrint::ShowPage(int page) {
    page_ = page;
    pageButtons_->button(page)->setChecked(true);
    setProperty("helpContext", kPageHelpContexts[page]);
    pages_->setCurrentIndex(page);
    QWidget* first[] = {lbItem_, lbFont_, grdLineType_, rbSelect_[std::clamp(layout_.DataSelect, 0, 2)]};
    first[page]->setFocus();
}

void TListPrint::closeEvent(QCloseEvent* event) {
    if (preview_) preview_->close();
    QWidget::closeEvent(event);
}

bool TListPrint::DragOntoColumns(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData() || !drop->mimeData()->hasFormat(QString::fromLatin1(kItemMime))) return false;
    // While dragging, the row under the mouse is the row the item goes before (below the rows: the end row).
    int row = lvColumn_->rowAt(drop->position().toPoint().y());
    if (row < 0) row = lvColumn_->rowCount() - 1;
    if (row >= 0 && row != lvColumn_->currentRow()) lvColumn_->setCurrentCell(row, 0);
    if (event->type() == QEvent::Drop) {
        bool ok = false;
        const int item = drop->mimeData()->data(QString::fromLatin1(kItemMime)).toInt(&ok);
        for (int i = 0; ok && i < lbItem_->count(); ++i)
            if (lbItem_->item(i)->data(Qt::UserRole).toInt() == item) {
                lbItem_->setCurrentRow(i);
                btnAdd_->click();
                break;
            }
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    return true;
}

bool TListPrint::EnterMovesSpecially(QWidget* w) {
    // Where Enter goes from the controls that do not simply move on.
    if (w == cbTemplate_ || w->parentWidget() == cbTemplate_) {
        if (cbTemplate_->currentIndex() >= 0) cbTemplate_->setEditText(cbTemplate_->itemText(cbTemplate_->currentIndex()));
        lvColumn_->setFocus();
    } else if (w == cbAlign_) {
        lbItem_->setFocus();
    } else if (w == chkDate_) {
        (chkDate_->isChecked() ? static_cast<QWidget*>(dtDate_) : chkPage_)->setFocus();
    } else if (w == chkPage_) {
        if (chkPage_->isChecked()) cbPageType_->setFocus();
        else ShowPage(1);
    } else if (w == cbPagePosY_) {
        ShowPage(1);
    } else if (w == rbSelect_[0]) {
        edCopies_->setFocus();
    } else {
        return false;
    }
    return true;
}

bool TListPrint::eventFilter(QObject* watched, QEvent* event) {
    if (lvColumn_ && watched == lvColumn_->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop))
        return DragOntoColumns(event);
    // Insert adds the chosen item, Delete removes the chosen column.
    if (event->type() == QEvent::KeyPress && (watched == lbItem_ || watched == lvColumn_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == lbItem_ && key == Qt::Key_Insert) {
            btnAdd_->click();
            return true;
        }
        if (watched == lvColumn_ && key == Qt::Key_Delete) {
            btnRemove_->click();
            return true;
        }
    }
    // Enter moves on as Tab does in this window's editors and boxes.
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && IsEnterKey(event) && w->window() == this && !qobject_cast<QPushButton*>(w)) {
        if (EnterMovesSpecially(w)) return true;
        if (w == lvColumn_) {
            (editor_.IsEndRow(lvColumn_->currentRow()) ? static_cast<QWidget*>(lbItem_) : edWidth_)->setFocus();
            return true;
        }
        if (w == lbColor_) {
            ShowPage(3);
            return true;
        }
        // A number editor applies its text first; a change keeps the focus there.
        if (auto* number = qobject_cast<TPrtNumberEdit*>(w->parentWidget()); number && number->Editor() == w) {
            if (number->ApplyText()) return true;
            if (number == edCopies_) {
                (btnPrint_->isEnabled() ? btnPrint_ : btnClose_)->setFocus();
                return true;
            }
            if (number == edMarginY_) {
                ShowPage(2);
                return true;
            }
            if (number == edInterval_) {
                lbColor_->setFocus();
                return true;
            }
        }
        focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- making it ----

QWidget* MakeListPrint(QWidget* owner) {
    std::unique_ptr<IListPrintRows> rows;
    std::vector<int> items;
    if (AddressList) {
        rows = std::make_unique<TAddressListRows>(*AddressList);
        items = ListLayoutItems(*AddressList);
    }
    if (!rows) return nullptr;
    // The window is top-level with its own task-bar button: not owned by the list window.
    (void)owner;
    return new TListPrint(nullptr, std::move(rows), std::move(items));
}

void RegisterListPrintForms() { RegisterFormMaker(FormKind::ListPrint, MakeListPrint); }

}  // namespace qv
