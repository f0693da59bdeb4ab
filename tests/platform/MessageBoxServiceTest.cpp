#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/MessageBoxService.h"
#include "platform/QtMessageBox.h"
#include "platform/QtText.h"
#include <new>
#include <stdexcept>

#include "platform/QvApplication.h"
#include "platform/SilentAbort.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/testing/WholeLines.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

using text::Sjis;

// --- placement -------------------------------------------------------------------------------

TEST(MessageBoxPlacement, CentresOnOwnerTruncatingAndNeverClamps) {
    struct Case {
        QRect owner;
        QSize box;
        QPoint expected;
    };
    const Case cases[] = {
        {{100, 50, 400, 300}, {200, 100}, {200, 150}},
        {{0, 0, 101, 101}, {50, 50}, {25, 25}},                 // 51 / 2 = 25
        {{10, 10, 100, 50}, {301, 151}, {-90, -40}},             // -201 / 2 = -100, not -101
        {{-500, -300, 200, 100}, {100, 50}, {-450, -275}},       // owner off the screen: box follows
        {{3000, 2000, 200, 100}, {100, 50}, {3050, 2025}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CenteredOnOwner(c.owner, c.box), c.expected) << "owner " << c.owner.x() << "," << c.owner.y();
    }
}

// --- button sets ---------------------------------------------------------------------------------

TEST(MessageBoxButtons, SetsDefaultsAndCloseAnswers) {
    struct Case {
        unsigned type;
        std::vector<int> buttons;
        int default1, default2, default3;
        int close;
    };
    const Case cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK, IDOK, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL, IDOK, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, IDRETRY, IDIGNORE, IDABORT},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, IDNO, IDCANCEL, IDCANCEL},
        {MB_YESNO, {IDYES, IDNO}, IDYES, IDNO, IDYES, IDNO},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, IDRETRY, IDCANCEL},
        {0x6, {IDOK}, IDOK, IDOK, IDOK, IDOK},  // a set we do not know shows OK
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The icon bits never change the buttons.
        const unsigned flags = c.type | MB_ICONQUESTION;
        EXPECT_EQ(MsgBoxButtons(flags), c.buttons);
        EXPECT_EQ(MsgBoxDefaultAnswer(flags | MB_DEFBUTTON1), c.default1);
        EXPECT_EQ(MsgBoxDefaultAnswer(flags | MB_DEFBUTTON2), c.default2);
        EXPECT_EQ(MsgBoxDefaultAnswer(flags | MB_DEFBUTTON3), c.default3);
        EXPECT_EQ(MsgBoxCloseAnswer(flags), c.close);
    }
}

// はい and いいえ answer to their letters, as the system's box has them; the other buttons to Enter and
// Esc alone.
TEST(MessageBoxButtons, LettersAndCaptions) {
    const struct {
        int answer;
        char letter;
        const char* caption;
    } cases[] = {
        {IDYES, 'Y', "はい(&Y)"},  {IDNO, 'N', "いいえ(&N)"}, {IDCANCEL, 0, "キャンセル"}, {IDOK, 0, "OK"},
        {IDABORT, 0, "中止"},      {IDRETRY, 0, "再試行"},    {IDIGNORE, 0, "無視"},      {0, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QString(MsgBoxButtonLetter(c.answer)).toStdString(), QString(QChar::fromLatin1(c.letter)).toStdString())
            << c.answer;
        EXPECT_EQ(MsgBoxButtonCaption(c.answer).toStdString(), c.caption) << c.answer;
    }
}

// --- scripted double ---------------------------------------------------------------------------

