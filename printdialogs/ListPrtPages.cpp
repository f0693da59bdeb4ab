// The list printing window's four pages: their controls and how the controls pass the user's
// changes on to the window.
#include <QButtonGroup>
#include <QCheckBox>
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
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "printdialogs/ListPrtForm.h"
#include "printdialogs/ListPrtModel.h"
#include "printdialogs/core/PrtEdits.h"
#include "platform/printer/PrinterService.h"
#include "printmodel/PrtInfo.h"
#include "platform/QtText.h"

namespace qv {

namespace {

const char* const kPosYNames[] = {"上", "下"};
// The place in this table is the place in the page-type box. BuildContentsPage passes the six
// entries one by one, so a further format has to be added there as well.
const char* const kPageTypes[] = {"Page. ***", "- *** -", "*** ページ", "Page. *** / [total]", "- *** / [total] -",
                                  "*** / [total] ページ"};
// In the order of the line buttons' numbers from 0, because BuildLinesPage turns the index
// straight into a TLineButton. LineSample lists its six lines in the same order: top, middle
// across, bottom, left, middle down, right.
const char* const kLineButtonNames[] = {"sbtnLineTop",  "sbtnLineHorzCenter", "sbtnLineBottom",
                                        "sbtnLineLeft", "sbtnLineVertCenter", "sbtnLineRight"};
// Shares its index with kLineButtonNames; moving an entry in one table alone would put a caption
// on the wrong line.
const char* const kLineButtonCaptions[] = {"上", "横中", "下", "左", "縦中", "右"};
// The item list gives its dragged entry's item number.
class ItemList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Offering just the window's own type keeps a dragged entry from being dropped as text or as a
    // list row in widgets that do not know it.
    QStringList mimeTypes() const override { return {QString::fromLatin1(TListPrint::kItemMime)}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        // Without data Qt starts no drag.
        if (items.isEmpty()) return nullptr;
        auto* data = new QMimeData;
        // The number travels as decimal text, so item 12 is sent as the two characters 12 and the
        // receiver has to parse it. The first entry alone is sent, even if several were handed in.
        data->setData(QString::fromLatin1(TListPrint::kItemMime), QByteArray::number(items.front()->data(Qt::UserRole).toInt()));
        return data;
    }
};

// Makes a combo box whose entries keep the order of the call, so an entry's index is its place in
// the braces. The parent owns the box.
QComboBox* Choices(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const char* s : items) box->addItem(QString::fromUtf8(s));
    return box;
}

// Makes a sunken label that shows a value the user cannot type into. The minimum width keeps the
// panel from shrinking around a short or empty text.
QLabel* ListPanel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(160);
    return l;
}

// Pen of a line type in the line sample and the type grid: style and width.
QPen LinePen(int type) {
    QPen pen(Qt::black);
    // Width and style are chosen apart: types 0, 1 and 2 are solid lines of 1, 2 and 3 pixels, 3
    // and 4 are dotted with 1 and 2, and 5 is dash-dot with 1. A number outside these gives the
    // thin solid line.
    pen.setWidth(type == 1 || type == 4 ? 2 : type == 2 ? 3 : 1);
    if (type == 3 || type == 4) pen.setStyle(Qt::DotLine);
    if (type == 5) pen.setStyle(Qt::DashDotLine);
    return pen;
}

// The colour list drags an entry onto another to exchange them.
class ColorList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Called with the dragged row and the row dropped on. The list moves nothing itself: whoever
    // sets this has to exchange the colours and fill the list again. Left unset, a drop does
    // nothing.
    std::function<void(int, int)> swapped;

protected:
    void dropEvent(QDropEvent* event) override {
        // Pressing an entry to drag it makes it the current one, so the current row is where the
        // drag began.
        const int from = currentRow();
        QListWidgetItem* target = itemAt(event->position().toPoint());
        // The base class is not called and the event is refused, so Qt neither inserts a copy at
        // the target nor removes the dragged row afterwards. The rows stay as they are until
        // swapped has the list rebuilt.
        event->ignore();
        // A drop on the empty space below the entries has no target and changes nothing.
        if (!target || from < 0) return;
        const int to = row(target);
        if (to != from && swapped) swapped(from, to);
    }
};

