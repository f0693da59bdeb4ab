/*
 * Keeps a list of destination folders in the settings file for as long as works write into them,
 * so that a later start can sweep the folders a killed run left noted. A work sweeps its folder,
 * then adds a note under the mutex and counts itself in a map shared by the whole process; the
 * last work to end on that folder takes the note out again. At the start, the noted folders are
 * copied out, dropped from the file and then swept. The rest passes the run notes' folder to the
 * line files and the recovery, and words the message for each recovered file.
 */
#include "app/shared/DestinationWork.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shared/AppSubMsgBox.h"
#include "platform/AppInfo.h"
#include "platform/MessageBoxService.h"
#include "platform/Mounts.h"
#include "platform/QtText.h"
#include "platform/text/Cp932.h"
#include "platform/text/SjisLiteral.h"
#include "platform/IniFile.h"
#include "app/settings/Settings.h"
#include "platform/tempfiles/TempFiles.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "DESTINATION WORK";
constexpr int kMostNoted = 16;

using Noted = std::vector<std::string>;  // "<depth> <folder>", CP932

// The depth must stay a single digit, because SweepNotedDestinations expects the blank at index 1.
// Depth 2 and /home/u/out give "2 /home/u/out/"; a depth of 10 gives no note.
std::optional<std::string> NoteOf(const fs::path& folder, int depth) {
    const std::optional<std::string> spelled = cp932::FromUtf8(WithTrailingSlash(folder.string()));
    if (!spelled || depth < 0 || depth > 9) return std::nullopt;
    return std::to_string(depth) + " " + *spelled;
}

Noted ReadNoted(const IniFile& ini) {
    Noted noted;
    // Count comes from a file that can hold any number, so it is clamped to 0..16 before it drives
    // the loop. Missing or empty keys are skipped, and the result may be shorter than Count.
    const int count = std::clamp(ini.ReadInteger(kSection, "Count", 0), 0, kMostNoted);
    for (int i = 1; i <= count; ++i) {
        std::string note = ini.ReadString(kSection, std::to_string(i), "");
        if (!note.empty()) noted.push_back(std::move(note));
    }
    return noted;
}

void WriteNoted(IniFile& ini, const Noted& noted) {
    // Erasing first keeps old keys from outliving a shorter list: going from three notes to two
    // would otherwise leave key "3" behind. With no notes the section goes altogether.
    ini.EraseSection(kSection);
    if (noted.empty()) return;
    ini.WriteInteger(kSection, "Count", static_cast<int>(noted.size()));
    for (std::size_t i = 0; i < noted.size(); ++i) ini.WriteString(kSection, std::to_string(i + 1), noted[i]);
}

// The notes this process holds, each with the number of works that hold it; guarded, with every
// change of the notes in the settings file, by NotesMutex.
std::mutex& NotesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::string, int>& Held() {
    static std::map<std::string, int> held;
    return held;
}

// Changes the noted folders through change; false when the settings file cannot be read or written
// (an unreadable one is never written over). Unchanged notes leave the file as it is.
template <class Change>
bool UpdateNoted(Change change) {
    // The callers hold NotesMutex across the whole read, change and write, so two works cannot
    // overwrite each other's notes. The mutex is not recursive: change must not lock it again.
    IniFile ini(SettingsFilePath(), IniFile::ReadReport::ByCaller);
    if (ini.ReadFailed()) return false;
    const Noted before = ReadNoted(ini);
    Noted noted = before;
    change(noted);
    if (noted == before) return true;
    WriteNoted(ini, noted);
    return ini.UpdateFile();
}

// Drops note from the settings file unless a work took it again meanwhile.
void Forget(const std::string& note) {
    const std::lock_guard lock(NotesMutex());
    // Forget may run queued, some time after the work ended. A new work on the same folder can
    // have counted itself in Held by then, and its note has to stay.
    if (Held().count(note) > 0) return;
    UpdateNoted([&](Noted& noted) { noted.erase(std::remove(noted.begin(), noted.end(), note), noted.end()); });
}

// Lets a TDestinationWork be owned through the DestinationNote base; destroying this object ends
// the work and releases its note.
class WorkNote final : public tempfiles::DestinationNote {
public:
    WorkNote(const fs::path& folder, int depth) : work_(folder, depth) {}

private:
    TDestinationWork work_;
};

}  // namespace

TDestinationWork::TDestinationWork(const fs::path& folder, int depth) {
    tempfiles::RemoveStale(folder, depth);
    const std::optional<std::string> note = NoteOf(folder, depth);
    if (!note) return;
    const std::lock_guard lock(NotesMutex());
    auto held = Held().find(*note);
    if (held == Held().end()) {
        const bool noted = UpdateNoted([&](Noted& noted) {
            // A note already in the file, such as one a killed run left, is taken over as it is
            // and nothing is written.
            if (std::find(noted.begin(), noted.end(), *note) != noted.end()) return;
            // With 16 notes in the list, the first one makes room for the new one at the end.
            if (noted.size() >= kMostNoted) noted.erase(noted.begin());
            noted.push_back(*note);
        });
        // note_ stays empty here, so the destructor has nothing to release and Held has no entry
        // without a note in the file.
        if (!noted) return;
        held = Held().emplace(*note, 0).first;
    }
    ++held->second;
    note_ = *note;
}

TDestinationWork::~TDestinationWork() {
    if (note_.empty()) return;
    {
        // The inner block releases the lock before Forget runs; Forget locks the same mutex and
        // would deadlock on this thread otherwise.
        const std::lock_guard lock(NotesMutex());
        const auto held = Held().find(note_);
        if (held == Held().end() || --held->second > 0) return;
        Held().erase(held);
    }
    // The settings file is the interface thread's to write.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, [note = note_] { Forget(note); }, Qt::QueuedConnection);
    else
        Forget(note_);
}