TEST(ScriptedMessageBox, RecordsEveryBoxAndAnswersInOrder) {
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDNO, IDYES});
    QWidget owner;
    EXPECT_EQ(ShowMessageBox(&owner, Sjis("削除しますか？  \r\nよろしいですか  "), Sjis("題名"), MB_YESNO | MB_ICONQUESTION), IDNO);

    MsgBoxRequest at;
    at.text = "second";
    at.flags = MB_YESNOCANCEL | MB_DEFBUTTON3;
    at.placement = MsgBoxPlacement::AtPoint;
    at.x = 7;
    at.y = -3;
    EXPECT_EQ(MessageBoxService::Current().Show(at), IDYES);

    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
    const MsgBoxRequest& first = boxes.Requests()[0];
    EXPECT_EQ(first.owner, &owner);
    EXPECT_EQ(first.placement, MsgBoxPlacement::CenterOnOwner);
    EXPECT_TRUE(boxes.TextIs(0, "削除しますか？  \r\nよろしいですか  "));
    EXPECT_TRUE(boxes.CaptionIs(0, "題名"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes.TextUtf8(0), "削除しますか？  \r\nよろしいですか  ");
    const MsgBoxRequest& second = boxes.Requests()[1];
    EXPECT_EQ(second.placement, MsgBoxPlacement::AtPoint);
    EXPECT_EQ(second.x, 7);
    EXPECT_EQ(second.y, -3);
}

TEST(ScriptedMessageBox, ChecksReportTheDifference) {
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    ShowMessageBox(nullptr, Sjis("一行  \r\n二行"), "c", MB_OK);

    // Trailing blanks and line breaks count.
    const auto text = boxes.TextIs(0, "一行\r\n二行");
    EXPECT_FALSE(text);
    EXPECT_NE(std::string(text.message()).find("\"一行  \\r\\n二行\""), std::string::npos) << text.message();
    EXPECT_FALSE(boxes.CaptionIs(0, "C"));
    EXPECT_FALSE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    const auto missing = boxes.TextIs(1, "x");
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("1 shown"), std::string::npos) << missing.message();
}

TEST(ScriptedMessageBox, UnexpectedBoxFailsAndAnswersAsClosing) {
    struct Case {
        unsigned flags;
        int answer;
    };
    for (const Case c : {Case{MB_OK, IDOK}, Case{MB_YESNO, IDNO}, Case{MB_OKCANCEL, IDCANCEL},
                         Case{MB_YESNOCANCEL | MB_DEFBUTTON1, IDCANCEL}}) {
        ScriptedMessageBox boxes;
        int answer = 0;
        EXPECT_NONFATAL_FAILURE(answer = ShowMessageBox(nullptr, Sjis("保存できません  "), "cap", c.flags),
                                "Unexpected message box \"保存できません  \"");
        EXPECT_EQ(answer, c.answer) << c.flags;
        EXPECT_EQ(boxes.Count(), 1u);
    }
}

TEST(ScriptedMessageBox, AnswerNeverAskedForFailsAndInstallIsScoped) {
    MessageBoxService* outer = &MessageBoxService::Current();
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBox boxes;
            EXPECT_EQ(&MessageBoxService::Current(), &boxes);
            boxes.QueueAnswer(IDYES);
        },
        "1 message box answer(s) queued but never asked for");
    EXPECT_EQ(&MessageBoxService::Current(), outer);
}

// --- the Qt box, offscreen -----------------------------------------------------------------------

// The Qt button of an answer.
QMessageBox::StandardButton ToStandard(int answer) {
    const std::pair<int, QMessageBox::StandardButton> buttons[] = {
        {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDYES, QMessageBox::Yes},
        {IDNO, QMessageBox::No},       {IDABORT, QMessageBox::Abort},   {IDRETRY, QMessageBox::Retry},
        {IDIGNORE, QMessageBox::Ignore},
    };
    for (const auto& [id, button] : buttons)
        if (id == answer) return button;
    return QMessageBox::NoButton;
}

// Shows the request in the real box; once the box is up, act runs on it (and must close it).
int ShowRealBox(const MsgBoxRequest& request, const std::function<void(QMessageBox&)>& act) {
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll.stop();
        act(*box);
    });
    poll.start();
    QtMessageBox service;
    return service.Show(request);
}