// The line sample: a table of two columns and two rows with the chosen lines.
class LineSample : public QWidget {
public:
    // The lines are taken by reference and read at each paint, so a pressed button shows after a
    // repaint, with no value to pass over. The object behind the reference has to live as long as
    // the sample is painted.
    explicit LineSample(const TRuledLines& lines, QWidget* parent) : QWidget(parent), lines_(lines) {
        setObjectName("pnlLineSample");
        setMinimumSize(120, 80);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // The margins leave room for the corner marks, which reach 4 pixels beyond the table on
        // each side, and for the width of the thicker pens.
        const QRect r = rect().adjusted(16, 12, -16, -12);
        const int cx = r.center().x(), cy = r.center().y();
        p.setPen(QColor(192, 192, 192));
        // A small grey cross marks each corner, so the table's place can be seen even when no line
        // is chosen. They are drawn first, so that chosen lines cover them.
        for (QPoint c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            p.drawLine(c - QPoint(4, 0), c + QPoint(4, 0));
            p.drawLine(c - QPoint(0, 4), c + QPoint(0, 4));
        }
        // Indexed like Lines and Types in TRuledLines. The horizontal lines come at 0 to 2 and the
        // vertical ones at 3 to 5, each with its centre line in the middle.
        const QLine geo[6] = {{r.left(), r.top(), r.right(), r.top()}, {r.left(), cy, r.right(), cy},
                              {r.left(), r.bottom(), r.right(), r.bottom()}, {r.left(), r.top(), r.left(), r.bottom()},
                              {cx, r.top(), cx, r.bottom()}, {r.right(), r.top(), r.right(), r.bottom()}};
        // Where two lines cross, the one with the higher index lies on top, so a vertical line
        // covers a horizontal one.
        for (int i = 0; i < 6; ++i) {
            if (!lines_.Lines[std::size_t(i)]) continue;
            p.setPen(LinePen(lines_.Types[std::size_t(i)]));
            p.drawLine(geo[i]);
        }
    }

private:
    // A reference and not a copy: a copy would go on showing the lines as they were when the page
    // was built.
    const TRuledLines& lines_;
};

// Draws a type with the same pen as the sample, so the choice and its result look alike. The
// ground is transparent, which lets the list's selection colour show behind the line; 4 of the 80
// pixels stay free at either end.
QIcon LineTypeIcon(int type) {
    QPixmap pm(80, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(LinePen(type));
    p.drawLine(4, 7, 76, 7);
    return QIcon(pm);
}

}  // namespace

// ---- pages ----

