/*
 * Holds two upkeep dialogs, one packing the open book and the sender data, the other rebuilding
 * the indexes of a chosen book, the sender data or both. Each asks first, has the other windows
 * closed, makes a backup copy and only then touches the tables; a refusal or failure on the way
 * leaves the dialog open. The free functions do the table work and put the open book's table back
 * into use afterwards, also when the work fails. The remaining helpers build parts of upkeep
 * dialogs.
 */
#include "dataexchange/OptDat.h"

#include <QDialog>

#include <QProgressBar>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "app/listwindow/AdrsList.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "dataexchange/BkupDat.h"
#include "app/books/DBInfo.h"
#include "app/shared/EnterKey.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/WaitCursor.h"

namespace qv {

using text::Sjis;

namespace {

// Turns an exception into false, so that the caller goes on to reopen the book and pack the sender
// data.
bool PackFile(const std::filesystem::path& file, const std::string& password) {
    try {
        table::Table::Pack(file, password);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool UpkeepConfirmed(QWidget* owner, const char* utf8) {
    // The second button, No, is the default, so pressing Enter without reading does not start the
    // work.
    return ShowMsgBoxPos(owner, Sjis(utf8), "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

QLabel* AddUpkeepText(QVBoxLayout* column, const char* utf8) {
    // Made without a parent; the layout hands the label to the dialog it is set on, which then
    // owns it.
    auto* label = new QLabel(QString::fromUtf8(utf8));
    column->addWidget(label);
    return label;
}

TUpkeepConvertControls BuildUpkeepConvertDialog(QDialog* dialog, std::initializer_list<const char*> texts) {
    TUpkeepConvertControls c;
    auto* column = new QVBoxLayout(dialog);
    for (const char* text : texts) AddUpkeepText(column, text);
    c.Progress = new QProgressBar(dialog);
    c.Progress->setObjectName(QStringLiteral("pgbProgress"));
    c.Progress->setValue(0);
    column->addWidget(c.Progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Returned unconnected: the caller must attach the conversion itself, while the close button
    // is already wired to reject.
    c.Convert = new QPushButton(QString::fromUtf8("変換"), dialog);
    c.Convert->setObjectName(QStringLiteral("btnConvert"));
    c.Close = new QPushButton(QString::fromUtf8("閉じる"), dialog);
    c.Close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(c.Convert);
    buttons->addWidget(c.Close);
    column->addLayout(buttons);
    QObject::connect(c.Close, &QPushButton::clicked, dialog, &QDialog::reject);
    return c;
}

const TAdrsFolderInfo* OpenBookEntry() {
    const ProgramGlobals& g = G();
    // An index of -1 or one past the list means no book. The pointer goes into the global list and
    // holds only while that list is unchanged.
    if (g.gAdrsIndex < 0 || g.gAdrsIndex >= static_cast<int>(g.gAdrsFolders.size())) return nullptr;
    return &g.gAdrsFolders[std::size_t(g.gAdrsIndex)];
}

TCloseAllForms ListWindowCloser(QWidget* owner) {
    auto* list = qobject_cast<TAddressList*>(owner);
    // An owner that is not the list window has nothing to close and counts as closed. The list
    // window is captured as a plain pointer, so it must outlive the returned function.
    return [list] { return !list || list->Windows().CloseAllForms(); };
}

bool PackOpenBookAndSender(TDMQuvarn215& dm) {
    const std::string password = dm.Settings().TablePassword;
    // Stays false when no book is open, and then the whole result is false even if the sender data
    // is packed.
    bool ok = false;
    if (dm.AdrsTable) {
        // Taken before closing, because packing works on the closed file by its path.
        const std::filesystem::path file = dm.AdrsTable->FileName();
        dm.CloseAdrs();
        ok = PackFile(file, password);
        // Reopened whether or not the pack succeeded, so the list window gets its table back.
        dm.OpenAdrs();
    }
    // Opened only to learn the path of its file; it is closed again in both branches and stays
    // closed.
    if (dm.OpenSender()) {
        const std::filesystem::path file = dm.SenderTable->FileName();
        dm.CloseSender();
        // PackFile stands on the left of && so that the sender data is packed even after the book
        // failed; the other way round, a false ok would skip it.
        ok = PackFile(file, password) && ok;
    } else {
        dm.CloseSender();
    }
    return ok;
}

void RegenerateOpenBook(TDMQuvarn215& dm) {
    // The caller must make sure that AdrsTable exists.
    table::Table& t = *dm.AdrsTable;
    // Remembered so that a table that was closed before is not opened at the end.
    const bool wasOpen = t.Active();
    const std::string password = dm.Settings().TablePassword;
    t.Close();
    // Whatever happens, the list window gets its table back in shared use.
    struct Shared {
        // The destructor runs on a normal return and on an exception from the lines below. It
        // closes the table before changing the mode, and it swallows a failed reopening, because
        // an exception leaving a destructor would end the program.
        table::Table& t;
        bool reopen;
        const std::string& password;
        ~Shared() {
            t.Close();
            t.SetExclusive(false);
            if (reopen) try {
                    t.Open(password);
                    t.SetIndexName("");
                } catch (const std::exception&) {
                }
        }
    } shared{t, wasOpen, password};
    // Set while the table is closed, so that the following open is the exclusive one. An exception
    // from here on passes to the caller after the guard has run.
    t.SetExclusive(true);
    t.Open(password);
    t.RegenerateIndexes();
}

bool RegenerateOtherBook(TDMQuvarn215& dm, const std::string& folder) {
    if (!dm.OpenSubAdrs(folder)) return false;
    // Made only after a successful open; closes the second table also when rebuilding throws.
    struct Closer {
        TDMQuvarn215& dm;
        ~Closer() { dm.CloseSubAdrs(); }
    } closer{dm};
    dm.SubAdrsTable->RegenerateIndexes();
    return true;
}

bool RegenerateSender(TDMQuvarn215& dm) {
    if (!dm.OpenSubSender()) return false;
    struct Closer {
        TDMQuvarn215& dm;
        ~Closer() { dm.CloseSubSender(); }
    } closer{dm};
    // As in RegenerateOtherBook, an exception still closes the table on its way to the caller.
    dm.SubSenderTable->RegenerateIndexes();
    return true;
}

// ----- データの最適化 -----------------------------------------------------------------------------------

TOptimizeData::TOptimizeData(TDMQuvarn215* dm, TCloseAllForms closeAll, QWidget* parent)
    : QDialog(parent), dm_(dm), closeAll_(std::move(closeAll)) {
    setObjectName(QStringLiteral("OptimizeData"));
    setWindowTitle(QString::fromUtf8("データの最適化"));
    setProperty("helpContext", kHelpContext);
    auto* column = new QVBoxLayout(this);
    AddUpkeepText(column, "データの最適化を行います");
    AddUpkeepText(column, "開かれている画面はすべて閉じて作業を行います");
    AddUpkeepText(column, "最適化前データは 「backup.opt」 というフォルダー下にバックアップが作成されます");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOptimize = new QPushButton(QString::fromUtf8("最適化"), this);
    btnOptimize->setObjectName(QStringLiteral("btnOptimize"));
    btnClose = new QPushButton(QString::fromUtf8("閉じる"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnOptimize);
    buttons->addWidget(btnClose);
    column->addLayout(buttons);
    connect(btnOptimize, &QPushButton::clicked, this, [this] { btnOptimizeClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptimizeData::btnOptimizeClick() {
    if (!UpkeepConfirmed(this, "データの最適化を行います  \r\nよろしいですか？  ")) return;
    // A closer that returns false stops the work before any file is touched; without a closer
    // there is nothing to wait for.
    if (closeAll_ && !closeAll_()) return;
    const TAdrsFolderInfo* book = OpenBookEntry();
    if (!dm_ || !book) return;
    bool ok = false;
    {
        WaitCursor wait;
        // The copy must succeed before packing, which rewrites the tables in place. The last
        // argument includes the sender data, which is packed too.
        if (!SafetyCopy("backup.opt", *book, true)) {
            ShowMsgBoxPos(this, SafetyCopyFailedText("backup.opt", "最適化"), "", MB_OK | MB_ICONERROR);
            return;
        }
        ok = PackOpenBookAndSender(*dm_);
    }
    // A failed pack must not be reported as done.
    if (!ok) {
        ShowMsgBoxPos(this, Sjis("最適化できませんでした  "), "", MB_OK | MB_ICONERROR);
        return;
    }
    ShowMsgBoxPos(this, Sjis("最適化が完了しました  "), "", MB_OK | MB_ICONINFORMATION);
    // Reached only on success; the other paths return with the dialog still open.
    accept();
}

// ----- インデックス修復 ---------------------------------------------------------------------------------

TRepairIndex::TRepairIndex(TDMQuvarn215* dm, TCloseAllForms closeAll, QWidget* parent)
    : QDialog(parent), dm_(dm), closeAll_(std::move(closeAll)) {
    setObjectName(QStringLiteral("RepairIndex"));
    setWindowTitle(QString::fromUtf8("インデックス修復"));
    setProperty("helpContext", kHelpContext);
    auto* column = new QVBoxLayout(this);
    AddUpkeepText(column, "インデックスが破損したり古くなったりしたデータの修復を行います");
    AddUpkeepText(column, "開かれている画面はすべて閉じて作業を行います");
    AddUpkeepText(column, "修復対象データは 「backup.rep」 というフォルダー下にバックアップが作成されます");
    // The returned label lets this one warning be coloured.
    AddUpkeepText(column, "※問題のないデータに対しては処理しないでください")->setStyleSheet(QStringLiteral("color: red"));
    chkAdrs = new QCheckBox(QString::fromUtf8("アドレス帳データ："), this);
    chkAdrs->setObjectName(QStringLiteral("chkAdrs"));
    column->addWidget(chkAdrs);
    lstBooks = new QListWidget(this);
    lstBooks->setObjectName(QStringLiteral("lstBooks"));
    lstBooks->setAccessibleName(QString::fromUtf8("アドレス帳の一覧"));
    lstBooks->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(lstBooks);
    chkSender = new QCheckBox(QString::fromUtf8("差出人データ"), this);
    chkSender->setObjectName(QStringLiteral("chkSender"));
    column->addWidget(chkSender);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnRepair = new QPushButton(QString::fromUtf8("修復"), this);
    btnRepair->setObjectName(QStringLiteral("btnRepair"));
    btnClose = new QPushButton(QString::fromUtf8("閉じる"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnRepair);
    buttons->addWidget(btnClose);
    column->addLayout(buttons);
    for (QWidget* w : {static_cast<QWidget*>(chkAdrs), static_cast<QWidget*>(chkSender), static_cast<QWidget*>(lstBooks)})
        w->installEventFilter(this);

    chkAdrs->setChecked(true);
    chkSender->setChecked(true);
    // Called by hand because setChecked does not raise clicked, the signal connected below.
    UpdateChecks();
    ListBooks();
    connect(chkAdrs, &QCheckBox::clicked, this, [this] { UpdateChecks(); });
    connect(chkSender, &QCheckBox::clicked, this, [this] { UpdateChecks(); });
    connect(btnRepair, &QPushButton::clicked, this, [this] { btnRepairClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TRepairIndex::ListBooks() {
    const ProgramGlobals& g = G();
    lstBooks->clear();
    bookIndexes_.clear();
    for (std::size_t i = 0; i < g.gAdrsFolders.size(); ++i) {
        // Books waiting for deletion get no row, so row numbers and folder indexes can differ.
        // With three folders of which the second is skipped, bookIndexes_ is {0, 2} and row 1
        // means folder 2.
        if (g.gAdrsFolders[i].State == kAdrsDeletePending) continue;
        lstBooks->addItem(FromCp932(g.gAdrsFolders[i].Name));
        // Preselects the open book; the row just added is the last one.
        if (static_cast<int>(i) == g.gAdrsIndex) {
            lstBooks->setCurrentRow(lstBooks->count() - 1);
            lstBooks->setFocus();
        }
        bookIndexes_.push_back(static_cast<int>(i));
    }
}

void TRepairIndex::UpdateChecks() {
    MarkChecked(*chkAdrs);
    MarkChecked(*chkSender);
    lstBooks->setEnabled(chkAdrs->isChecked());
    // At least one kind of data must be chosen, which btnRepairClick relies on when it has no
    // book.
    btnRepair->setEnabled(chkAdrs->isChecked() || chkSender->isChecked());
}

bool TRepairIndex::eventFilter(QObject* watched, QEvent* event) {
    // Enter walks on like Tab from the check boxes and the list, so it does not reach the dialog
    // and press a button there.
    if (IsEnterKey(event)) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TRepairIndex::btnRepairClick() {
    const ProgramGlobals& g = G();
    const bool withBook = chkAdrs->isChecked();
    const bool withSender = chkSender->isChecked();
    int bookIndex = -1;
    if (withBook) {
        const int row = lstBooks->currentRow();
        // A list can have a current row that is not selected, so both are tested; the row test
        // comes first, since without a current row there is no item to ask.
        if (row < 0 || !lstBooks->currentItem()->isSelected()) {
            ShowMsgBoxPos(this, Sjis("修復するアドレス帳を選択してください  "), "", MB_OK | MB_ICONINFORMATION);
            lstBooks->setFocus();
            return;
        }
        bookIndex = bookIndexes_[std::size_t(row)];
    }
    if (!UpkeepConfirmed(this, "選択したデータのインデックスを修復します  \r\nよろしいですか？  ")) return;
    if (closeAll_ && !closeAll_()) return;
    if (!dm_) return;

    WaitCursor wait;
    // bookIndex is still -1 without a book, so it is used as an index only when one was chosen.
    const TAdrsFolderInfo* book = withBook ? &g.gAdrsFolders[std::size_t(bookIndex)] : nullptr;
    // Copies just what will be changed: the book, with the sender data if ticked, or the sender
    // data alone.
    const bool copied = book ? SafetyCopy("backup.rep", *book, withSender) : SafetyCopySender("backup.rep");
    if (!copied) {
        ShowMsgBoxPos(this, SafetyCopyFailedText("backup.rep", "修復"), "", MB_OK | MB_ICONERROR);
        return;
    }
    try {
        if (book) {
            // The open book's own table has to be switched to exclusive use, while another book
            // goes through the second table. An open index without a table also takes the second
            // way.
            const bool isOpenBook = bookIndex == g.gAdrsIndex && dm_->AdrsTable;
            if (isOpenBook)
                RegenerateOpenBook(*dm_);
            else
                RegenerateOtherBook(*dm_, book->Folder);
            // Set before the sender step, so it keeps its value if that step throws; it is true
            // only for the open book.
            repaired_ = isOpenBook;
        }
        // Skipped when the book's rebuild throws.
        if (withSender) RegenerateSender(*dm_);
    } catch (const std::exception&) {
        // The tables are back in shared use; the dialog stays open and says nothing is done.
        ShowMsgBoxPos(this, Sjis("インデックスの修復ができませんでした  "), "", MB_OK | MB_ICONERROR);
        return;
    }
    ShowMsgBoxPos(this, Sjis("修復が完了しました  "), "", MB_OK | MB_ICONINFORMATION);
    accept();
}

// The owner is also the Qt parent, so it deletes the dialog at the latest with itself. The data
// module may be null here; the click handler tests it before use.
QWidget* MakeOptimizeData(QWidget* owner) { return new TOptimizeData(DMQuvarn215, ListWindowCloser(owner), owner); }

QWidget* MakeRepairIndex(QWidget* owner) { return new TRepairIndex(DMQuvarn215, ListWindowCloser(owner), owner); }

}  // namespace qv
