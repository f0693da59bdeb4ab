/*
 * Runs the window that prints the address list as a table: four pages of controls laid over a
 * TListPrintModel, which holds the layout, columns, row range and counts. Column, line, colour and
 * range changes go into the model through small handlers that then redraw the controls depending
 * on them. The other layout controls are read together by ControlsLayout, and CollectLayout must
 * store that result in the model before a save, a preview or a print uses it. Recounting and
 * column changes both end by refreshing the preview if it is open. While filling_ is set,
 * recalculation and preview updates set off by controls being filled are held back.
 */
#include "printdialogs/ListPrtForm.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDropEvent>
#include <QHBoxLayout>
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

#include "app/listwindow/AdrsList.h"
#include "app/shared/AccessibleNames.h"
#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/table/DateTime.h"
#include "platform/draw/DrawFont.h"
#include "app/shared/EnterKey.h"
#include "app/shared/FieldText.h"
#include "platform/IniFile.h"
#include "printdialogs/ListColorChoice.h"
#include "platform/MessageBoxService.h"
#include "platform/text/TrimBlanks.h"
#include "printdialogs/PrinterListPrintJob.h"
#include "platform/printer/PrinterService.h"
#include "printdialogs/core/PrtEdits.h"
#include "printdialogs/PrtGlyphs.h"
#include "printmodel/PrtInfo.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/draw/TextMetrics.h"
#include "platform/WaitCursor.h"
#include "platform/WindowPlaces.h"

namespace qv {

namespace {
// The result owns its bytes, so it may outlive s, which is often a temporary such as the result of
// ToCp932.
std::string FormTrim(std::string_view s) { return std::string(TrimBlanks(s)); }
}  // namespace

namespace {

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
// A date with no time of day, built the same way as PrintDate in ControlsLayout.
TDateTime Today() {
    const QDate d = QDate::currentDate();
    return EncodeDateTime(d.year(), d.month(), d.day());
}

// The frame is drawn one pixel short each way because drawRect with a thin pen puts its right and
// bottom edges at x + width and y + height: a 119 x 13 rectangle ends on pixel 119, 13, the last
// one of the 120 x 14 picture.
QIcon ColorSwatch(TColor c) {
    QPixmap pm(120, 14);
    pm.fill(ToQColor(c));
    QPainter p(&pm);
    p.setPen(Qt::gray);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}
}  // namespace

// Takes over the rows and hands them to the model. The order matters throughout: the controls are
// built first, then filled from the model, and the templates are loaded last because choosing one
// fills the column list and updates the buttons.
TListPrint::TListPrint(QWidget* owner, std::unique_ptr<IListPrintRows> rows, std::vector<int> listItems)
    : QWidget(owner, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName("ListPrint");
    setWindowTitle(QStringLiteral("一覧表の印刷"));
    // Closing deletes the window, so it has to be created with new, as MakeListPrint does.
    setAttribute(Qt::WA_DeleteOnClose);
    InstallFontSubstitutes();

    const IniFile ini(SettingsFilePath());
    const TListPrintSettings s = ReadListPrintSettings(ini);
    model_ = std::make_unique<TListPrintModel>(std::move(rows), std::move(listItems), s, Today());
    printer_ = OpenListPrinter(std::filesystem::path(G().gUserPath) / "LstPrint.pi");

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
        ShowAsPageTab(*b);
        // The button id is the page index, so idClicked can call ShowPage directly.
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
    // Finds the buttons by object name, so it has to run after the four pages are built.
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
        // WriteSettings writes what the model holds, so the title is checked and the controls are
        // collected first. A title that fails the check leaves both the model and the file as they
        // were.
        if (!TitleStorable()) return;
        CollectLayout();
        WriteSettings();
    });
    connect(btnPrint_, &QPushButton::clicked, this, [this] { PrintList(); });
    connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    // The bottom buttons must exist by now: InitControls ends in UpdateCount, which enables or
    // disables btnSave_ and btnPrint_.
    InitControls();

    // The templates: the list layout and, when the settings held columns, the last layout.
    model_->LoadTemplates(G().gExePath, G().gDataPath, s.Columns);
    FillTemplateTypes();
    FillTemplateNames();
    // The filter sits on the application, so eventFilter sees the events of every window in the
    // program and has to pick out its own. It goes in after the controls it compares against are
    // filled.
    qApp->installEventFilter(this);

    const std::optional<QPoint> place = ReadWindowPlace(ini, kListPrintSection);
    adjustSize();
    // The size is fixed at what the contents ask for, but never below 640 x 480.
    setFixedSize(sizeHint().expandedTo(QSize(640, 480)));
    // Scaled with true on reading and with false in WritePosition; the two calls must stay a
    // matching pair or the window would drift on scaled screens.
    if (place) move(ScaleByDpi(place->x(), true), ScaleByDpi(place->y(), true));
    else CenterFormOnOwner(this, nullptr);
    ShowPage(0);
}