QWidget* TListPrint::BuildContentsPage() {
    // Builds the column choice on the left and the title, date and page number on the right. The
    // column handlers share one pattern: the model's editor tries the change, and if it reports
    // success ColumnsChanged is called with the row to choose next. The page has no parent yet;
    // the caller has to place it.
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
    // The box is editable so that a name can be typed, but Enter must not turn the typed text into
    // an entry, since the entries stand for templates by index.
    cbTemplate_->setInsertPolicy(QComboBox::NoInsert);
    cbTemplate_->setMinimumWidth(200);
    // It shares its caption with the kind of template before it.
    cbTemplate_->setAccessibleName(QStringLiteral("テンプレート名"));
    tpl->addWidget(cbTemplate_, 1);
    btnSaveTpl_ = new QToolButton(columns);
    btnSaveTpl_->setObjectName("bbtnSaveTemplate");
    btnSaveTpl_->setText(QStringLiteral("保存"));
    btnDeleteTpl_ = new QToolButton(columns);
    btnDeleteTpl_->setObjectName("bbtnDeleteTemplate");
    btnDeleteTpl_->setText(QStringLiteral("削除"));
    // Three buttons of the window show 「削除」: a screen reader says what each removes.
    btnDeleteTpl_->setAccessibleName(QStringLiteral("テンプレートの削除"));
    tpl->addWidget(btnSaveTpl_);
    tpl->addWidget(btnDeleteTpl_);
    g->addLayout(tpl, 0, 0, 1, 4);
    // activated comes from the user's choice alone, so filling the boxes or setting their index in
    // code does not run these handlers.
    connect(cbTemplateType_, &QComboBox::activated, this, [this] { FillTemplateNames(); });
    connect(cbTemplate_, &QComboBox::activated, this, &TListPrint::SelectTemplate);
    connect(btnSaveTpl_, &QToolButton::clicked, this, &TListPrint::SaveTemplate);
    connect(btnDeleteTpl_, &QToolButton::clicked, this, &TListPrint::DeleteTemplate);
    lbItem_ = new ItemList(columns);
    lbItem_->setDragEnabled(true);
    // The item list is a source and no target: entries leave it by dragging, and nothing can be
    // dropped back or reordered here.
    lbItem_->setDragDropMode(QAbstractItemView::DragOnly);
    lbItem_->setObjectName("lbxSrc");
    lbItem_->setMinimumSize(170, 260);
    g->addWidget(new QLabel(QStringLiteral("項目名："), columns), 1, 0);
    g->addWidget(lbItem_, 2, 0);
    auto* mid = new QVBoxLayout;
    // Each call adds its button below the last one, so the order of the calls, with the stretches
    // and the spacing between them, is the order on the screen.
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
    btnRemove_->setAccessibleName(QStringLiteral("印刷項目の削除"));
    btnClear_ = tool("bbtnAllDelete", "全削除");
    mid->addSpacing(12);
    btnUp_ = tool("bbtnUp", "↑");
    btnDown_ = tool("bbtnDown", "↓");
    btnUp_->setAccessibleName(QString::fromUtf8("上へ移動"));
    btnDown_->setAccessibleName(QString::fromUtf8("下へ移動"));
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
    // An item view gets its drag and drop events on the viewport, not on the widget itself, so the
    // filter has to be installed there to see an item dragged over the column list.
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
        // The row below the one used is chosen afterwards, so items added one after another go to
        // successive rows: an add at row 2 leaves row 3 chosen. Count() is read again after the
        // add and is the highest row allowed.
        if (model_->Editor().Add(it->data(Qt::UserRole).toInt(), row < 0 ? model_->Editor().Count() : row, model_->Formats()))
            ColumnsChanged(std::min(row + 1, model_->Editor().Count()));
    });
    // The double click goes through the button, so it does nothing while the button is disabled
    // and there is one handler to keep right. The column list does the same with its remove
    // button.
    connect(lbItem_, &QListWidget::itemDoubleClicked, btnAdd_, &QToolButton::click);
    connect(lvColumn_, &QTableWidget::cellDoubleClicked, btnRemove_, &QToolButton::click);
    connect(btnRemove_, &QToolButton::clicked, this, [this] {
        const int row = lvColumn_->currentRow();
        // The same row stays chosen, which is now the following column. After row 3 of four
        // columns is removed, Count() is 3 and row 3 is chosen, one past the last column.
        if (model_->Editor().Remove(row)) ColumnsChanged(std::min(row, model_->Editor().Count()));
    });
    connect(btnClear_, &QToolButton::clicked, this, [this] {
        model_->Editor().Clear();
        ColumnsChanged(0);
    });
    connect(btnUp_, &QToolButton::clicked, this, [this] {
        const int row = lvColumn_->currentRow();
        // The selection goes along with the moved column, so pressing the button again moves the
        // same one further. The down button does this with row + 1.
        if (model_->Editor().MoveUp(row)) ColumnsChanged(row - 1);
    });
    connect(btnDown_, &QToolButton::clicked, this, [this] {
        const int row = lvColumn_->currentRow();
        if (model_->Editor().MoveDown(row)) ColumnsChanged(row + 1);
    });
    // Shows the chosen column's width and alignment in the editors below the list. Just the new
    // row is taken from the signal; it is -1 when no cell is current.
    connect(lvColumn_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (filling_) return;
        // Marks the values set below as the window's own and not the user's. It also makes this
        // handler return at once if setting them should change the current cell again.
        filling_ = true;
        const bool end = model_->Editor().IsEndRow(row);
        edWidth_->setEnabled(!end && row >= 0);
        cbAlign_->setEnabled(!end && row >= 0);
        // The end row has no column behind it, and row -1 means no choice; reading Columns() with
        // either would go outside the vector.
        if (!end && row >= 0) {
            edWidth_->SetValue(model_->Columns()[std::size_t(row)].Width);
            cbAlign_->setCurrentIndex(model_->Columns()[std::size_t(row)].Align);
        }
        filling_ = false;
        // Runs also for the end row, since which of the buttons can be pressed depends on the row.
        UpdateColumnButtons();
    });
    connect(edWidth_, &TPrtNumberEdit::valueChanged, this, [this](int w) {
        const int row = lvColumn_->currentRow();
        // The list is brought up to date only when the editor reports success, so a value it does
        // not take leaves the list and the layout alone.
        if (model_->Editor().SetWidth(row, w)) ColumnsChanged(row);
    });
    // Setting the index in the row handler above does not raise activated, so choosing another row
    // never writes an alignment back.
    connect(cbAlign_, &QComboBox::activated, this, [this](int a) {
        const int row = lvColumn_->currentRow();
        if (model_->Editor().SetAlign(row, a)) ColumnsChanged(row);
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
    // What a screen reader calls the choices of the group, which have no captions of their own.
    const std::pair<QWidget*, const char*> spoken[] = {
        {cbTitlePos_, "タイトルの位置"}, {dtDate_, "日付"}, {cbDatePosX_, "日付の横位置"}, {cbDatePosY_, "日付の縦位置"},
        {cbPageType_, "ページ数の書式"}, {cbPagePosX_, "ページ数の横位置"}, {cbPagePosY_, "ページ数の縦位置"},
    };
    // One loop names all seven, so a choice added to the group without a caption needs just an
    // entry in the table above.
    for (const auto& [w, name] : spoken) w->setAccessibleName(QString::fromUtf8(name));
    e->addWidget(cbPagePosX_, 6, 1);
    e->addWidget(cbPagePosY_, 6, 2);
    e->setRowStretch(7, 1);
    h->addWidget(extra, 2);
    for (QCheckBox* c : {chkIgnoreTdfkn_, chkDate_, chkPage_}) ShowCheckedInBlue(c);

    connect(chkIgnoreTdfkn_, &QCheckBox::toggled, this, &TListPrint::SettingChanged);
    // textEdited is raised by typing, not by setText, so putting a stored title into the box does
    // not count as a change by the user.
    connect(edTitle_, &QLineEdit::textEdited, this, &TListPrint::SettingChanged);
    connect(edTitle_, &QLineEdit::editingFinished, this, [this] {
        const bool empty = TrimBlanks(edTitle_->text()).isEmpty();
        // The records per page are worked out again just when the title goes from empty to filled
        // or back. A title of blanks counts as empty, and changing one wording into another skips
        // the recount. The layout is collected first, because the controls and the layout have to
        // agree before the page is measured.
        if (empty != titleWasEmpty_) {
            titleWasEmpty_ = empty;
            CollectLayout();
            CalcRecordsPerPage();
        }
    });
    connect(cbTitlePos_, &QComboBox::activated, this, &TListPrint::SettingChanged);
    connect(dtDate_, &QDateEdit::dateChanged, this, &TListPrint::SettingChanged);
    connect(cbPageType_, &QComboBox::activated, this, &TListPrint::SettingChanged);
    // Shared by the date and the page-number box: either one sets the state of both groups. While
    // filling_ is on it returns before that, so code that ticks the boxes during filling has to
    // enable or disable their controls itself.
    auto toggled = [this] {
        if (filling_) return;
        dtDate_->setEnabled(chkDate_->isChecked());
        cbDatePosX_->setEnabled(chkDate_->isChecked());
        cbDatePosY_->setEnabled(chkDate_->isChecked());
        cbPageType_->setEnabled(chkPage_->isChecked());
        cbPagePosX_->setEnabled(chkPage_->isChecked());
        cbPagePosY_->setEnabled(chkPage_->isChecked());
        SettingChanged();
        // Comes after SettingChanged, so that the new setting is in the layout before the page is
        // measured again.
        CalcRecordsPerPage();
    };
    connect(chkDate_, &QCheckBox::toggled, this, toggled);
    connect(chkPage_, &QCheckBox::toggled, this, toggled);
    // Unlike the title's position above, moving the date or the page number also recounts the
    // records per page.
    for (QComboBox* b : {cbDatePosX_, cbDatePosY_, cbPagePosX_, cbPagePosY_})
        connect(b, &QComboBox::activated, this, [this] {
            SettingChanged();
            CalcRecordsPerPage();
        });
    return page;
}

QWidget* TListPrint::BuildFormatPage() {
    // Builds the font, the lines per record and the margins. Face, size, rows and margins each end
    // in a recount of the records per page, after SettingChanged has taken the new value; bold and
    // italic change the sample and the layout but leave the count.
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
    // The entry's index is the argument of ListPrintFontSizeAt, so the box index and that function
    // have to keep the same order, and the 24 here has to match the sizes the function knows.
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
    pnlCharset_ = ListPanel(fontBox, "pnlCharset");
    f->addWidget(pnlCharset_, 5, 1);
    pnlSample_ = ListPanel(fontBox, "pnlSample");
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

    // currentRowChanged is raised by code as well as by the user, unlike the size box's activated,
    // so filling the font list or choosing its row runs these three steps too.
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
    // No recount here: the two styles redraw the sample and go into the layout.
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
        // The queued call runs from the event loop after the editor's handler has returned. With
        // the window as its context it is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            SettingChanged();
            CalcRecordsPerPage();
        }, Qt::QueuedConnection);
    });
    return page;
}

