/*
 * Takes an import from the window's button to its completion message. RunFileImport goes through a
 * chain of checks that answer false when one fails, reads the file, asks for confirmation and
 * makes the safety copy, all before the book is opened. It then fills a TImportJob from the
 * window, the program globals and the data module and hands it to RunImport with the line reader
 * and the open table. The outcome's counts go to ImportDoneText, which words the final message.
 * The order matters: the book must not be opened for writing until the safety copy has succeeded.
 */
#include "dataexchange/FImportRun.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "app/shared/AppSubMsgBox.h"
#include "dataexchange/BkupDat.h"
#include "dictionaries/ConAdrsDicClass.h"
#include "app/books/DBInfo.h"
#include "dataexchange/FImport.h"
#include "app/shared/FieldCipher.h"
#include "dataexchange/textmodel/ImportRun.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/books/RecordAccess.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"

namespace qv {

namespace {

using text::Sjis;

// Items 18, 41 to 45 and 64 to 74 need administrator mode once an administrator password is set.
// Both ends of a range count, so 45 is protected and 46 is not. A change to the item numbering has
// to be carried over here.
bool AnyProtectedAssigned(const ImportAssignment& a) {
    for (int item = 1; item <= kImportItemCount; ++item) {
        const bool protectedItem = item == 18 || (item >= 41 && item <= 45) || (item >= 64 && item <= 74);
        if (protectedItem && a.Assigned(item)) return true;
    }
    return false;
}

// The three groups off while the run holds the window.
class GroupsOff {
public:
    // The groups are found by object name, so these names must match those given to the group
    // boxes; a name without a box is passed over.
    explicit GroupsOff(TFileImport& w) {
        for (const char* name : {"gbxFile", "gbxItem", "gbxOption"})
            if (auto* g = w.findChild<QGroupBox*>(QString::fromLatin1(name))) {
                g->setEnabled(false);
                groups_.push_back(g);
            }
    }
    // Runs on every way out of the block, exceptions included, so the window does not stay locked
    // after a failed run.
    ~GroupsOff() {
        for (QGroupBox* g : groups_) g->setEnabled(true);
    }

private:
    // Borrowed from the window, which must outlive this object.
    std::vector<QGroupBox*> groups_;
};

}  // namespace

bool RunFileImport(TFileImport& w) {
    // For UTF-8 literals only, which it converts. Text that is CP932 already, such as
    // ImportDoneText's, goes to ShowMsgBoxPos directly, as a second conversion would garble it.
    auto say = [&](const char* utf8, unsigned flags) { return ShowMsgBoxPos(&w, Sjis(utf8), "", flags); };
    const ProgramGlobals& g = G();
    if (!w.FileLoaded()) {
        say("テキストファイルが読み込まれていません  ", MB_OK | MB_ICONINFORMATION);
        w.edtFile->setFocus();
        return false;
    }
    if (!w.Assignment().AnyAssigned()) {
        say("入力する項目がセットされていません  ", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!g.gAdminPassword.empty() && !g.gAdminMode && AnyProtectedAssigned(w.Assignment())) {
        say("管理者モードでなければマイナンバー項目や  \r\n保護メモ項目などに対して取り込むことはできません  ",
            MB_OK | MB_ICONWARNING);
        return false;
    }
    const ImportSettings options = w.CurrentSettings();
    // The file whose columns were assigned, not the edit's present text, which may have changed
    // since that file was read.
    const std::filesystem::path file = w.ImportFile().toStdString();
    std::unique_ptr<ImportLineReader> reader;
    int lineCount = 0;
    {
        WaitCursor wait;
        try {
            reader = std::make_unique<ImportLineReader>(file);
        } catch (const ImportLineTooLong& e) {
            ShowMsgBoxPos(&w, ImportMsgLineTooLong(e.line), "", MB_OK | MB_ICONINFORMATION);
            return false;
        } catch (const std::exception&) {
            ShowReadFailed(file);
            return false;
        }
        lineCount = static_cast<int>(reader->LineCount());
    }
    // A file saved as UTF-8 or UTF-16 would come in as garbled entries and refused lines.
    if (LooksLikeUtf16(reader->Bytes())) {
        ShowMsgBoxPos(&w, ImportMsgUtf16(), "", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (LooksLikeUtf8(reader->Bytes())) {
        ShowMsgBoxPos(&w, ImportMsgNotShiftJis(), "", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (options.skipRecord) {
        // The first line is not data, so it is not counted: a file of 5 lines leaves 4, also the
        // progress bar's range, and a file of one line leaves 0 and is refused.
        --lineCount;
        if (lineCount < 1) {
            say("指定したテキストファイルには  \r\n内容が１件しかありませんでした  ", MB_OK | MB_ICONINFORMATION);
            return false;
        }
    }
    // Item 2 is the key of the match here, so its row is cleared. This changes the window's own
    // assignment, which the job points to, and it stays cleared if the user then answers No. The
    // row may have been the only one, hence the second AnyAssigned check.
    if (options.updateMode && options.matchByCustomCode && w.Assignment().Assigned(2)) {
        say("顧客コードで突き合わすため  \r\n顧客コード欄にセットした内容は反映されません  ", MB_OK | MB_ICONWARNING);
        w.SelectItem(2);
        w.bbtnRowClearClick();
        if (!w.Assignment().AnyAssigned()) {
            say("入力する項目がセットされていません  ", MB_OK | MB_ICONINFORMATION);
            return false;
        }
    }
    if (say("テキストファイルの取り込みを開始します  \r\nよろしいですか？  ", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    w.repaint();

    TDMQuvarn215* dm = DMQuvarn215;
    // The index is checked first because the next line uses it unchecked.
    if (!dm || g.gAdrsIndex < 0 || g.gAdrsIndex >= static_cast<int>(g.gAdrsFolders.size())) return false;
    const TAdrsFolderInfo& book = g.gAdrsFolders[std::size_t(g.gAdrsIndex)];
    WaitCursor wait;
    // Nothing is written unless the book can be put back as it is now.
    if (!SafetyCopy("backup.imp", book, false)) {
        ShowMsgBoxPos(&w, SafetyCopyFailedText("backup.imp", "取り込み"), "", MB_OK | MB_ICONERROR);
        return false;
    }

    std::unique_ptr<TContinualAdrsSearch> search;
    // Built before the table is opened, so a failure here leaves the book untouched.
    try {
        search = std::make_unique<TContinualAdrsSearch>(g.gExePath, g.gExePath + "Dic/");
    } catch (const std::exception& e) {
        ShowMsgBoxPos(&w, e.what(), "", MB_OK | MB_ICONERROR);
        return false;
    }

    TImportJob job;
    job.assign = &w.Assignment();
    job.ctx.options = options;
    job.ctx.groupNames = g.gGroupNames;
    job.ctx.senders = LoadSenderList(*dm);
    job.ctx.now = NowDateTime();
    job.ctx.protectKey = ProtectKey();
    // A nonzero answer from Search, a missing result and an exception all become "no address", so
    // a failed lookup does not end the run. The lambda refers to search, which must live as long
    // as the job.
    job.ctx.lookupAddress = [&search](const std::string& address) -> std::optional<TConAdrsResult> {
        try {
            if (search->Search(address) != 0) return std::nullopt;
            if (const TConAdrsResult* r = search->GetResult(true)) return *r;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    };
    // currentIndex is -1 when nothing is chosen; that becomes column 0.
    job.matchColumn = std::max(0, w.cbxMatchingFileItem->currentIndex());
    job.errorFile = std::filesystem::path(g.gDataPath) / kImportErrorFileName;
    job.histories.Dptmnt = dm->DptmntHistory.get();
    job.histories.Post = dm->PostHistory.get();
    job.histories.Honor = dm->HonorHistory.get();
    for (std::size_t k = 0; k < 3; ++k) job.histories.Keyword[k] = dm->KeywordHistory[k].get();
    job.onLimit = [&] { say("最大登録件数10万件に達しました  \r\nこれ以上登録できません  ", MB_OK | MB_ICONWARNING); };
    job.onLine = [&](int read) { w.pgbarImport->setValue(read); };

    TImportOutcome outcome;
    {
        GroupsOff off(w);
        w.pgbarImport->setRange(0, lineCount);
        w.pgbarImport->setValue(0);
        std::string first;
        // Drops the line already taken off lineCount, so that RunImport starts at the first data
        // line.
        if (options.skipRecord) reader->Next(first);
        const bool opened = dm->OpenAdrs();
        // A book that could not be opened takes the same Failed path as a failed run, and
        // CloseAdrs follows in both cases.
        if (opened && dm->AdrsTable) outcome = RunImport(*reader, *dm->AdrsTable, job);
        else outcome.status = TImportOutcome::Failed;
        dm->CloseAdrs();
    }
    if (outcome.status == TImportOutcome::Failed) {
        say("テキストファイルの取り込みができませんでした  \r\nアドレス帳は取り込み前のままです  ", MB_OK | MB_ICONERROR);
        return false;
    }
    // A history list that could not be saved is reported but does not turn the completed run into
    // a failure.
    for (const auto& list : outcome.unsavedHistories) ShowSaveFailed(&w, list);
    ShowMsgBoxPos(&w, ImportDoneText(outcome, !options.updateMode, job.errorFile), "", MB_OK | MB_ICONINFORMATION);
    return true;
}

std::string ImportDoneText(const TImportOutcome& outcome, bool add, const std::filesystem::path& errorFile) {
    std::string text = Sjis(add ? "テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : "
                                : "テキストファイルの更新取り込みが完了しました  \r\n\r\n読込件数 : ") +
                       std::to_string(outcome.readCount) + Sjis(" 件  \r\n") + Sjis(add ? "登録件数 : " : "更新件数 : ") +
                       std::to_string(outcome.doneCount) + Sjis(" 件  ");
    // The refused lines by their reason, in the order of the codes; codes of one reason together.
    std::vector<std::pair<std::string, int>> reasons;
    int refused = 0;
    for (const auto& [code, lines] : outcome.refused) {
        refused += lines;
        const std::string reason = ImportResultReason(code);
        // Rows keep the order in which their reasons first appear. If two codes share a reason,
        // with 3 and 2 refused lines, they give one row of 5.
        const auto same = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == reason; });
        if (same != reasons.end()) same->second += lines;
        else reasons.emplace_back(reason, lines);
    }
    if (refused > 0) {
        text += Sjis("\r\n\r\n取り込まなかった行 : ") + std::to_string(refused) + Sjis(" 件  ");
        for (const auto& [reason, lines] : reasons) text += Sjis("\r\n　") + reason + " : " + std::to_string(lines) + Sjis(" 件  ");
        text += Sjis("\r\n（エラーファイル ") + PathToCp932(errorFile) + Sjis(" に出力しました）  ");
    }
    if (outcome.cutValues > 0)
        text += Sjis("\r\n\r\n項目の長さを超えたため切り詰めた値 : ") + std::to_string(outcome.cutValues) + Sjis(" 件  ");
    // Summed first, so the heading appears only when some value was dropped; reasons with a count
    // of 0 get no row.
    int dropped = 0;
    for (const auto& [why, values] : outcome.droppedValues) dropped += values;
    if (dropped > 0) {
        text += Sjis("\r\n\r\n登録しなかった値 : ") + std::to_string(dropped) + Sjis(" 件  ");
        for (const auto& [why, values] : outcome.droppedValues)
            if (values > 0) text += Sjis("\r\n　") + DroppedValueReason(why) + " : " + std::to_string(values) + Sjis(" 件  ");
    }
    return text;
}

}  // namespace qv