// The place is saved here rather than on a button, so it is kept even when the user never saved
// the settings.
TListPrint::~TListPrint() {
    qApp->removeEventFilter(this);
    WritePosition();
}

// ---- controls from the settings ----

void TListPrint::InitControls() {
    // Until this is cleared below, CalcRecordsPerPage and SettingChanged return at once, so
    // signals from controls being filled cannot measure a half-filled page.
    filling_ = true;
    chkIgnoreTdfkn_->setChecked(model_->Layout().IgnoreTdfkn);
    edTitle_->setText(FromCp932(FormTrim(model_->Layout().Title)));
    titleWasEmpty_ = edTitle_->text().isEmpty();
    cbTitlePos_->setCurrentIndex(model_->Layout().TitlePosX);
    chkDate_->setChecked(model_->Layout().ViewDate);
    cbDatePosX_->setCurrentIndex(model_->Layout().DatePosX);
    cbDatePosY_->setCurrentIndex(model_->Layout().DatePosY);
    chkPage_->setChecked(model_->Layout().ViewPage);
    cbPageType_->setCurrentIndex(model_->Layout().PageType);
    cbPagePosX_->setCurrentIndex(model_->Layout().PagePosX);
    cbPagePosY_->setCurrentIndex(model_->Layout().PagePosY);
    for (QWidget* w : std::initializer_list<QWidget*>{dtDate_, cbDatePosX_, cbDatePosY_}) w->setEnabled(model_->Layout().ViewDate);
    for (QWidget* w : std::initializer_list<QWidget*>{cbPageType_, cbPagePosX_, cbPagePosY_}) w->setEnabled(model_->Layout().ViewPage);

    lbFont_->clear();
    // ListPrintFaces sets fontRow to the row to select for the layout's face and charset.
    int fontRow = 0;
    for (const FontListEntry& f :
         ListPrintFaces(ListFontNames(false, false), model_->Layout().FontName, model_->Layout().FontCharset, fontRow)) {
        auto* it = new QListWidgetItem(FromCp932(f.name), lbFont_);
        // The charset travels with the row; UpdateSample and ControlsLayout read it back from
        // here.
        it->setData(Qt::UserRole, f.charset);
    }
    lbFont_->setCurrentRow(fontRow);
    // A negative index becomes the first size, so the box is not left without a choice.
    cbSize_->setCurrentIndex(std::max(0, ListPrintFontSizeIndex(model_->Layout().FontSize)));
    // FontStyle is a bit set: 1 bold, 2 italic, so 3 is both. ControlsLayout puts it together the
    // same way.
    chkBold_->setChecked(model_->Layout().FontStyle & 1);
    chkItalic_->setChecked(model_->Layout().FontStyle & 2);
    UpdateSample();
    // RowCount counts from 1 and the box from 0: a RowCount of 2 selects index 1, and
    // ControlsLayout adds the 1 back.
    cbRows_->setCurrentIndex(model_->Layout().RowCount - 1);
    edMarginX_->SetValue(model_->Layout().OffsetX);
    edMarginY_->SetValue(model_->Layout().OffsetY);

    UpdateLineButtons();
    edInterval_->SetValue(model_->Layout().HorzInterval);
    UpdateHeaderPanel();
    FillColorList(0);

    ShowRange();
    edCopies_->SetValue(model_->Layout().Copies);
    ReadPrinterPanels();
    filling_ = false;
    // Has to come after filling_ is cleared, or it would return without measuring anything.
    CalcRecordsPerPage();
    // DataSelect is used directly as an index here, so it must already be a valid option.
    // DataSelectChosen is called as well because a button that is already checked emits no toggled
    // signal, and the range editors and counts need setting in either case.
    rbSelect_[model_->Layout().DataSelect]->setChecked(true);
    DataSelectChosen(model_->Layout().DataSelect);
}