QWidget* TListPrint::BuildLinesPage() {
    // Builds the ruled lines on the left and the background colours on the right. model_ has to
    // exist before this runs, because the line sample binds to its ruled lines while the page is
    // being built; the handlers need it later, when they are called.
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* lines = new QGroupBox(QStringLiteral("罫線"), page);
    auto* g = new QGridLayout(lines);
    g->addWidget(new QLabel(QStringLiteral("線の種類："), lines), 0, 0);
    grdLineType_ = new QListWidget(lines);
    grdLineType_->setObjectName("grdLineType");
    grdLineType_->setIconSize(QSize(80, 14));
    // Added in the order of the type numbers, so the current row is the line type itself. The
    // entries have an icon and no text.
    for (int t = 0; t < 6; ++t) grdLineType_->addItem(new QListWidgetItem(LineTypeIcon(t), QString()));
    grdLineType_->setCurrentRow(0);
    // Fixed to show the six types without scrolling: 20 pixels for each row and 6 over, 126 in
    // all.
    grdLineType_->setFixedSize(110, 6 * 20 + 6);
    grdLineType_->setStyleSheet("QListWidget::item:selected { background: #bfdfff; border: 1px dotted black; }");
    g->addWidget(grdLineType_, 1, 0, 3, 1, Qt::AlignTop);
    g->addWidget(new QLabel(QStringLiteral("罫線："), lines), 0, 1);
    auto* buttons = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        btnLine_[i] = new QToolButton(lines);
        btnLine_[i]->setObjectName(kLineButtonNames[i]);
        btnLine_[i]->setText(QString::fromUtf8(kLineButtonCaptions[i]));
        // A checkable button flips its own state before clicked is raised, so by the time
        // PressLine runs it may no longer match the ruled lines in the model.
        btnLine_[i]->setCheckable(true);
        btnLine_[i]->setMinimumWidth(44);
        // Three to a row: button 4, the vertical centre line, goes to row 1, column 1, under the
        // horizontal centre line. The horizontal lines fill the first row and the vertical ones
        // the second.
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
        // The three group buttons count on from TLineButton::None, so the values for the outer and
        // the inner lines have to follow it directly in this order. They are not checkable, since
        // they act on several lines and hold no state.
        connect(b, &QToolButton::clicked, this, [this, i] { PressLine(TLineButton(int(TLineButton::None) + i)); });
    }
    g->addLayout(buttons, 1, 1);
    pnlLineSample_ = new LineSample(model_->Lines(), lines);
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
    pnlHeaderColor_ = ListPanel(colors, "pnlHeaderColor");
    pnlHeaderColor_->setAlignment(Qt::AlignCenter);
    pnlHeaderColor_->setAutoFillBackground(true);
    c->addWidget(pnlHeaderColor_, 0, 1);
    // Returns the button so that it can be connected in the same expression, or kept where more
    // has to be set on it, as with the delete button below.
    auto colorButton = [&](const char* name, const char* caption, int row, int col) {
        auto* b = new QToolButton(colors);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(caption));
        c->addWidget(b, row, col);
        return b;
    };
    connect(colorButton("sbtnHeaderColor", "色の設定", 0, 2), &QToolButton::clicked, this, [this] { ChooseColor(true); });
    connect(colorButton("sbtnHeaderColorDel", "解除", 0, 3), &QToolButton::clicked, this, [this] {
        // Without a header colour there is nothing to clear, and the panel and the preview are
        // left alone.
        if (!model_->ClearHeaderColor()) return;
        UpdateHeaderPanel();
        SettingChanged();
    });
    c->addWidget(new QLabel(QStringLiteral("データ："), colors), 1, 0);
    auto* list = new ColorList(colors);
    // The local pointer keeps the type ColorList, which swapped needs; the member knows it just as
    // a QListWidget.
    lbColor_ = list;
    lbColor_->setObjectName("lbColor");
    lbColor_->setIconSize(QSize(120, 14));
    // Allows dragging inside the list and nothing from outside. What the drop does is decided in
    // ColorList::dropEvent, which exchanges two colours and does not move one.
    lbColor_->setDragDropMode(QAbstractItemView::InternalMove);
    lbColor_->setMinimumHeight(200);
    // The rows are used directly as positions in Colors, so the list has to show the colours in
    // their stored order. Dragging row 0 onto row 2 of red, green, blue gives blue, green, red,
    // and row 2 is chosen, so the selection follows the dragged colour.
    list->swapped = [this](int a, int b) {
        std::swap(model_->Layout().Colors[std::size_t(a)], model_->Layout().Colors[std::size_t(b)]);
        FillColorList(b);
        SettingChanged();
    };
    c->addWidget(lbColor_, 1, 1, 3, 1);
    c->setRowStretch(3, 1);
    connect(colorButton("sbtnColor", "色の追加", 1, 2), &QToolButton::clicked, this, [this] { ChooseColor(false); });
    QToolButton* colorDelete = colorButton("sbtnColorDel", "削除", 1, 3);
    colorDelete->setAccessibleName(QStringLiteral("データの背景色の削除"));
    connect(colorDelete, &QToolButton::clicked, this, [this] {
        const std::optional<int> next = model_->DeleteColor(lbColor_->currentRow());
        // Tests whether a colour was deleted, not which row comes next: after the last one is gone
        // next holds -1, and the list still has to be filled again to become empty.
        if (!next) return;
        FillColorList(*next);
        SettingChanged();
    });
    h->addWidget(colors, 2);
    return page;
}

