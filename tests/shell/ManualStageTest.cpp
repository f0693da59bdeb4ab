// The stage the manual's pictures are taken on (tools/manual/ManualWindows.h): each window is shown
// at its work, and nothing of the machine that builds the manual (its folders, its user, its
// clock) nor protected data shows in any picture.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/shared/AppSubText.h"
#include "editors/EditorWindow.h"
#include "printdialogs/paper/PaperRecords.h"
#include "platform/testing/TempDir.h"
#include "tools/manual/ManualWindows.h"

namespace qv::manual {
namespace {

namespace fs = std::filesystem;

fs::path BinDir() {
    const char* bin = std::getenv("QV_BIN_DIR");
    return bin ? fs::path(bin) : fs::path();
}

const WindowView* FindView(int context, const char* name) {
    for (const WindowView& v : WindowViews())
        if (v.context == context && std::string(v.name) == name) return &v;
    return nullptr;
}

// The share of pixels of image that differ from its most frequent colour.
double ShareOffBackground(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, long> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    long most = 0, all = 0;
    for (const auto& [colour, n] : counts) {
        most = std::max(most, n);
        all += n;
    }
    return all ? double(all - most) / double(all) : 0.0;
}

// Shows each case's view as its picture is taken (after as long as the picture is given) and hands
// check the part the case names (its object name), before the view is closed again.
template <class Cases, class Check>
void CheckEachShownPart(ManualStage& stage, const Cases& cases, Check check) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + ", help context " + std::to_string(c.context) + ", " + c.part);
        const WindowView* view = FindView(c.context, c.window);
        if (!view) {
            ADD_FAILURE() << "the manual has no such view";
            continue;
        }
        QWidget* w = ShowView(stage, *view, kShotSettleMs);
        if (!w) {
            ADD_FAILURE() << "could not be opened";
            continue;
        }
        if (QWidget* part = w->findChild<QWidget*>(QLatin1String(c.part)))
            check(c, part);
        else
            ADD_FAILURE() << "the window has no such part";
        CloseView(stage, w);
    }
}

class ManualStageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_FALSE(BinDir().empty()) << "run through ctest, which names the program folder"; }
    TempDir tmp;
};

// The part of each window that shows its work is drawn, not a blank sheet or an empty list.
TEST_F(ManualStageTest, ShowsEachWindowAtItsWork) {
    const struct {
        int context;
        const char* window;
        const char* part;  // the object name of the part that shows the work
    } cases[] = {
        {17, "TNameAdrsSearch", "lvResult"},   {27, "TCategorySearch", "lvResult"},
        {27, "TCategorySearch", "lbxMain"},    {27, "TCategorySearch", "lbxSub"},
        {60, "TProAtlasView", "PAtlsMapPro"},  {60, "TMapFanView", "Mapocx"},
        {81, "TLayoutForm", "pnlCard"},   {94, "TLabelForm", "pnlCard"},
        {102, "TLabelForm", "pnlCard"},   {103, "TDesignForm", "pnlCard"},
    };
    ManualStage stage(tmp.path() / "stage", BinDir());
    CheckEachShownPart(stage, cases, [](const auto&, QWidget* part) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(part)) part = area->viewport();
        const double share = ShareOffBackground(part->grab().toImage());
        EXPECT_GE(share, 0.02) << "only " << share * 100 << " % of its pixels are drawn";
    });
}