void TListPrint::ReadPrinterPanels() {
    pnlPrinter_->setText(FromCp932(Printer().DescriptionOf(printer_->Device)));
    int error = 0;
    std::string paper;
    printer_->GetPaperName(error, paper);
    static const char* const kPaperErrors[] = {"", "用紙の種類数が取得できませんでした  ", "用紙名が取得できませんでした  ",
                                               "用紙サイズが取得できませんでした  "};
    // Errors 1 to 3 pick their message from the table and leave the paper panel empty; any other
    // value shows the paper name.
    if (error > 0 && error < 4) {
        pnlPaper_->clear();
        ShowMessage(text::Sjis(kPaperErrors[error]), MB_ICONERROR);
    } else {
        pnlPaper_->setText(FromCp932(paper));
    }
    // Only the value 2 shows as landscape; everything else shows as portrait.
    pnlOrientation_->setText(printer_->GetOrientation() == 2 ? QStringLiteral("横") : QStringLiteral("縦"));
}

void TListPrint::UpdateSample() {
    QListWidgetItem* it = lbFont_->currentItem();
    // With no face chosen the sample is shown as Japanese. Only the ANSI charset switches to the
    // purely Latin sample text.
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
    // The buttons are set from the model each time, so what a press does to the other lines shows
    // too, whatever state the click left its own button in.
    for (int i = 0; i < 6; ++i) btnLine_[i]->setChecked(model_->Lines().Lines[std::size_t(i)]);
    pnlLineSample_->update();
}

void TListPrint::PressLine(TLineButton button) {
    // A true result means the lines that matter to the page fit were touched, and only then are
    // the records per page worked out again. With no line type chosen the first one is used.
    const bool topBottom = PressLineButton(model_->Lines(), button, std::max(0, grdLineType_->currentRow()));
    UpdateLineButtons();
    SettingChanged();
    if (topBottom) CalcRecordsPerPage();
}

void TListPrint::UpdateHeaderPanel() {
    const TLayoutInfo& l = model_->Layout();
    QPalette p = pnlHeaderColor_->palette();
    // HeaderColorExists decides, not the colour value, so any colour can be chosen, black
    // included. Without one the panel takes the window's button colour and says so in text.
    p.setColor(QPalette::Window, l.HeaderColorExists ? ToQColor(l.HeaderColor) : palette().color(QPalette::Button));
    pnlHeaderColor_->setPalette(p);
    pnlHeaderColor_->setText(l.HeaderColorExists ? QString() : QStringLiteral("なし"));
}

// Rebuilds the list from the model with captions counted from 1. A select outside the rows, such
// as -1, leaves no row chosen.
void TListPrint::FillColorList(int select) {
    lbColor_->clear();
    for (std::size_t i = 0; i < model_->Layout().Colors.size(); ++i)
        lbColor_->addItem(new QListWidgetItem(ColorSwatch(model_->Layout().Colors[i]), QString::number(i + 1)));
    if (select >= 0 && select < lbColor_->count()) lbColor_->setCurrentRow(select);
}

void TListPrint::ChooseColor(bool header) {
    // The limit on row colours is checked before the dialog opens, so the user is not asked for a
    // colour that could not be added. The header colour is not subject to it.
    if (!header && !model_->CanAddColor()) return;
    const int row = lbColor_->currentRow();
    const auto chosen = ChooseListPrintColor(this, model_->ColorToStart(header, row), frameGeometry().topLeft() + QPoint(15, 15));
    if (!chosen) return;
    if (header) {
        model_->SetHeaderColor(*chosen);
        UpdateHeaderPanel();
    } else {
        // AddColor gets the current row and returns the row to select once the list is rebuilt.
        FillColorList(model_->AddColor(*chosen, row));
    }
    SettingChanged();
}

// ---- columns and templates ----

void TListPrint::FillTemplateTypes() {
    cbTemplateType_->clear();
    cbTemplateType_->addItem(QStringLiteral("オリジナル"));
    if (!model_->Templates().Custom.empty()) cbTemplateType_->addItem(QStringLiteral("カスタム"));
    // Chooses the last entry: the custom templates when there are some, otherwise the originals.
    cbTemplateType_->setCurrentIndex(cbTemplateType_->count() - 1);
}