QWidget* TListPrint::BuildRangePage() {
    // Builds the choice of records, the copies and the printer panels. The two range editors share
    // RangeTyped, told apart by its first argument, and the counts shown here are labels that
    // other steps fill.
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto* sel = new QGroupBox(QStringLiteral("印刷データの選択"), page);
    auto* s = new QGridLayout(sel);
    const char* names[] = {"一覧で選択したデータ", "数値で範囲を指定", "一覧に表示されているすべてのデータ"};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        rbSelect_[i] = new QRadioButton(QString::fromUtf8(names[i]), sel);
        rbSelect_[i]->setObjectName(QStringLiteral("rbSelect%1").arg(i));
        // The ids 0, 1 and 2 are the values of DataSelect, which DataSelectChosen receives from
        // idClicked. The model tests for 1, the typed range, so the order of the names must not
        // change alone.
        group->addButton(rbSelect_[i], i);
        ShowCheckedInBlue(rbSelect_[i]);
    }
    s->addWidget(rbSelect_[0], 0, 0, 1, 5);
    s->addWidget(rbSelect_[1], 1, 0, 1, 5);
    // Both range editors start with the bounds 0 to 0; the real bounds depend on the number of
    // records and are put in by ShowRange.
    edBegin_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 0, 0, 6, sel);
    edBegin_->setObjectName("edBegin");
    edEnd_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 0, 0, 6, sel);
    edEnd_->setObjectName("edEnd");
    edBegin_->Editor()->setAccessibleName(QString::fromUtf8("範囲の始め（件目）"));
    edEnd_->Editor()->setAccessibleName(QString::fromUtf8("範囲の終わり（件目）"));
    for (TPrtNumberEdit* e : {edBegin_, edEnd_}) e->FitDigits(6);
    s->addItem(new QSpacerItem(24, 1), 2, 0);
    s->addWidget(edBegin_, 2, 1);
    s->addWidget(new QLabel(QStringLiteral("件目 ～"), sel), 2, 2);
    s->addWidget(edEnd_, 2, 3);
    s->addWidget(new QLabel(QStringLiteral("件目"), sel), 2, 4);
    s->setColumnStretch(4, 1);  // the room the boxes leave goes after the range
    s->addWidget(rbSelect_[2], 3, 0, 1, 5);
    auto* cnt = new QHBoxLayout;
    cnt->addWidget(new QLabel(QStringLiteral("印刷データ件数："), sel));
    lblCount_ = new QLabel(sel);
    lblCount_->setObjectName("lblRecordCount");
    cnt->addWidget(lblCount_);
    cnt->addStretch(1);
    s->addLayout(cnt, 4, 0, 1, 5);
    g->addWidget(sel, 0, 0);
    // idClicked is raised by the user's click, so checking a button in code does not choose the
    // records anew.
    connect(group, &QButtonGroup::idClicked, this, &TListPrint::DataSelectChosen);
    connect(edBegin_, &TPrtNumberEdit::valueChanged, this, [this](int v) { RangeTyped(true, v); });
    connect(edEnd_, &TPrtNumberEdit::valueChanged, this, [this](int v) { RangeTyped(false, v); });

    auto* copies = new QGroupBox(QStringLiteral("部数"), page);
    auto* c = new QGridLayout(copies);
    c->addWidget(new QLabel(QStringLiteral("印刷部数："), copies), 0, 0);
    edCopies_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, 100, 3, copies);
    edCopies_->setObjectName("edCopies");
    // As wide as its three digits, 「部」 beside it: the group's spare width goes to the empty last column.
    edCopies_->setMaximumWidth(70);
    c->addWidget(edCopies_, 0, 1);
    c->addWidget(new QLabel(QStringLiteral("部"), copies), 0, 2);
    c->setColumnStretch(3, 1);
    c->addWidget(new QLabel(QStringLiteral("用紙枚数："), copies), 1, 0);
    lblSheets_ = new QLabel(copies);
    lblSheets_->setObjectName("lblSheetCount");
    c->addWidget(lblSheets_, 1, 1, 1, 3);
    g->addWidget(copies, 1, 0);
    connect(edCopies_, &TPrtNumberEdit::valueChanged, this, [this](int n) {
        // The number goes straight into the layout without a recount: the model's sheets are those
        // of one copy, and the copies are passed to the text beside them.
        model_->Layout().Copies = n;
        lblSheets_->setText(FromCp932(SheetCountText({model_->RecordsPerPage(), model_->SheetCount()}, n)));
    });

    auto* prn = new QGroupBox(QStringLiteral("プリンターの設定"), page);
    auto* p = new QGridLayout(prn);
    p->addWidget(new QLabel(QStringLiteral("プリンター名："), prn), 0, 0);
    pnlPrinter_ = ListPanel(prn, "pnlPrinter");
    p->addWidget(pnlPrinter_, 0, 1);
    p->addWidget(new QLabel(QStringLiteral("用紙サイズ："), prn), 1, 0);
    pnlPaper_ = ListPanel(prn, "pnlPaper");
    p->addWidget(pnlPaper_, 1, 1);
    p->addWidget(new QLabel(QStringLiteral("印刷方向："), prn), 2, 0);
    pnlOrientation_ = ListPanel(prn, "pnlOrientation");
    p->addWidget(pnlOrientation_, 2, 1);
    auto* setup = new QPushButton(QStringLiteral("設定"), prn);
    setup->setObjectName("bbtnPrinterSetup");
    setup->setAutoDefault(false);
    p->addWidget(setup, 3, 1, Qt::AlignRight);
    p->setRowStretch(4, 1);
    g->addWidget(prn, 0, 1, 2, 1);
    connect(setup, &QPushButton::clicked, this, [this] {
        // Hands over the number of copies in the box first, so that the setup dialog can start
        // from what the window shows.
        printer_->SetCopies(edCopies_->Value());
        // The dialog shows the list's own printer and paper, not what a print editor left there.
        printer_->Select();
        // When the dialog is cancelled nothing is read back, and the panels, the counts and the
        // preview stay as they were.
        if (!ExecutePrintSetup(this)) return;
        printer_->ReadCurrentPrinter();
        edCopies_->SetValue(printer_->GetCopies());
        // Taken from the box and not from the printer, so the layout holds the number the user
        // sees, within the box's range of 1 to 100.
        model_->Layout().Copies = edCopies_->Value();
        ReadPrinterPanels();
        // Another paper or direction changes what fits on a page, so the count comes after the
        // printer has been read and before the preview is redrawn with it.
        CalcRecordsPerPage();
        RefreshPreview();
    });
    g->setRowStretch(2, 1);
    return page;
}

}  // namespace qv