// The lists and boxes the program never shows empty are filled: the items to choose from, the
// list window's columns, the welcome text of the news; and the directory searches show the area
// lists as a user who chose an area sees them, whatever dictionaries the building machine has.
TEST_F(ManualStageTest, ShowsNoListEmptyThatTheProgramFills) {
    const struct {
        int context;
        const char* window;
        const char* part;  // an item view or a text box
        int rows = 5;      // of an item view, at least
    } cases[] = {
        {26, "TExportItemSelect", "lvItem"}, {32, "TExportItemSelect", "lvItem"}, {60, "TCopyItemSet", "lvItem"},
        {42, "THeaderSelect", "lvHeader"},   {147, "TInfoDialog", "mmoInfo"},
        // The chosen prefecture; its cities and the towns of the chosen city, each after 指定しない.
        {17, "TNameAdrsSearch", "lbxTdfkn", 1}, {17, "TNameAdrsSearch", "lbxCity", 5}, {17, "TNameAdrsSearch", "lbxOhaza", 3},
        {27, "TCategorySearch", "lbxTdfkn", 1}, {27, "TCategorySearch", "lbxCity", 5}, {27, "TCategorySearch", "lbxOhaza", 3},
    };
    ManualStage stage(tmp.path() / "stage", BinDir());
    CheckEachShownPart(stage, cases, [](const auto& c, QWidget* part) {
        if (auto* items = qobject_cast<QAbstractItemView*>(part)) {
            ASSERT_NE(items->model(), nullptr);
            EXPECT_GE(items->model()->rowCount(), c.rows) << "the list is (nearly) empty";
        } else if (auto* box = qobject_cast<QPlainTextEdit*>(part)) {
            EXPECT_GE(box->toPlainText().size(), 20) << "the box is empty";
        } else {
            ADD_FAILURE() << "neither a list nor a text box";
        }
    });
}

// The label and card editors are photographed on a paper laid out as the user's paper dialog lays
// it: across a paper wider than high, so that the address and name stand in lines as large as the
// label allows, as the running editor shows them.
TEST_F(ManualStageTest, TheLabelEditorsWriteAsThePaperDialogChooses) {
    ManualStage stage(tmp.path() / "stage", BinDir());
    for (const int context : {87, 94, 95, 102}) {
        SCOPED_TRACE("help context " + std::to_string(context));
        const WindowView* view = FindView(context, "TLabelForm");
        ASSERT_NE(view, nullptr);
        QWidget* w = ShowView(stage, *view, kShotSettleMs);
        auto* editor = qobject_cast<TEditorWindow*>(w);
        ASSERT_NE(editor, nullptr) << "could not be opened";
        const PrintDocument& doc = editor->Document();
        EXPECT_TRUE(doc.LayoutReady);
        EXPECT_EQ(doc.Horizontal != 0, IsHorizontalPaper(doc.PaperFormat));
        CloseView(stage, w);
    }
}

// A text of a window that holds something of the machine the manual is built on, or a My Number.
struct Trace {
    QString what, text;
};

std::vector<Trace> Traces(const std::vector<QString>& texts, const std::vector<std::pair<QString, QRegularExpression>>& refused) {
    std::vector<Trace> found;
    static const QRegularExpression digits(QStringLiteral("(?<![0-9])([0-9]{12,13})(?![0-9])"));
    for (const QString& t : texts) {
        for (const auto& [what, pattern] : refused)
            if (pattern.match(t).hasMatch()) found.push_back({what, t});
        for (auto m = digits.globalMatch(t); m.hasNext();) {
            const std::string number = m.next().captured(1).toStdString();
            if (CheckMyNumberDigit(number, number.size() == 12 ? kIndividualNumber : kCorporateNumber) == kNumberValid)
                found.push_back({QStringLiteral("a My Number"), t});
        }
    }
    return found;
}

// What a text of a picture must not hold: a folder of the stage (stage) or of the build, the home
// or the name of the user who builds, the day of the build.
std::vector<std::pair<QString, QRegularExpression>> Refused(const fs::path& stage) {
    auto literal = [](const QString& s) { return QRegularExpression(QRegularExpression::escape(s)); };
    std::vector<std::pair<QString, QRegularExpression>> refused = {
        {QStringLiteral("the stage's folder"), literal(QString::fromStdString(stage.string()))},
        {QStringLiteral("the build folder"), literal(QString::fromStdString(BinDir().parent_path().string()))},
        {QStringLiteral("the day of the build"), literal(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))},
    };
    if (const char* source = std::getenv("QV_SOURCE_DIR"); source && std::string(source).size() > 1)
        refused.push_back({QStringLiteral("the source folder"), literal(QString::fromLocal8Bit(source))});
    if (const char* home = std::getenv("HOME"); home && std::string(home).size() > 1)
        refused.push_back({QStringLiteral("the home folder"), literal(QString::fromLocal8Bit(home))});
    if (const passwd* user = getpwuid(getuid()); user && user->pw_name)
        refused.push_back({QStringLiteral("the user's name"),
                           QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_.-])%1(?![A-Za-z0-9_.-])")
                                                  .arg(QRegularExpression::escape(QString::fromLocal8Bit(user->pw_name))))});
    return refused;
}