TEST(QtMessageBox, ShowsTextCaptionIconAndButtons) {
    MsgBoxRequest request;
    request.text = Sjis("一行目  \r\n<b>二行目</b>  ");
    request.caption = Sjis("Tovana2017 Ver.21.5 Omnar");
    request.flags = MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;
    request.placement = MsgBoxPlacement::System;
    const int answer = ShowRealBox(request, [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Tovana2017 Ver.21.5 Omnar"));
        EXPECT_EQ(box.text(), QStringLiteral("一行目  \n<b>二行目</b>  "));
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::No));
        box.button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(answer, IDYES);
}

TEST(QtMessageBox, AnswersTheButtonPressedOrTheCloseAnswer) {
    enum class Act { Click, Close, Escape };
    struct Case {
        unsigned flags;
        Act act;
        QMessageBox::StandardButton button;
        int answer;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, Act::Click, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL, Act::Click, QMessageBox::Cancel, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, Act::Click, QMessageBox::Ignore, IDIGNORE},
        {MB_RETRYCANCEL | MB_ICONWARNING, Act::Click, QMessageBox::Retry, IDRETRY},
        {MB_YESNO, Act::Click, QMessageBox::No, IDNO},
        {MB_OK, Act::Close, QMessageBox::NoButton, IDOK},
        {MB_YESNO, Act::Close, QMessageBox::NoButton, IDNO},
        {MB_YESNOCANCEL, Act::Close, QMessageBox::NoButton, IDCANCEL},
        {MB_OKCANCEL, Act::Escape, QMessageBox::NoButton, IDCANCEL},
        {MB_YESNO, Act::Escape, QMessageBox::NoButton, IDNO},
    };
    for (const auto& c : cases) {
        MsgBoxRequest request;
        request.text = "t";
        request.flags = c.flags;
        request.placement = MsgBoxPlacement::System;
        const int answer = ShowRealBox(request, [&](QMessageBox& box) {
            switch (c.act) {
                case Act::Click:
                    box.button(c.button)->click();
                    break;
                case Act::Close:
                    box.close();
                    break;
                case Act::Escape: {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(&box, &escape);
                    break;
                }
            }
        });
        EXPECT_EQ(answer, c.answer) << "flags " << c.flags << " act " << static_cast<int>(c.act);
    }
}

