/*
 * Lets the user edit a free text and its direction, with an optional panel of example sentences.
 * The constructor builds the controls and then restores the panel state and size from the settings
 * file; the library is read at the first show. A selected class row loads its file, whose headings
 * fill the second list, and a selected heading shows its text. exampleFiles_ and examples_ run
 * parallel to the rows of the two lists, so each pair has to be filled and cleared together.
 * Closing the dialog writes the size and panel state back.
 */
#include "printdialogs/WordEdit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "app/shared/OkCancelRow.h"
#include "printdialogs/core/PrtEdits.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/InputMethod.h"

namespace qv {

namespace {

// The class index is read from this folder, and the file names it gives are joined to the same
// folder when a class is selected.
std::filesystem::path CommonFolder() { return std::filesystem::path(G().gExePath) / "Common"; }

// A list as wide as its longest entry, so that no class or heading is cut.
void FitListWidth(QListWidget* list) {
    // The column hint covers only the entries, so the frame on both sides, the scroll bar and a
    // little spare room are added. The hint is taken from the rows present now, so this must run
    // after the list is filled.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + 4);
}

void Fail(QWidget* owner, const char* utf8) {
    // The message box takes Shift-JIS text, while the literals here are UTF-8.
    ShowMsgBoxPos(owner, text::Sjis(utf8), std::string(), MB_OK | MB_ICONERROR);
}

}  // namespace

TWordEditDialog::TWordEditDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("WordEditDialog"));
    setWindowTitle(QString::fromUtf8("文章の編集"));

    memWords_ = new QPlainTextEdit(this);
    memWords_->setObjectName(QStringLiteral("memWords"));
    memWords_->setAccessibleName(QString::fromUtf8("文字"));
    memWords_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memWords_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memWords_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* direction = new QGroupBox(QString::fromUtf8("方向"), this);
    rbVertical_ = new QRadioButton(QString::fromUtf8("縦書き"), direction);
    rbVertical_->setObjectName(QStringLiteral("rbVertical"));
    rbHorizontal_ = new QRadioButton(QString::fromUtf8("横書き"), direction);
    rbHorizontal_->setObjectName(QStringLiteral("rbHorizontal"));
    // Horizontal is the state until SetDirection is called, so IsHorizontal has a definite answer
    // from the start.
    rbHorizontal_->setChecked(true);
    ShowCheckedInBlue(rbVertical_);
    ShowCheckedInBlue(rbHorizontal_);
    auto* dirBox = new QVBoxLayout(direction);
    dirBox->addWidget(rbVertical_);
    dirBox->addWidget(rbHorizontal_);
    dirBox->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(memWords_, 1);
    top->addWidget(direction);

    pnlExample_ = new QWidget(this);
    pnlExample_->setObjectName(QStringLiteral("pnlExample"));
    lbClass_ = new QListWidget(pnlExample_);
    lbClass_->setObjectName(QStringLiteral("lbClass"));
    lbIndex_ = new QListWidget(pnlExample_);
    lbIndex_->setObjectName(QStringLiteral("lbIndex"));
    memExample_ = new QPlainTextEdit(pnlExample_);
    memExample_->setObjectName(QStringLiteral("memExample"));
    SetReadOnly(*memExample_, true);
    auto column = [this](const char* caption, QWidget* body) {
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(QString::fromUtf8(caption), pnlExample_));
        v->addWidget(body, 1);
        return v;
    };
    auto* examples = new QHBoxLayout(pnlExample_);
    examples->setContentsMargins(0, 0, 0, 0);
    examples->addLayout(column("分類", lbClass_), 2);
    examples->addLayout(column("見出し", lbIndex_), 3);
    examples->addLayout(column("内容", memExample_), 4);
    pnlExample_->setMinimumHeight(240);

    btnAdd_ = new QPushButton(QString::fromUtf8("追加(&A)"), this);
    btnAdd_->setObjectName(QStringLiteral("btnAdd"));
    btnReplace_ = new QPushButton(QString::fromUtf8("書き換え(&R)"), this);
    btnReplace_->setObjectName(QStringLiteral("btnReplace"));
    bbtnExample_ = new QPushButton(QString::fromUtf8("文例を隠す(&E)"), this);
    bbtnExample_->setObjectName(QStringLiteral("bbtnExample"));
    // Buttons in a QDialog are auto-default, so a focused one would take over Enter. With this off
    // for the three example buttons, OK remains the default.
    bbtnExample_->setAutoDefault(false);
    btnAdd_->setAutoDefault(false);
    btnReplace_->setAutoDefault(false);
    const OkCancelRow ok = MakeOkCancelRow(this);
    ok.ok->setDefault(true);
    connect(ok.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbtnExample_);
    buttons->addWidget(btnAdd_);
    buttons->addWidget(btnReplace_);
    buttons->addStretch();
    buttons->addLayout(ok.row);
    buttons->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(pnlExample_);
    main->addLayout(buttons);

    // Clearing the list reports row -1. SelectClass would answer that with an error message, so it
    // is filtered out here.
    connect(lbClass_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) SelectClass(row);
    });
    connect(lbIndex_, &QListWidget::currentRowChanged, this, &TWordEditDialog::SelectExample);
    connect(lbIndex_, &QListWidget::itemDoubleClicked, this, [this] { AddExample(); });
    connect(btnAdd_, &QPushButton::clicked, this, &TWordEditDialog::AddExample);
    connect(btnReplace_, &QPushButton::clicked, this, &TWordEditDialog::ReplaceByExample);
    connect(bbtnExample_, &QPushButton::clicked, this, &TWordEditDialog::ToggleExamples);

    const IniFile ini(SettingsFilePath());
    const TWordEditSettings settings = ReadWordEditSettings(ini);
    // The panel was built visible, so the flag has to say so before SetExamplesShown can hide it.
    // The starting height set next includes the panel, because hiding subtracts the panel's height
    // from the current one.
    showExamples_ = 1;
    resize(ScaleByDpi(560, true), ScaleByDpi(kWordEditMinHeightShown + 40, true));
    if (!settings.ShowExamples) SetExamplesShown(false);
    // SetExamplesShown has run only when the examples are hidden, so the minimum for the visible
    // case is set here.
    setMinimumSize(ScaleByDpi(kWordEditMinWidth, true),
                   ScaleByDpi(showExamples_ ? kWordEditMinHeightShown : kWordEditMinHeightHidden, true));
    // Applied last so that a stored size overrides the height worked out above. Stored sizes are
    // unscaled, and done converts back the other way. Without a stored size the one set above
    // stays.
    if (const std::optional<QSize> size = WordEditOpenSize(settings))
        ResizeWithinScreen(*this, QSize(ScaleByDpi(size->width(), true), ScaleByDpi(size->height(), true)));
}

