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

TEST(CenteredFormPos, CentresOnOwnerInsideTheWorkArea) {
    const QRect work(0, 0, 1280, 1000);
    const struct {
        QSize form;
        std::optional<QRect> owner;
        QPoint pos;
    } cases[] = {
        {{200, 100}, std::nullopt, {540, 450}},                 // no owner: centre of the work area
        {{201, 101}, std::nullopt, {539, 449}},
        {{200, 100}, QRect(100, 100, 400, 300), {200, 200}},
        {{200, 100}, QRect(1200, 100, 400, 300), {1080, 200}},  // owner near the right edge
        {{200, 100}, QRect(-300, 900, 200, 200), {0, 900}},     // owner off the left edge; bottom edge
        {{500, 400}, QRect(10, 10, 100, 100), {0, 0}},          // larger than its owner: not negative
    };
    for (const auto& c : cases) {
        const QRect* owner = c.owner ? &*c.owner : nullptr;
        EXPECT_EQ(CenteredFormPos(c.form, owner, work), c.pos);
    }
    // a work area that does not start at 0
    const QRect shifted(100, 50, 800, 600);
    EXPECT_EQ(CenteredFormPos({200, 100}, nullptr, shifted), QPoint(400, 300));
}

// A panel along the top or the left (the work area starts after it): a form centred on an owner
// near that edge, or larger than the work area, stays below or right of the panel.
TEST(CenteredFormPos, StaysOffAPanelAtTheTopOrLeft) {
    const QRect belowPanel(0, 30, 1366, 738), rightOfPanel(48, 0, 1318, 768);
    const struct {
        QRect work;
        QSize form;
        QRect owner;
        QPoint pos;
    } cases[] = {
        {belowPanel, {400, 300}, QRect(100, 30, 400, 200), {100, 30}},      // owner under the panel
        {belowPanel, {960, 760}, QRect(200, 60, 960, 600), {200, 30}},      // taller than the work area
        {rightOfPanel, {400, 300}, QRect(48, 100, 200, 200), {48, 50}},     // owner against the panel
        {rightOfPanel, {1400, 300}, QRect(100, 100, 600, 400), {48, 150}},  // wider than the work area
    };
    for (const auto& c : cases) EXPECT_EQ(CenteredFormPos(c.form, &c.owner, c.work), c.pos) << c.form.width() << " x " << c.form.height();
}

// A window's frame put on the work area a 30-pixel panel leaves: moved only as far as needed, cut
// to the work area when larger (never below its minimum), its title bar kept on the work area.
TEST(FrameOnWorkArea, MovesAndCutsTheFrameOntoTheWorkArea) {
    const QRect work(0, 0, 1366, 738), belowPanel(0, 30, 1366, 738);
    const struct {
        QRect work;
        QRect frame;
        QSize minimum;
        QRect kept;
    } cases[] = {
        {work, QRect(100, 100, 400, 300), {0, 0}, QRect(100, 100, 400, 300)},      // on it already
        {work, QRect(203, 23, 962, 745), {0, 0}, QRect(203, 0, 962, 738)},         // a frame taller than the work area
        {work, QRect(202, -7, 962, 745), {642, 474}, QRect(202, 0, 962, 738)},
        {work, QRect(203, 47, 962, 710), {0, 0}, QRect(203, 28, 962, 710)},        // reaching under the panel
        {work, QRect(1200, 600, 400, 300), {0, 0}, QRect(966, 438, 400, 300)},     // off the right and bottom
        {work, QRect(-50, -20, 400, 300), {0, 0}, QRect(0, 0, 400, 300)},          // off the left and top
        {work, QRect(0, 0, 1500, 900), {1400, 800}, QRect(0, 0, 1400, 800)},       // its minimum is larger
        {belowPanel, QRect(100, 0, 400, 300), {0, 0}, QRect(100, 30, 400, 300)},  // under a panel at the top
    };
    for (const auto& c : cases) {
        const QRect kept = FrameOnWorkArea(c.frame, c.minimum, c.work);
        EXPECT_EQ(kept, c.kept) << c.frame.x() << "," << c.frame.y() << " " << c.frame.width() << " x " << c.frame.height()
                                << " became " << kept.x() << "," << kept.y() << " " << kept.width() << " x " << kept.height();
    }
}

TEST(CenterFormOnOwner, MovesTheFormKeepingItsSize) {
    QWidget owner;
    owner.setGeometry(100, 100, 400, 300);
    QWidget form;
    form.resize(200, 100);
    CenterFormOnOwner(&form, &owner);
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(200, 200));
    EXPECT_EQ(form.size(), QSize(200, 100));
}

// What a stored position or size reads as when the settings do not hold it.
static_assert(UnsetPosition == 2147483647);

TEST(ScaleByDpi, ScalesBetweenDesignAndScreenPixels) {
    const struct {
        int value;
        bool toScreen;
        double dpi;
        int result;
    } cases[] = {
        {100, true, 120, 125}, {125, false, 120, 100}, {100, true, 96, 100}, {100, false, 96, 100},
        {3, true, 144, 5},  // 4.5 rounds up
        {7, false, 144, 5},  // 4.67
        {0, true, 120, 0},
        // Negatives round away from zero too: a window left of the primary monitor keeps its place.
        {-3, true, 144, -5},  // -4.5
        {-7, false, 144, -5},
        {-100, true, 120, -125}, {-125, false, 120, -100},
        {-1, true, 96, -1}, {-1, false, 96, -1}, {-2, false, 120, -2},  // -1.6
        {2147483647, true, 96, 2147483647}, {-2147483647 - 1, false, 96, -2147483647 - 1},
        {2147483647, true, 192, 2147483647},  // beyond the range: its end
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleByDpi(c.value, c.toScreen, c.dpi), c.result) << c.value << " at " << c.dpi;
}

}  // namespace

namespace {

// Equal dpi returns every value unchanged, and design -> screen -> design is a round trip, for
// negative positions as well as positive ones.
TEST(ScaleByDpi, RoundTripsKeepEveryValue) {
    for (int v = -3000; v <= 3000; ++v) {
        ASSERT_EQ(qv::ScaleByDpi(v, true, 96), v);
        ASSERT_EQ(qv::ScaleByDpi(v, false, 96), v);
        for (double dpi : {120.0, 144.0, 192.0})
            ASSERT_EQ(qv::ScaleByDpi(qv::ScaleByDpi(v, true, dpi), false, dpi), v) << v << " at " << dpi;
    }
}

}  // namespace

namespace {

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
