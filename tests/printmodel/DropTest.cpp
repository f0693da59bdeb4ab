// The editors' drop target and their preview scroll box.
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "printmodel/LimitedScrollBox.h"
#include "printmodel/OleDD.h"
#include "app/widgets/PaintPanel.h"
#include "platform/text/SjisLiteral.h"

namespace {

using namespace qv;

// Each callback call adds one entry, so a test sees how often a callback fired as well as what it
// carried; files is nested because one drop can bring several paths.
struct Drops {
    std::vector<std::vector<std::filesystem::path>> files;
    std::vector<std::string> texts;
};

// The callbacks hold drops by reference, so it has to outlive every drop sent to dd. They leave
// the DropAction argument alone, which makes the effect a test sees the one TFileDD chose itself.
void Listen(TFileDD& dd, Drops& drops) {
    dd.OnDropFiles = [&](TFileDD*, const std::vector<std::filesystem::path>& f, Qt::KeyboardModifiers, QPoint, Qt::DropAction&) {
        drops.files.push_back(f);
    };
    dd.OnDropText = [&](TFileDD*, const std::string& t, Qt::KeyboardModifiers, QPoint, Qt::DropAction&) { drops.texts.push_back(t); };
}

TEST(FileDrop, WhatADragOffers) {
    struct Case {
        const char* what;
        QList<QUrl> urls;
        std::optional<QString> text;
        Qt::DropAction effect;
        std::vector<std::vector<std::filesystem::path>> files;
        // Texts are expected as Shift-JIS bytes, with blanks, tab and line break cut from both
        // ends but the full-width space between the names kept.
        std::vector<std::string> texts;
    } cases[] = {
        {"three files",
         {QUrl::fromLocalFile("/tmp/b.jpg"), QUrl::fromLocalFile("/tmp/写真.bmp"), QUrl::fromLocalFile("/tmp/a.jpg")},
         std::nullopt,
         Qt::CopyAction,
         {{"/tmp/b.jpg", "/tmp/写真.bmp", "/tmp/a.jpg"}},
         {}},
        {"files with text", {QUrl::fromLocalFile("/tmp/a.jpg")}, QStringLiteral("text"), Qt::CopyAction, {{"/tmp/a.jpg"}}, {}},
        {"text", {}, QStringLiteral("  山田　太郎\t\n"), Qt::CopyAction, {}, {text::Sjis("山田　太郎")}},
        // A browser's link is no file: it comes as its text.
        {"a web address only", {QUrl("https://example.com/a.jpg")}, std::nullopt, Qt::CopyAction, {}, {"https://example.com/a.jpg"}},
        {"neither", {}, std::nullopt, Qt::IgnoreAction, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData data;
        // A part the case lacks is left out of the mime data rather than set empty, so the drag
        // offers just the formats named.
        if (!c.urls.isEmpty()) data.setUrls(c.urls);
        if (c.text) data.setText(*c.text);
        TFileDD dd(nullptr);
        Drops drops;
        Listen(dd, drops);
        EXPECT_EQ(dd.DragEnter(&data), c.effect);
        // DragOver gets no data and has to repeat the answer DragEnter reached.
        EXPECT_EQ(dd.DragOver(), c.effect);
        EXPECT_EQ(dd.Drop(&data, Qt::NoModifier, QPoint()), c.effect);
        EXPECT_EQ(drops.files, c.files);
        EXPECT_EQ(drops.texts, c.texts);
        dd.DragLeave();
        // Without a new DragEnter the same data is refused, although it was accepted a moment ago.
        EXPECT_EQ(dd.Drop(&data, Qt::NoModifier, QPoint()), Qt::IgnoreAction);
    }
}

TEST(FileDrop, ThroughThePanelsEvents) {
    TPaintPanel panel;
    auto* dd = new TFileDD(&panel);
    EXPECT_TRUE(panel.acceptDrops());
    Drops drops;
    Listen(*dd, drops);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/x.jpg")});
    // The source offers copy and move; the target has to settle on copy, here and again for the
    // drop with Ctrl held.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(&panel, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(drops.files, (std::vector<std::vector<std::filesystem::path>>{{"/tmp/x.jpg"}}));

    dd->Revoke();
    EXPECT_FALSE(panel.acceptDrops());
    QDropEvent again(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &again);
    // Still the one entry from before: the drop sent after Revoke reached no callback.
    EXPECT_EQ(drops.files.size(), 1u);
    // The panel is a local and still alive here, so the target goes first.
    delete dd;
}

// Tabs from a control at the top of a tall paper to one far below it.
template <class Box>
int ScrollAfterTab() {
    Box box;
    box.resize(200, 200);
    // The paper has no parent yet; setWidget hands it to the box, which deletes it.
    auto* paper = new QWidget;
    paper->setFixedSize(180, 3000);
    auto* top = new QLineEdit(paper);
    top->move(10, 10);
    auto* bottom = new QLineEdit(paper);
    bottom->move(10, 2800);
    box.setWidget(paper);
    box.show();
    box.activateWindow();
    // The window has to be shown and active before setFocus, or hasFocus below would stay false.
    QApplication::processEvents();
    top->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(top, &tab);
    QApplication::processEvents();
    // Without this check a scroll position of 0 could simply mean that the focus never moved.
    EXPECT_TRUE(bottom->hasFocus());
    return box.verticalScrollBar()->value();
}

TEST(LimitedScrollBox, KeepsItsPlaceWhenTheFocusMoves) {
    EXPECT_GT(ScrollAfterTab<QScrollArea>(), 0);  // what a plain scroll area does
    EXPECT_EQ(ScrollAfterTab<TLimitedScrollBox>(), 0);
    TLimitedScrollBox box;
    EXPECT_EQ(box.verticalScrollBar()->singleStep(), 20);
    EXPECT_EQ(box.horizontalScrollBar()->singleStep(), 20);
}

}  // namespace