// An empty memo gives an empty list, whereas split alone would give one empty line. Blank lines
// inside or at the end are kept: "a", line feed, "b", line feed gives three entries, the last one
// empty.
QStringList TWordEditDialog::GetLines() const {
    QString text = memWords_->toPlainText();
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

void TWordEditDialog::SetLines(const QStringList& lines) { memWords_->setPlainText(lines.join(QLatin1Char('\n'))); }

void TWordEditDialog::SetDirection(int direction) {
    // The two buttons share a parent and are exclusive, so checking one clears the other.
    if (direction == 0) rbVertical_->setChecked(true);
    else if (direction == 1) rbHorizontal_->setChecked(true);
}

bool TWordEditDialog::IsHorizontal() const { return !rbVertical_->isChecked(); }

// Works on a copy, so the caller's font keeps its face and size. A leading @ marks the vertical
// variant of a Windows face and is removed, since the memo writes its lines horizontally even for
// vertical text.
void TWordEditDialog::SetTextFont(const AppFont& font) {
    AppFont f = font;
    MakeHorizontalFont(f);
    QFont q = f.font;
    QString family = q.family();
    if (family.startsWith(QLatin1Char('@'))) family.remove(0, 1);
    q.setFamily(DrawFamily(family));
    q.setPointSize(11);
    memWords_->setFont(q);
}

// Shows or hides the panel and changes the window height by the same amount, so the text memo
// keeps its height as far as the limits allow.
void TWordEditDialog::SetExamplesShown(bool shown) {
    showExamples_ = shown ? 1 : 0;
    bbtnExample_->setText(QString::fromUtf8(shown ? "文例を隠す(&E)" : "文例を表示(&E)"));
    // The height the panel takes up is its own plus the one layout gap that comes and goes with
    // it.
    const int panel = pnlExample_->sizeHint().height() + layout()->spacing();
    btnAdd_->setVisible(shown);
    btnReplace_->setVisible(shown);
    pnlExample_->setVisible(shown);
    // The new minimum goes in before the resize below, because Qt would otherwise hold the window
    // at the larger old minimum when the panel is hidden.
    setMinimumSize(ScaleByDpi(kWordEditMinWidth, true),
                   ScaleByDpi(shown ? kWordEditMinHeightShown : kWordEditMinHeightHidden, true));
    if (!shown) {
        // A window 600 high with a panel of 250 becomes 350, or the minimum height if that is
        // larger.
        resize(width(), std::max(minimumHeight(), height() - panel));
        return;
    }
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // Growth stops at the height of the screen's work area. A window that now reaches below it is
    // moved up, but never above its top. With a work area from 0 to 799 and a frame 700 high, the
    // top goes to 799 - 700 + 1 = 100, so the frame ends exactly at 799.
    resize(width(), std::min(work.height(), height() + panel));
    if (isVisible() && frameGeometry().bottom() > work.bottom())
        move(x(), std::max(work.top(), work.bottom() - frameGeometry().height() + 1));
}

void TWordEditDialog::ToggleExamples() { SetExamplesShown(showExamples_ == 0); }

void TWordEditDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Reading waits for the first show. Later shows skip it, so the selected class and example
    // stay as they were.
    if (!classesLoaded_) LoadClasses();
}