// Index 1 exists only while there is a custom template, so this is false whenever the custom list
// was empty at the last filling.
bool TListPrint::CustomChosen() const { return cbTemplateType_->currentIndex() == 1; }

void TListPrint::FillTemplateNames() {
    // The choice is carried over by name, because positions change when templates are saved or
    // deleted. If the name is gone the first template is chosen, and with no templates at all the
    // index is -1. If a name occurs twice, the later one wins.
    const QString remembered = cbTemplate_->currentText();
    cbTemplate_->clear();
    for (const TListTemplate& t : model_->TemplateList(CustomChosen())) cbTemplate_->addItem(FromCp932(t.Name));
    int index = cbTemplate_->count() > 0 ? 0 : -1;
    for (int i = 0; i < cbTemplate_->count(); ++i)
        if (cbTemplate_->itemText(i) == remembered) index = i;
    cbTemplate_->setCurrentIndex(index);
    SelectTemplate(index);
}

void TListPrint::SelectTemplate(int index) {
    // The box follows only when the model accepts the choice. The lists and buttons are brought up
    // to date in either case.
    if (model_->ChooseTemplate(CustomChosen(), index)) cbTemplate_->setCurrentIndex(index);
    btnSaveTpl_->setEnabled(model_->Templates().CanSaveMore());
    btnDeleteTpl_->setEnabled(model_->CanDeleteTemplate(CustomChosen(), index));
    ColumnsChanged(0);
}

void TListPrint::SaveTemplate() {
    if (!CheckCp932Field(this, cbTemplate_->currentText(), "テンプレート名", true)) {
        cbTemplate_->setFocus();
        return;
    }
    const std::string name = ToCp932(cbTemplate_->currentText());
    // An original template is never passed as the one selected: -1 stands for none.
    const int selected = CustomChosen() ? cbTemplate_->currentIndex() : -1;
    // Noted before saving, because the first custom template adds an entry to the type box that
    // has to be filled in before index 1 can be chosen.
    const bool hadCustom = cbTemplateType_->count() > 1;
    const std::optional<int> at = model_->Templates().SaveTemplate(name, selected, model_->Columns(), G().gDataPath);
    if (!at) {
        cbTemplate_->setFocus();
        return;
    }
    if (!hadCustom) FillTemplateTypes();
    cbTemplateType_->setCurrentIndex(1);
    // FillTemplateNames selects by the box's text, so the name is set as it was stored, and the
    // saved template ends up chosen.
    cbTemplate_->setEditText(FromCp932(model_->Templates().Custom[std::size_t(*at)].Name));
    FillTemplateNames();
    cbTemplate_->setFocus();
}

void TListPrint::DeleteTemplate() {
    if (!model_->Templates().DeleteTemplate(ToCp932(cbTemplate_->currentText()), G().gDataPath)) return;
    // When the last custom template goes, its type entry goes too and the choice falls back to the
    // originals. This has to happen before the names are filled, since they come from the chosen
    // type.
    if (model_->Templates().Custom.empty()) FillTemplateTypes();
    FillTemplateNames();
}

void TListPrint::FillItemList() {
    // Keeps the row number, not the item: once an item has moved into the columns, the one after
    // it takes its row, so several can be added in turn.
    const int keep = lbItem_->currentRow();
    lbItem_->clear();
    for (int item : model_->Editor().FreeItems()) {
        auto* it = new QListWidgetItem(FromCp932(FormTrim(GetItemFormat(model_->Formats(), item).Caption)), lbItem_);
        it->setData(Qt::UserRole, item);
    }
    lbItem_->setCurrentRow(std::clamp(keep, 0, lbItem_->count() - 1));
}

void TListPrint::FillColumnList(int selectRow) {
    filling_ = true;
    // One row more than there are columns, the blank end row being the place to append. Three
    // columns give rows 0 to 3, and row 3 is the end row.
    lvColumn_->setRowCount(model_->Editor().Count() + 1);
    for (int r = 0; r <= model_->Editor().Count(); ++r) {
        const bool end = model_->Editor().IsEndRow(r);
        // The end row gets an empty column, so Columns() is not read past its end.
        const TListPrintColumn c = end ? TListPrintColumn{} : model_->Columns()[std::size_t(r)];
        lvColumn_->setItem(r, 0, new QTableWidgetItem(end ? QString() : FromCp932(FormTrim(GetItemFormat(model_->Formats(), c.Item).Caption))));
        lvColumn_->setItem(r, 1, new QTableWidgetItem(end ? QString() : QString::number(c.Width)));
        lvColumn_->setItem(r, 2, new QTableWidgetItem(end ? QString() : QString::fromUtf8(kAlignNames[std::clamp(c.Align, 0, 2)])));
    }
    filling_ = false;
    lvColumn_->setCurrentCell(std::clamp(selectRow, 0, model_->Editor().Count()), 0);
}