TEST(QtMessageBox, IconFollowsTheFlags) {
    const std::pair<unsigned, QMessageBox::Icon> cases[] = {
        {0, QMessageBox::NoIcon},
        {MB_ICONERROR, QMessageBox::Critical},
        {MB_ICONQUESTION, QMessageBox::Question},
        {MB_ICONWARNING, QMessageBox::Warning},
        {MB_ICONINFORMATION, QMessageBox::Information},
    };
    for (const auto& [flags, icon] : cases) {
        MsgBoxRequest request;
        request.flags = flags;
        request.placement = MsgBoxPlacement::System;
        std::optional<QMessageBox::Icon> shown;
        ShowRealBox(request, [&](QMessageBox& box) {
            shown = box.icon();
            box.button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(shown, icon) << flags;
    }
}

TEST(QtMessageBox, CentresOnTheOwnerEvenWhenLargerThanItAndPastTheScreenEdge) {
    // A small owner in the bottom-right corner: the centred box sticks out of the screen, where
    // Qt's own placement would have pushed it back. (Not the top-left corner: the offscreen
    // platform nudges windows placed at negative coordinates.)
    QWidget owner;
    const QRect screen = owner.screen()->availableGeometry();
    owner.setGeometry(screen.right() - 80, screen.bottom() - 50, 60, 40);
    owner.show();
    MsgBoxRequest request;
    request.owner = &owner;
    request.text = Sjis("この箱は持ち主より大きく、画面の端からはみ出します。  \r\n二行目  ");
    request.flags = MB_OK;
    QRect placed;
    QPoint expected;
    ShowRealBox(request, [&](QMessageBox& box) {
        placed = box.frameGeometry();
        expected = CenteredOnOwner(owner.frameGeometry(), box.frameGeometry().size());
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(placed.topLeft(), expected);
    EXPECT_LT(placed.left(), owner.frameGeometry().left());
    EXPECT_GT(placed.right(), screen.right());
    EXPECT_GT(placed.bottom(), screen.bottom());
}

// Every button of every set carries the system's Japanese name, whatever translation Qt has.
TEST(QtMessageBox, ButtonsHaveTheirJapaneseNames) {
    const std::pair<int, const char*> names[] = {
        {IDOK, "OK"},          {IDCANCEL, "キャンセル"}, {IDYES, "はい(&Y)"}, {IDNO, "いいえ(&N)"},
        {IDABORT, "中止"},     {IDRETRY, "再試行"},      {IDIGNORE, "無視"},
    };
    auto nameOf = [&](int answer) {
        for (const auto& [id, name] : names)
            if (id == answer) return QString::fromUtf8(name);
        return QString();
    };
    for (unsigned set : {MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL}) {
        MsgBoxRequest request;
        request.text = "t";
        request.flags = set;
        request.placement = MsgBoxPlacement::System;
        QStringList shown, expected;
        for (int answer : MsgBoxButtons(set)) expected << nameOf(answer);
        ShowRealBox(request, [&](QMessageBox& box) {
            for (int answer : MsgBoxButtons(set)) {
                QAbstractButton* b = box.button(ToStandard(answer));
                shown << (b ? b->text() : QStringLiteral("<none>"));
            }
            box.close();
        });
        EXPECT_EQ(shown, expected) << "set " << set;
    }
    EXPECT_EQ(MsgBoxButtonCaption(0), QString());
}

// The keyboard answers a question by its letters, in either case, wherever the focus is; the default
// button is the box's default push button, with the focus, as in Qt's own boxes, and each button
// becomes the default as the focus reaches it.
TEST(QtMessageBox, AnswersByTheLettersAndMarksTheDefault) {
    const struct {
        unsigned flags;
        Qt::Key key;
        const char* text;
        int answer;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, Qt::Key_Y, "y", IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, Qt::Key_Y, "Y", IDYES},
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_N, "n", IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, Qt::Key_N, "N", IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, Qt::Key_Y, "y", IDYES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("flags ") + std::to_string(c.flags) + " key " + c.text);
        MsgBoxRequest request;
        request.text = Sjis("よろしいですか？  ");
        request.flags = c.flags;
        request.placement = MsgBoxPlacement::System;
        const int answer = ShowRealBox(request, [&](QMessageBox& box) {
            QAbstractButton* def = box.button(ToStandard(MsgBoxDefaultAnswer(c.flags)));
            ASSERT_NE(def, nullptr);
            for (int a : MsgBoxButtons(c.flags)) {
                auto* b = qobject_cast<QPushButton*>(box.button(ToStandard(a)));
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->isDefault(), b == def) << b->text().toStdString();
                EXPECT_TRUE(b->autoDefault()) << b->text().toStdString();
                const QChar letter = MsgBoxButtonLetter(a);
                EXPECT_EQ(b->shortcut(), letter.isNull() ? QKeySequence() : QKeySequence(Qt::ALT | Qt::Key(letter.unicode())))
                    << b->text().toStdString();
            }
            EXPECT_EQ(box.focusWidget(), def);
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.text));
            QApplication::sendEvent(box.focusWidget(), &press);
            // A letter that answers nothing leaves the box up: it is closed.
            QTimer::singleShot(2000, &box, [&box] { box.close(); });
        });
        EXPECT_EQ(answer, c.answer);
    }
}

// Qt's own texts (the standard dialogs, the edit menus) come from its Japanese translation.
TEST(QtTranslation, QtsOwnTextsAreJapanese) {
    ASSERT_TRUE(InstallQtTranslation(*QCoreApplication::instance())) << "qtbase_ja.qm is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_NE(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("&Copy"));
    // What Qt formats by the locale (a file dialog's sizes and types) is Japanese whatever the
    // machine's locale; ctest runs under C.
    EXPECT_EQ(QLocale().formattedDataSize(17), QStringLiteral("17 バイト"));
    EXPECT_EQ(QMimeDatabase().mimeTypeForName(QStringLiteral("text/csv")).comment(), QStringLiteral("CSV ドキュメント"));
}