void TWordEditDialog::LoadClasses() {
    // Set before reading, so a missing library is reported at the first show and not again at each
    // later one.
    classesLoaded_ = true;
    lbClass_->clear();
    exampleFiles_.clear();
    const TExampleIndex index = ReadExampleIndex(CommonFolder());
    if (!index.Found) {
        Fail(this, "例分ファイルが見つかりません");
        return;
    }
    int n = 0;
    for (const TExampleClass& c : index.Classes) {
        lbClass_->addItem(QString::number(++n) + QStringLiteral(": ") + c.Name);
        exampleFiles_.push_back(c.File);
    }
    FitListWidth(lbClass_);
    // Selecting the first row fires currentRowChanged, which loads that class through SelectClass.
    // exampleFiles_ must therefore be complete by now.
    if (!exampleFiles_.empty()) lbClass_->setCurrentRow(0);
}

void TWordEditDialog::SelectClass(int index) {
    if (index < 0 || index >= int(exampleFiles_.size())) {
        Fail(this, "例文データがありません");
        return;
    }
    const TExampleLoad load = ReadExampleFile(CommonFolder() / exampleFiles_[std::size_t(index)]);
    {
        // No row change may be reported while examples_ still holds the texts of the previous
        // class.
        const QSignalBlocker block(lbIndex_);
        lbIndex_->clear();
    }
    examples_.clear();
    // A class without examples selects no row below, so the old text would otherwise stay on view.
    memExample_->clear();
    int n = 0;
    for (const TExample& e : load.Examples) {
        lbIndex_->addItem(QString::number(++n) + QStringLiteral(": ") + e.Heading);
        examples_.push_back(e.Text);
    }
    FitListWidth(lbIndex_);
    // This fills the example memo through SelectExample, which reads examples_; the texts
    // therefore have to be in place first.
    if (lbIndex_->count() > 0) lbIndex_->setCurrentRow(0);
    // A damaged file keeps what it gave and says so; the dialog stays usable for typing.
    if (!load.Complete) Fail(this, "例文データがありません");
}

void TWordEditDialog::SelectExample(int index) {
    // Row -1, which means no selection, leaves the memo as it is.
    if (index >= 0 && index < int(examples_.size())) memExample_->setPlainText(examples_[std::size_t(index)]);
}

void TWordEditDialog::AddExample() {
    const int row = lbIndex_->currentRow();
    if (row < 0 || row >= int(examples_.size())) return;
    QString text = memWords_->toPlainText();
    // The memo uses bare line feeds, while AppendExample is given CR LF line ends. The text is
    // converted for the call and the result is turned back for the memo.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString result = AppendExample(text, examples_[std::size_t(row)]);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memWords_->setPlainText(result);
}

void TWordEditDialog::ReplaceByExample() {
    const int row = lbIndex_->currentRow();
    if (row < 0 || row >= int(examples_.size())) return;
    // The text is copied because converting its line ends must not alter the entry kept in
    // examples_.
    QString text = examples_[std::size_t(row)];
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memWords_->setPlainText(text);
}

// Both accept and reject end here, so the size and the panel state are saved after Cancel too. The
// text itself is not stored; the caller reads it with GetLines.
void TWordEditDialog::done(int result) {
    IniFile ini(SettingsFilePath());
    // The size the user chose, not one a small screen cut it to.
    const QSize size = ChosenSize(*this, this->size());
    WriteWordEditSettings(ini, {showExamples_, ScaleByDpi(size.width(), false), ScaleByDpi(size.height(), false)});
    ini.UpdateFile();
    QDialog::done(result);
}

}  // namespace qv