void TListPrint::UpdateColumnButtons() {
    // The model decides from the current row what is allowed. UpdateCount calls this too, so the
    // buttons also follow a new count.
    const TColumnButtons b = model_->ColumnButtons(lvColumn_->currentRow());
    btnUp_->setEnabled(b.Up);
    btnDown_->setEnabled(b.Down);
    btnRemove_->setEnabled(b.Remove);
    btnClear_->setEnabled(b.Clear);
    btnSave_->setEnabled(b.Save);
    btnSaveTpl_->setEnabled(b.SaveTemplate);
    btnPrint_->setEnabled(b.Print);
}

// The common last step after the columns change. The column list has to be filled before the
// buttons are updated, because their state depends on its current row.
void TListPrint::ColumnsChanged(int selectRow) {
    FillItemList();
    FillColumnList(selectRow);
    UpdateColumnButtons();
    RefreshPreview();
}

// ---- the settings ----

bool TListPrint::TitleStorable() {
    // Saving and printing pass through here before the title is converted, since code page 932
    // cannot hold every character that can be typed.
    if (CheckCp932Field(this, edTitle_->text(), "タイトル", true)) return true;
    edTitle_->setFocus();
    return false;
}

void TListPrint::CollectLayout() { model_->Layout() = ControlsLayout(); }

TLayoutInfo TListPrint::ControlsLayout() const {
    // Starts from a default layout and sets only what the controls here show. The header colour,
    // the row colours and DataSelect are not among them; WithKeptParts completes the result from
    // the model. A new layout field needs either a line here or a place there, or each collection
    // would reset it.
    TLayoutInfo l;
    l.IgnoreTdfkn = chkIgnoreTdfkn_->isChecked();
    // Trimmed before cutting, so blanks at the ends do not use up the 200 bytes. A kanji takes two
    // bytes in code page 932, so 100 of them fill the title.
    l.Title = cp932::CutBytes(FormTrim(ToCp932(edTitle_->text())), 200);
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
    // With no face chosen, the name and charset keep the defaults of a new layout.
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
    return model_->WithKeptParts(l);
}

void TListPrint::SettingChanged() {
    // With the preview closed nothing is stored; the controls keep their values until the next
    // CollectLayout.
    if (filling_ || !preview_) return;
    CollectLayout();
    preview_->Refresh();
}

// Writes what the model holds, so CollectLayout has to come first. Returns false once the user has
// been told of a failure. If the printer's settings cannot be saved, it returns before the
// settings file is updated.
bool TListPrint::WriteSettings() {
    IniFile ini(SettingsFilePath());
    WriteListPrintSettings(ini, model_->Settings());
    printer_->SetCopies(model_->Layout().Copies);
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
    // Opens the settings file afresh and changes only the place, so settings the user did not save
    // are not written when the window closes.
    IniFile ini(SettingsFilePath());
    WriteWindowPlace(ini, kListPrintSection, QPoint(ScaleByDpi(x(), false), ScaleByDpi(y(), false)));
    ini.UpdateFile();
}

// ---- counts ----

void TListPrint::CalcRecordsPerPage() {
    if (filling_) return;
    // Figures from the controls even while the preview is closed, without touching the layout.
    const TLayoutInfo now = ControlsLayout();
    // An open preview draws from the model, and UpdateCount refreshes it below, so the layout has
    // to be stored before then.
    if (preview_) model_->Layout() = now;
    // Measured for the chosen printer but with the screen's metrics. PrintList plans again on the
    // real print job, whose figures are the ones that count.
    const TPageCounts counts = model_->FitPage(now, PreviewDevice(*printer_), QtMetrics());
    lblPerPage_->setText(FromCp932(RecordsPerPageText(counts)));
    UpdateCount();
}

