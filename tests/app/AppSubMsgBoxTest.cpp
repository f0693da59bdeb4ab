#include "app/shared/AppSubMsgBox.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings/Settings.h"
#include "app/shared/DestinationWork.h"
#include "platform/AppInfo.h"
#include "platform/LineFile.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/testing/TempDir.h"
#include "platform/text/SjisLiteral.h"

namespace {

using namespace qv;

TEST(ShowMsgBoxPos, HandsTextCaptionFlagsAndPlacementToTheService) {
    const struct {
        int mode;
        MsgBoxPlacement placement;
    } cases[] = {
        {kMsgBoxCenter, MsgBoxPlacement::CenterOnOwner},
        {kMsgBoxAtPoint, MsgBoxPlacement::AtPoint},
        {kMsgBoxSystem, MsgBoxPlacement::System},
        {5, MsgBoxPlacement::AtPoint},  // any other mode places at the point
    };
    QWidget owner;
    for (const auto& c : cases) {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDNO);
        const int answer = ShowMsgBoxPos(&owner, text::Sjis("削除しますか？  \r\n元に戻せません  "), kProductTitle,
                                         MB_YESNO | MB_ICONQUESTION, c.mode, 10, 20);
        EXPECT_EQ(answer, IDNO);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.TextIs(0, "削除しますか？  \r\n元に戻せません  "));
        EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION));
        const MsgBoxRequest& r = boxes.Requests()[0];
        EXPECT_EQ(r.owner, &owner);
        EXPECT_EQ(r.placement, c.placement) << "mode " << c.mode;
        EXPECT_EQ(r.x, 10);
        EXPECT_EQ(r.y, 20);
    }
}

TEST(ShowMsgBoxPos, EmptyCaptionShowsTheProductTitle) {
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    ShowMsgBoxPos(nullptr, "x", "", MB_OK);
    EXPECT_TRUE(boxes.CaptionIs(0, kProductTitle));
}

// The next start tells of every killed run it met, once each, naming the file, and where its old
// contents are kept when a copy was made: put back, left, not put back, in use, a damaged note (one
// of the user's own by the file it names, as what it says), a note of another machine's name, a file
// out of reach, gone with its disk or no longer waited for, the run's bytes that could not be taken
// out (told where they begin, never as changed).
TEST(TellRunsLeft, NamesTheFileAndWhereItsOldContentsAreKept) {
    using R = qv::RecoveredRun;
    const std::filesystem::path file = "/home/user/出力/list.csv", kept = "/home/user/出力/list（出力前の内容）.csv",
                                note = "/home/user/.local/share/Kessa/Quvarn215/OutputRuns/0123456789abcdef-42-0badcafe.run";
    const auto run = [](const std::filesystem::path& told, R::Outcome outcome, const std::filesystem::path& where = {}) {
        R r;
        r.file = told;
        r.outcome = outcome;
        r.kept = where;
        return r;
    };
    R otherHost = run(file, R::OtherHost, kept), notTakenOut = run(file, R::NotTakenOut), named = run(note, R::Damaged, kept);
    otherHost.host = "oldname";
    notTakenOut.from = 1234;
    named.named = file;
    const struct {
        R run;
        const char* says;
        bool namesKept;
        bool namesNote = false;  // told by the note's own name
    } cases[] = {
        {run(file, R::CutBack), "出力前の状態に戻しました", false},
        {run(file, R::Restored), "出力前の状態に戻しました", false},
        {run(file, R::Left, kept), "変更されているため、元に戻していません", true},
        {run(file, R::Failed, kept), "次回の起動時にもう一度元に戻します", true},
        {run(file, R::InUse), "使用中のため", false},
        {run(note, R::Damaged), "記録が壊れているため", false, true},
        {run(note, R::Damaged, kept), "記録が壊れているため", true, true},
        {named, "ファイル名は壊れた記録に書かれていたものです", true},
        {run(file, R::Unreachable, kept), "接続されていないか書き込みできないため", true},
        {run(file, R::Unreachable, kept), "次回の起動時にもう一度元に戻します", true},
        {notTakenOut, "先頭の 1234 バイトが出力前の内容で、その後ろが中断された出力です", false},
        {otherHost, "別のコンピューター（oldname）", true},
        {run(file, R::Gone, kept), "一時的なディスクが作り直されたため", true},
        {run(file, R::GivenUp, kept), "長い間接続されていないため、前回中断された出力を元に戻すのをやめました", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        qv::ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        qv::TellRunLeft(c.run);
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string text = boxes.TextUtf8(0);
        EXPECT_EQ(text.rfind((c.namesNote ? note : file).string(), 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find(kept.string()) != std::string::npos, c.namesKept) << text;
        if (c.run.outcome != R::Left) {
            EXPECT_EQ(text.find("変更されているため"), std::string::npos) << text;
        }
        if (!c.namesNote) {
            EXPECT_EQ(text.find(note.string()), std::string::npos) << text;
        }
    }
}

// The start tells each run before its note goes: a start stopped while it shows the message (a kill,
// a log-out) leaves the run to the next start, which tells it, once.
TEST(TellRunsLeft, ARunGoesOnlyOnceItsMessageHasBeenShown) {
    TempDir dir;
    const ProgramGlobals saved = G();
    G().gUserPath = (dir.path() / "user").string() + "/";
    std::filesystem::create_directories(G().gUserPath);
    const std::filesystem::path file = dir.WriteFile("list.csv", "old\r\n");
    const auto killedIn = [](const std::function<void()>& body) {
        const pid_t child = ::fork();
        if (child == 0) {
            body();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    };
    // A run killed half-way.
    EXPECT_TRUE(killedIn([&] {
        InstallDestinationNotes();
        TLineFile f;
        if (!f.Open(file, TLineFile::Mode::Append)) ::_exit(1);
        for (int i = 0; i < 6000; ++i) f.WriteLine(std::string(99, 'k'));
        ::raise(SIGKILL);
    }));
    // The start stopped at its message.
    class StoppedHere final : public MessageBoxService {
    public:
        int Show(const MsgBoxRequest&) override {
            ::raise(SIGKILL);
            return IDOK;
        }
    };
    EXPECT_TRUE(killedIn([] {
        StoppedHere stop;
        MessageBoxService::Install(&stop);
        TellRunsLeft();
    }));
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    TellRunsLeft();
    ASSERT_EQ(boxes.Count(), 1u) << "the next start tells it";
    EXPECT_NE(boxes.TextUtf8(0).find("出力前の状態に戻しました"), std::string::npos) << boxes.TextUtf8(0);
    EXPECT_EQ(ReadFileBytes(file), "old\r\n");
    TellRunsLeft();
    EXPECT_EQ(boxes.Count(), 1u) << "once";
    G() = saved;
}

}  // namespace