// A box whose owner is not on the screen yet (a dialog that reports before it is shown) goes over
// the shown window that owns it, not over the hidden dialog's default place.
TEST(QtMessageBox, HiddenOwnerCentresOnTheShownWindowAboveIt) {
    QWidget window;
    window.setGeometry(300, 200, 700, 500);
    window.show();
    QWidget dialog(&window, Qt::Dialog);  // never shown
    MsgBoxRequest request;
    request.owner = &dialog;
    request.text = Sjis("読み込めません  ");
    request.flags = MB_OK;
    QRect placed;
    QPoint expected;
    ShowRealBox(request, [&](QMessageBox& box) {
        placed = box.frameGeometry();
        expected = CenteredOnOwner(window.frameGeometry(), placed.size());
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(placed.topLeft(), expected);
}

// A line the screen has room for stays one line, as the system's box shows it, even where Qt
// would have wrapped it at half the screen; only a line wider than the limit is wrapped.
TEST(QtMessageBox, WrapsOnlyLinesWiderThanTheLimit) {
    const int screenWidth = QApplication::primaryScreen()->availableGeometry().width();
    const QFontMetrics metrics(QApplication::font());
    // The number of "あ" whose line is `share` of the screen wide.
    auto charsFor = [&](double share) {
        return static_cast<int>(share * screenWidth / metrics.horizontalAdvance(QString::fromUtf8("あ")));
    };
    const struct {
        const char* what;
        int chars;
        bool oneLine;
    } cases[] = {
        {"short", 5, true},
        {"past half the screen", charsFor(0.6), true},
        {"wider than the screen", charsFor(1.2), false},
    };
    for (const auto& c : cases) {
        std::string line;
        for (int i = 0; i < c.chars; ++i) line += Sjis("あ");
        MsgBoxRequest request;
        request.text = line + "  \r\n" + Sjis("二行目  ");
        request.flags = MB_OK | MB_ICONINFORMATION;
        request.placement = MsgBoxPlacement::System;
        bool wrapped = false;
        int boxWidth = 0, labelHeight = 0, lineHeight = 0;
        ShowRealBox(request, [&](QMessageBox& box) {
            auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            wrapped = label->wordWrap();
            labelHeight = label->height();
            lineHeight = label->fontMetrics().lineSpacing();
            boxWidth = box.width();
            box.button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(!wrapped, c.oneLine) << c.what;
        if (c.oneLine) {
            EXPECT_LT(labelHeight, 3 * lineHeight) << c.what << ": the two lines, no more";
        }
        EXPECT_LE(boxWidth, screenWidth) << c.what;
    }
}

// The product title over a short message was cut in the title bar: the box is as wide as the title
// in the bar's bold face with the bar's icon and three buttons, whatever its message.
TEST(QtMessageBox, IsAsWideAsItsTitleNeeds) {
    const QString title = QStringLiteral("Tovana2017 Ver.21.5 Omnar");
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int titleText = QFontMetrics(bold).horizontalAdvance(title);
    EXPECT_GE(MsgBoxTitleWidth(title, QApplication::font()), titleText + 3 * 24 + 24);
    const struct {
        const char* what;
        const char* text;
        unsigned flags;
    } cases[] = {
        {"a count", "151 件のデータが見つかりました  ", MB_OK | MB_ICONINFORMATION},
        {"two short lines", "削除しますか？  \r\nはい  ", MB_YESNO | MB_ICONQUESTION},
        {"no text", "", MB_OK},
    };
    for (const auto& c : cases) {
        MsgBoxRequest request;
        request.text = Sjis(c.text);
        request.caption = ToCp932(title);
        request.flags = c.flags;
        request.placement = MsgBoxPlacement::System;
        int width = 0, need = 0;
        ShowRealBox(request, [&](QMessageBox& box) {
            width = box.width();
            need = MsgBoxTitleWidth(box.windowTitle(), box.font());
            box.reject();
        });
        EXPECT_GE(width, need) << c.what;
        EXPECT_GE(width, titleText + 3 * 24 + 24) << c.what;
    }
}

// A window system may tell a box, after it has sized itself, a size it had before: an X11 window
// manager that reads a window's size as it maps it reports the size the window was made at. Such
// a report must not leave the box narrower than its lines, nor fix it at the width of its title.
TEST(QtMessageBox, ShowsEveryLineWholeWhateverSizeTheWindowSystemReports) {
    QWidget owner;
    owner.setGeometry(200, 100, 900, 500);
    owner.show();
    const char* texts[] = {
        "住所辞書がインストールされていません。\r\n\r\n地域（都道府県・市区町村・町域）の一覧が空のため、\r\n"
        "地域を指定した絞り込みはできません。検索は全国が対象です。\r\n\r\n住所辞書を追加するには、このプログラムを終了してから\r\n"
        "端末で ./run.sh を実行してください。",
        "「会社名」の3文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  ",
    };
    // What the window system reports: nothing, the size a box is made at, the box's own width less
    // a little.
    const QSize reports[] = {{}, {100, 30}, {-60, 0}};
    for (const char* text : texts) {
        for (const QSize& report : reports) {
            MsgBoxRequest request;
            request.owner = &owner;
            request.text = Sjis(text);
            request.caption = Sjis("Tovana2017 Ver.21.5 Omnar");
            request.flags = MB_OK | MB_ICONINFORMATION;
            std::vector<std::string> cut;
            ShowRealBox(request, [&](QMessageBox& box) {
                if (report.isValid()) {
                    const QSize told = report.height() > 0 ? report : box.size() + report;
                    box.windowHandle()->resize(told);
                    for (int i = 0; i < 5; ++i) QApplication::processEvents();
                }
                cut = CutMessageLines(box);
                box.accept();
            });
            std::string all;
            for (const std::string& line : cut) all += "\n  " + line;
            EXPECT_TRUE(cut.empty()) << "reported " << report.width() << " x " << report.height() << ":" << all;
        }
    }
}

TEST(QtMessageBox, PutsTheCornerAtTheRequestedPoint) {
    MsgBoxRequest request;
    request.flags = MB_OK;
    request.placement = MsgBoxPlacement::AtPoint;
    request.x = 37;
    request.y = 41;
    QPoint placed;
    ShowRealBox(request, [&](QMessageBox& box) {
        placed = box.frameGeometry().topLeft();
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(placed, QPoint(37, 41));
}

}  // namespace
}  // namespace qv

// What reaches the event loop is said, naming the window, and the program goes on.
TEST(QvApplicationEvents, AnExceptionEndsTheOperationWithAMessageNotTheProgram) {
    struct Case {
        std::function<bool()> dispatch;
        const char* text;  // nullptr: no box
    };
    const Case cases[] = {
        {[]() -> bool { throw std::bad_alloc(); },
         "「住所録」の操作に必要なメモリを確保できなかったため  \r\n操作を中止しました  "},
        {[]() -> bool { throw std::runtime_error("disk gone"); },
         "「住所録」の操作中に予期しないエラーが起きたため  \r\n操作を中止しました  \r\ndisk gone"},
        {[]() -> bool { throw qv::SilentAbort(); }, nullptr},
        {[]() -> bool { return false; }, nullptr},
    };
    QWidget window;
    window.setWindowTitle(QString::fromUtf8("住所録"));
    QWidget* button = new QWidget(&window);
    for (const Case& c : cases) {
        qv::ScriptedMessageBox boxes;
        if (c.text) boxes.QueueAnswer(qv::IDOK);
        qv::NotifyReporting(button, c.dispatch);
        ASSERT_EQ(boxes.Count(), c.text ? 1u : 0u);
        if (!c.text) continue;
        EXPECT_TRUE(boxes.TextIs(0, c.text)) << boxes.TextUtf8(0);
        EXPECT_TRUE(boxes.FlagsAre(0, qv::MB_OK | qv::MB_ICONERROR));
    }
}