void TListPrint::UpdateCount() {
    // Has to come first: the record and sheet numbers shown below are its results.
    model_->Count();
    lblCount_->setText(QString::number(model_->RecordCount()) + QStringLiteral(" 件"));
    // The copies come from the editor, as the model's layout may not have been collected since
    // they were typed.
    lblSheets_->setText(FromCp932(SheetCountText({model_->RecordsPerPage(), model_->SheetCount()}, edCopies_->Value())));
    RefreshPreview();
    UpdateColumnButtons();
}

void TListPrint::DataSelectChosen(int option) {
    model_->SetDataSelect(option);
    // Option 1 is the typed range; the two editors are usable only with it.
    const bool range = option == 1;
    edBegin_->setEnabled(range);
    edEnd_->setEnabled(range);
    UpdateCount();
}

void TListPrint::ShowRange() {
    const TDataRange& r = model_->Range();
    // The bounds go in before the values, so that each value is set within the limits it belongs
    // to.
    edBegin_->SetBounds(r.BeginMin, r.BeginMax);
    edEnd_->SetBounds(r.EndMin, r.EndMax);
    edBegin_->SetValue(r.BeginPos);
    edEnd_->SetValue(r.EndPos);
}

void TListPrint::RangeTyped(bool begin, int value) {
    const bool counted = model_->TypeRange(begin, value);
    // Both editors are set again whichever was typed in, so they show what the model actually
    // holds. The count is redone only when the model says the change matters.
    edBegin_->SetValue(model_->Range().BeginPos);
    edEnd_->SetValue(model_->Range().EndPos);
    if (counted) UpdateCount();
}

void TListPrint::UpdateDataRange() {
    // The editors are refilled only if the range had to change, but the rows are counted again in
    // any case.
    if (model_->RefitRange()) ShowRange();
    UpdateCount();
}

void TListPrint::UpdateKeywordNames() {
    model_->RebuildFormats();
    ColumnsChanged(lvColumn_->currentRow());
}

void TListPrint::UpdateProtectMemoNames() { UpdateKeywordNames(); }

void TListPrint::UpdateListLayoutTemplate() {
    // Takes the columns of the open address list or, when none is open, the items this window was
    // made with. If the template rebuilt is the one on show, it is chosen again so that the column
    // list takes it over.
    const int at = model_->UpdateListLayout(AddressList ? ListLayoutItems(*AddressList) : model_->ListItems());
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
    // The preview reads the layout from the model, so the controls have to be stored before it
    // first draws.
    CollectLayout();
    // The preview keeps a reference to this window as its source and has no parent, so it must not
    // outlive the window; closeEvent closes it.
    preview_ = new TListPrintPreview(*this, nullptr);
    preview_->Refresh();
    preview_->show();
}

void TListPrint::ShowMessage(const std::string& text, unsigned flags) { ShowMsgBoxPos(this, text, "", flags); }

