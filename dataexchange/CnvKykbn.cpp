/*
 * Rewrites outdated telephone numbers in place and runs the dialog that starts this. A click has
 * to pass the confirmation, the closing of the other windows and a backup before
 * ConvertKykbnTables works through the address table and then the sender table. Both go through
 * ConvertKykbnTable, which gives RewriteRowsInTransaction a callback that rewrites one row and
 * answers whether it changed. The step callback travels down the same path and moves the progress
 * bar.
 */
#include "dataexchange/CnvKykbn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/shared/AppSubMsgBox.h"
#include "dataexchange/BkupDat.h"
#include "app/books/DBInfo.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "dataexchange/textmodel/TelRewrite.h"
#include "dataexchange/UpkeepRows.h"
#include "platform/WaitCursor.h"

namespace qv {

using text::Sjis;

namespace {

// The result is a view into the caller's text, which must outlive it. The casts matter: byte 0x82
// is 130 as unsigned, but -126 where char is signed, and would then be stripped like a blank.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

std::string ConvertKykbnNumber(std::string_view stored, TDateTime today) {
    const std::string_view value = Trimmed(stored);
    // Text that does not start with 0 skips both rewrites and comes back only trimmed: " 12-3456 "
    // gives "12-3456".
    if (value.empty() || value.front() != '0') return std::string(value);
    return RewriteOldAreaCode(RewriteOldNumber(value), today);
}

int ConvertKykbnTable(table::Table& t, const std::vector<const char*>& fields, bool stamp, TDateTime now,
                      const std::function<void()>& step) {
    return RewriteRowsInTransaction(
        t,
        [&fields, now](table::Table& row) {
            // One flag for the whole row, so two rewritten numbers in it still make one changed
            // row.
            bool any = false;
            for (const char* field : fields) {
                const std::string stored = row.GetString(field);
                const std::string converted = ConvertKykbnNumber(stored, now);
                // Compared with the trimmed text, so blanks around a number are no change by
                // themselves: " 12-3456 " stays stored as it is.
                if (converted != Trimmed(stored)) {
                    row.SetString(field, converted);
                    any = true;
                }
            }
            return any;
        },
        stamp, now, step);
}

TKykbnCounts ConvertKykbnTables(TDMQuvarn215& dm, TDateTime now, const std::function<void(int total)>& start,
                                const std::function<void()>& step) {
    static const std::vector<const char*> kAdrsFields = {"Tel", "Fax", "Portable1", "Portable2"};
    static const std::vector<const char*> kSenderFields = {"Tel", "Fax"};
    // Declared before OpenAdrs is tried, so the address table is closed on every way out,
    // including a failed open and an exception from a conversion.
    struct Held {
        TDMQuvarn215& dm;
        ~Held() { dm.CloseAdrs(); }
    } held{dm};
    if (!dm.OpenAdrs()) throw std::runtime_error("book not open");
    TKykbnCounts counts;
    counts.total = dm.AdrsTable->RecordCount();
    // Opened here only to be counted, because start needs the total of both tables before the
    // first row is converted. The table is closed again and reopened for its own conversion below.
    if (dm.OpenSender()) counts.total += dm.SenderTable->RecordCount();
    dm.CloseSender();
    if (start) start(counts.total);

    counts.changed = ConvertKykbnTable(*dm.AdrsTable, kAdrsFields, true, now, step);
    if (dm.OpenSender()) {
        // Closes the sender table even when its conversion throws, and before held closes the
        // address table.
        struct Sender {
            TDMQuvarn215& dm;
            ~Sender() { dm.CloseSender(); }
        } sender{dm};
        // Unlike the address rows, changed sender rows get no UpdDateTime, as stamp is false.
        counts.changed += ConvertKykbnTable(*dm.SenderTable, kSenderFields, false, now, step);
    } else {
        dm.CloseSender();
    }
    return counts;
}

TConvertKykbn::TConvertKykbn(TDMQuvarn215* dm, TCloseAllForms closeAll, QWidget* parent)
    : QDialog(parent), dm_(dm), closeAll_(std::move(closeAll)) {
    setObjectName(QStringLiteral("ConvertKykbn"));
    setWindowTitle(QString::fromUtf8("局番変換"));
    setProperty("helpContext", kHelpContext);
    const TUpkeepConvertControls controls = BuildUpkeepConvertDialog(this, {"アドレス帳データの局番変換を行います",
                             "１．大阪府の 「06」 地域の電話番号を 9 桁から 10 桁に変換します",
                             "２．携帯電話やPHSの電話番号を 10 桁から 11 桁に変換します",
                             "３．大阪府と京都府の 「0720-xx」 局番を 「072-8xx」 局番に変換します",
                             "開かれている画面はすべて閉じて作業を行います",
                             "変換対象データは 「backup.kyk」 というフォルダー下にバックアップが作成されます"});
    pgbProgress = controls.Progress;
    btnConvert = controls.Convert;
    btnClose = controls.Close;
    connect(btnConvert, &QPushButton::clicked, this, [this] { btnConvertClick(); });
}

void TConvertKykbn::btnConvertClick() {
    if (!UpkeepConfirmed(this, "アドレス帳に登録してあるデータの局番変換を行います  \r\nよろしいですか？  ")) return;
    // Without a closeAll_ this step is skipped; one that answers false ends the run before the
    // backup and the conversion.
    if (closeAll_ && !closeAll_()) return;
    const TAdrsFolderInfo* book = OpenBookEntry();
    if (!dm_ || !book) return;
    // Declared outside the block because the wait cursor ends with the block, while the closing
    // message still needs the counts.
    TKykbnCounts counts;
    {
        WaitCursor wait;
        // No row is rewritten unless this copy succeeded.
        if (!SafetyCopy("backup.kyk", *book, true)) {
            ShowMsgBoxPos(this, SafetyCopyFailedText("backup.kyk", "局番変換"), "", MB_OK | MB_ICONERROR);
            return;
        }
        try {
            // Counts on through both tables. With 600 rows in total the bar moves at 256, 512 and
            // 600, the last because done then equals the maximum.
            int done = 0;
            // An empty range would make the bar a busy indicator.
            counts = ConvertKykbnTables(
                *dm_, NowDateTime(), [this](int total) { pgbProgress->setRange(0, std::max(total, 1)); },
                [this, &done] {
                    // Repainting every row would cost more than the conversion itself.
                    if (++done % 256 == 0 || done == pgbProgress->maximum()) pgbProgress->setValue(done);
                });
        } catch (const std::exception&) {
            ShowMsgBoxPos(this, Sjis("変換できませんでした  \r\nアドレス帳は変換前のままです  "), "", MB_OK | MB_ICONERROR);
            return;
        }
    }
    ShowMsgBoxPos(this,
                  Sjis("局番変換が完了しました  \r\n\r\n  処理件数 = " + std::to_string(counts.total) + " 件  \r\n" +
                       "  変換件数 = " + std::to_string(counts.changed) + " 件  "),
                  "", MB_OK | MB_ICONINFORMATION);
    accept();
}

QWidget* MakeConvertKykbn(QWidget* owner) { return new TConvertKykbn(DMQuvarn215, ListWindowCloser(owner), owner); }

}  // namespace qv
