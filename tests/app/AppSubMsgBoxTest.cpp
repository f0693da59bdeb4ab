#include "app/shared/AppSubMsgBox.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "app/shared/DestinationWork.h"
#include "platform/AppInfo.h"
#include "platform/testing/ScriptedMessageBox.h"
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
// contents are kept when a copy was made: put back, left, not put back, in use, a damaged note, a
// note of another machine's name, a file out of reach, the run's bytes that could not be taken out
// (told where they begin, never as changed).
TEST(TellRunsLeft, NamesTheFileAndWhereItsOldContentsAreKept) {
    using R = qv::TLineFile::Recovered;
    const std::filesystem::path file = "/home/user/出力/list.csv", kept = "/home/user/出力/list（出力前の内容）.csv";
    const struct {
        R run;
        const char* says;
        bool namesKept;
    } cases[] = {
        {{file, R::CutBack, {}, {}}, "出力前の状態に戻しました", false},
        {{file, R::Restored, {}, {}}, "出力前の状態に戻しました", false},
        {{file, R::Left, kept, {}}, "変更されているため、元に戻していません", true},
        {{file, R::Failed, kept, {}}, "次回の起動時にもう一度元に戻します", true},
        {{file, R::InUse, {}, {}}, "使用中のため", false},
        {{file, R::Damaged, {}, {}}, "記録が壊れているため", false},
        {{file, R::Damaged, kept, {}}, "記録が壊れているため", true},
        {{file, R::Unreachable, kept, {}}, "接続されていないか書き込みできないため", true},
        {{file, R::Unreachable, kept, {}}, "次回の起動時にもう一度元に戻します", true},
        {{file, R::NotTakenOut, {}, {}, 1234}, "先頭の 1234 バイトが出力前の内容で、その後ろが中断された出力です", false},
        {{file, R::OtherHost, kept, "oldname"}, "別のコンピューター（oldname）", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        qv::ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        qv::TellRunsLeft({c.run});
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string text = boxes.TextUtf8(0);
        EXPECT_NE(text.find(file.string()), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find(kept.string()) != std::string::npos, c.namesKept) << text;
        if (c.run.outcome != R::Left) EXPECT_EQ(text.find("変更されているため"), std::string::npos) << text;
    }
}

}  // namespace