// Every view's texts at the moment of its picture: nothing of the building machine, and no My
// Number of the sample book.
TEST_F(ManualStageTest, ShowsNothingOfTheBuildingMachine) {
    const auto refused = Refused(tmp.path());
    ManualStage stage(tmp.path() / "stage", BinDir());
    for (const WindowView& view : WindowViews()) {
        QWidget* w = ShowView(stage, view, 0);
        ASSERT_NE(w, nullptr) << view.name << " could not be opened";
        for (const Trace& t : Traces(VisibleTexts(*w), refused))
            ADD_FAILURE() << view.name << " (help context " << view.context << ") shows " << t.what.toStdString() << ": "
                          << t.text.toStdString();
        CloseView(stage, w);
    }
}

// The pictures as they go into the manual (the shots folder the writer reads): each is drawn, not a
// blank sheet, and no text of its window at the moment of the picture, group boxes' titles and
// headings included, shows anything of the building machine.
TEST_F(ManualStageTest, ThePicturesOfTheManualAreDrawnAndShowNothingOfTheMachine) {
    const fs::path shots = BinDir() / "../manual/shots";
    QFile index(QString::fromStdString((shots / "index.tsv").string()));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly)) << "build the target Manual";
    int pictures = 0;
    while (!index.atEnd()) {
        const QStringList f = QString::fromUtf8(index.readLine()).trimmed().split(QLatin1Char('\t'));
        if (f.size() < 2 || f[1].isEmpty()) continue;  // a title of another state, without a picture
        ++pictures;
        const QImage picture(QString::fromStdString((shots / f[1].toStdString()).string()));
        ASSERT_FALSE(picture.isNull()) << f[1].toStdString();
        const double share = ShareOffBackground(picture);
        EXPECT_GE(share, 0.02) << f[1].toStdString() << ": only " << share * 100 << " % of its pixels are drawn";
    }
    EXPECT_GE(pictures, int(WindowViews().size()));
    QFile texts(QString::fromStdString((shots / "texts.tsv").string()));
    ASSERT_TRUE(texts.open(QIODevice::ReadOnly)) << "build the target Manual";
    const auto refused = Refused(BinDir().parent_path() / "manual/stage");
    int lines = 0;
    while (!texts.atEnd()) {
        const QString line = QString::fromUtf8(texts.readLine()).chopped(1);
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) continue;
        ++lines;
        for (const Trace& t : Traces({line.mid(tab + 1)}, refused))
            ADD_FAILURE() << line.left(tab).toStdString() << " shows " << t.what.toStdString() << ": " << t.text.toStdString();
    }
    EXPECT_GT(lines, pictures) << "the texts of the pictures";
}

// A window sized to a folder's name is as large from any build folder: the pictures are the same
// from a stage under a short folder and under a long one.
TEST_F(ManualStageTest, PicturesAreTheSameFromAnyBuildFolder) {
    std::map<std::string, QSize> sizes;
    for (const fs::path& root : {tmp.path() / "s", tmp.path() / "a-build-folder-with-a-long-name/of-several/levels/stage"}) {
        ManualStage stage(root, BinDir());
        for (const WindowView& view : WindowViews()) {
            if (view.context > 10) continue;  // the settings' pages and the dialogs before them show folders
            QWidget* w = ShowView(stage, view, 0);
            ASSERT_NE(w, nullptr) << view.name;
            const std::string key = std::to_string(view.context) + " " + view.name;
            const QSize size = w->grab().size();
            if (!sizes.count(key)) sizes[key] = size;
            else EXPECT_EQ(sizes[key], size) << key;
            CloseView(stage, w);
        }
    }
}

}  // namespace
}  // namespace qv::manual