// Returns the number of pages printed, or 0 when printing was refused, cancelled or failed. The
// settings are saved only after the job has gone through.
int TListPrint::PrintList() {
    switch (CheckPrintGate(model_->Columns(), !G().gAdminPassword.empty(), G().gAdminMode)) {
        case TPrintGate::NoColumn:
            ShowMessage(NoColumnMessage(), MB_ICONINFORMATION);
            lbItem_->setFocus();
            return 0;
        case TPrintGate::ProtectedColumn: ShowMessage(ProtectedColumnMessage(), MB_ICONWARNING); return 0;
        case TPrintGate::Ok: break;
    }
    if (!TitleStorable()) return 0;
    // The job prints on the list's own printer and paper, whatever a print editor chose meanwhile.
    CollectLayout();
    printer_->Select();
    // Built after Select, because the job works on the shared printer and would otherwise be
    // planned for whatever that was set to before.
    PrinterListPrintJob job(Printer());
    const TPrintPlan plan = model_->PlanPrint(job.Device(), job.Metrics());
    const bool cut = plan.Cut;
    // If something would be cut off, the box warns and has No as its default, so a quick Enter
    // does not print a damaged list.
    if (ShowMsgBoxPos(this, plan.Question, "", MB_YESNO | (cut ? MB_ICONWARNING | MB_DEFBUTTON2 : MB_ICONQUESTION)) != IDYES)
        return 0;
    int pages = 0;
    {
        WaitCursor wait;
        // Redraws at once: printing keeps the event loop busy, and the spot where the question
        // stood would stay blank until the end.
        repaint();
        try {
            pages = model_->Print(job);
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
    // Set here as well because Enter can change the page without a click on its button.
    pageButtons_->button(page)->setChecked(true);
    setProperty("helpContext", kPageHelpContexts[page]);
    pages_->setCurrentIndex(page);
    // The control that gets the focus on each page, in page order; on the last one it is the
    // chosen data option.
    QWidget* first[] = {lbItem_, lbFont_, grdLineType_, rbSelect_[std::clamp(model_->Layout().DataSelect, 0, 2)]};
    first[page]->setFocus();
}

void TListPrint::closeEvent(QCloseEvent* event) {
    if (preview_) preview_->close();
    QWidget::closeEvent(event);
}

bool TListPrint::DragOntoColumns(QEvent* event) {
    // The cast holds for all three event types, as Qt derives the drag enter and drag move events
    // from QDropEvent. Returning false leaves the drag to Qt's own handling.
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData() || !drop->mimeData()->hasFormat(QString::fromLatin1(kItemMime))) return false;
    // While dragging, the row under the mouse is the row the item goes before (below the rows: the end row).
    int row = lvColumn_->rowAt(drop->position().toPoint().y());
    // rowAt gives -1 below the last row, which then counts as the end row, so the item is
    // appended.
    if (row < 0) row = lvColumn_->rowCount() - 1;
    if (row >= 0 && row != lvColumn_->currentRow()) lvColumn_->setCurrentCell(row, 0);
    if (event->type() == QEvent::Drop) {
        bool ok = false;
        // The item number travels as text. It is looked up among the free items again, so a number
        // that is not in the list adds nothing.
        const int item = drop->mimeData()->data(QString::fromLatin1(kItemMime)).toInt(&ok);
        for (int i = 0; ok && i < lbItem_->count(); ++i)
            if (lbItem_->item(i)->data(Qt::UserRole).toInt() == item) {
                lbItem_->setCurrentRow(i);
                btnAdd_->click();
                break;
            }
    }
    // Copy rather than move, because a Qt item view may remove the dragged row itself after a
    // move, while lbItem_ is filled from the model's free items.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    return true;
}

bool TListPrint::EnterMovesSpecially(QWidget* w) {
    // Where Enter goes from the controls that do not simply move on.
    if (w == cbTemplate_ || w->parentWidget() == cbTemplate_) {
        // Typed text that was not saved gives way to the chosen template's name, so the box does
        // not show a name other than the template in use.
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
    // Drag events reach a table's viewport, not the table itself. lvColumn_ is tested first
    // because events of other widgets also pass through here.
    if (lvColumn_ && watched == lvColumn_->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop))
        return DragOntoColumns(event);
    // Insert adds the chosen item, Delete removes the chosen column.
    if (event->type() == QEvent::KeyPress && (watched == lbItem_ || watched == lvColumn_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == lbItem_ && key == Qt::Key_Insert) {
            // click() does nothing on a disabled button, so the keys obey the same limits as the
            // buttons.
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
    // Push buttons are left out so that Enter on them is not turned into a focus move, and the
    // window test keeps the rest of the program's Enter keys untouched.
    if (w && IsEnterKey(event) && w->window() == this && !qobject_cast<QPushButton*>(w)) {
        if (EnterMovesSpecially(w)) return true;
        // From a column Enter goes to its width; from the end row, which has none, it goes back to
        // the items to add another.
        if (w == lvColumn_) {
            (model_->Editor().IsEndRow(lvColumn_->currentRow()) ? static_cast<QWidget*>(lbItem_) : edWidth_)->setFocus();
            return true;
        }
        if (w == lbColor_) {
            ShowPage(3);
            return true;
        }
        // A number editor applies its text first; a change keeps the focus there.
        if (auto* number = qobject_cast<TPrtNumberEdit*>(w->parentWidget()); number && number->Editor() == w) {
            // True means the text changed the value: the focus stays for a look at the result, and
            // a second Enter moves on.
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
    // Without an open address list there is nothing to print, and the caller gets no window.
    if (!rows) return nullptr;
    // The window is top-level with its own task-bar button: not owned by the list window.
    (void)owner;
    return new TListPrint(nullptr, std::move(rows), std::move(items));
}

// Has to run before a window of this kind is first asked for through FormKind::ListPrint.
void RegisterListPrintForms() { RegisterFormMaker(FormKind::ListPrint, MakeListPrint); }

}  // namespace qv