std::size_t SweepNotedDestinations() {
    std::size_t removed = 0;
    Noted noted;
    {
        const std::lock_guard lock(NotesMutex());
        // The notes of this process's own works stay: they are working there now.
        const bool read = UpdateNoted([&](Noted& now) {
            // The full list is copied before the erase, so the folders can be swept after the lock
            // is released and slow disks do not hold up other works.
            noted = now;
            std::erase_if(now, [](const std::string& note) { return Held().count(note) == 0; });
        });
        if (!read) return 0;
    }
    // A destination on a share that does not answer is not waited on: its leftovers go with the next
    // work there.
    tempfiles::StaleSweep sweep;
    for (const std::string& note : noted) {
        const std::size_t blank = note.find(' ');
        // The settings text may not have the form NoteOf writes, so it is checked before use. "2
        // /mnt/out/" has its blank at 1, which gives depth 2 and the folder from index 2 on; a
        // note without a blank gives npos and is skipped.
        if (blank != 1 || note[0] < '0' || note[0] > '9') continue;
        const std::optional<std::string> folder = cp932::ToUtf8(note.substr(blank + 1));
        if (folder && fs::path(*folder).is_absolute() && MountAnswers(*folder))
            removed += sweep.Remove(*folder, note[0] - '0');
    }
    return removed;
}

fs::path RunNotesFolder() {
    const fs::path settings = SettingsFilePath();
    // A relative settings path gives an empty result, which keeps the folder from depending on the
    // current directory; RecoverNotedRuns then recovers nothing and tell is not called.
    return settings.has_parent_path() && settings.is_absolute() ? settings.parent_path() / "OutputRuns" : fs::path();
}

std::vector<RecoveredRun> RecoverNotedRuns(const RunTeller& tell) {
    const fs::path folder = RunNotesFolder();
    return folder.empty() ? std::vector<RecoveredRun>{} : RecoverRuns(folder, tell);
}

void TellRunLeft(const RecoveredRun& run) {
    using R = RecoveredRun;
    std::string why;
    unsigned icon = MB_ICONWARNING;
    fs::path file = run.file;
    switch (run.outcome) {
        case R::CutBack:
        case R::Removed:
        case R::Restored:
            why = "前回中断された出力を取り消し、出力前の状態に戻しました  ";
            icon = MB_ICONINFORMATION;
            break;
        case R::Left: why = "前回中断された出力のあとで変更されているため、元に戻していません  "; break;
        case R::Failed:
            why = "前回中断された出力を元に戻せませんでした  \r\n次回の起動時にもう一度元に戻します  ";
            icon = MB_ICONERROR;
            break;
        case R::InUse:
            why = "ほかのプログラムが使用中のため、前回中断された出力を元に戻せませんでした  \r\n"
                  "次回の起動時にもう一度元に戻します  ";
            break;
        case R::Damaged:
            // A damaged note of the user's own is told by the file it names, as what it says.
            if (!run.named.empty()) {
                file = run.named;
                why = "前回中断された出力の記録が壊れているため、元に戻していません  \r\n"
                      "ファイル名は壊れた記録に書かれていたものです。ファイルの内容を確かめてください  ";
            } else {
                why = "前回中断された出力の記録が壊れているため、元に戻していません  \r\nファイルの内容を確かめてください  ";
            }
            break;
        case R::Unreachable:
            why = "ファイルのある場所に接続されていないか書き込みできないため、前回中断された出力を元に戻せませんでした  \r\n"
                  "次回の起動時にもう一度元に戻します  ";
            break;
        case R::NotesReadOnly:
            why = "出力の記録を置くフォルダーに書き込みできないため、前回中断された出力を元に戻せませんでした  \r\n"
                  "次回の起動時にもう一度元に戻します  ";
            break;
        case R::NotTakenOut:
            // run.from is the length of the old contents: with 100, the first 100 bytes are from
            // before the run and the output starts after them.
            why = "ファイルを読み取れないか追加しかできないため、前回中断された出力を取り除けませんでした  \r\n先頭の " +
                  std::to_string(static_cast<long long>(run.from)) +
                  " バイトが出力前の内容で、その後ろが中断された出力です  ";
            break;
        case R::Gone: why = "ファイルのあった一時的なディスクが作り直されたため、前回中断された出力のファイルはなくなっています  "; break;
        case R::GivenUp:
            why = "ファイルのある場所に長い間接続されていないため、前回中断された出力を元に戻すのをやめました  \r\n"
                  "接続したら、ファイルの内容を確かめてください  ";
            break;
        // The text for this case is built after the switch, because run.host goes between two
        // converted pieces and is not itself passed through Sjis.
        case R::OtherHost: break;
    }
    std::string text = text::Sjis(why);
    if (run.outcome == R::OtherHost)
        text = text::Sjis("前回中断された出力は別のコンピューター（") + run.host +
               text::Sjis("）の記録のため、元に戻していません  \r\nファイルの内容を確かめてください  ");
    ShowMsgBoxPos(nullptr, PathToCp932(file) + "  \r\n" + text + KeptCopyLine(run.kept), kProductTitle, MB_OK | icon);
}

void TellRunsLeft() {
    RecoverNotedRuns([](const RecoveredRun& run) { TellRunLeft(run); });
}

void InstallDestinationNotes() {
    TLineFile::SetRunNotes(RunNotesFolder());
    tempfiles::SetDestinationNoter(
        [](const fs::path& folder, int depth) -> std::unique_ptr<tempfiles::DestinationNote> {
            // The caller owns the note, and the folder stays noted until that pointer is released.
            return std::make_unique<WorkNote>(folder, depth);
        });
}

}  // namespace qv
