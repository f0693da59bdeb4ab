// The stage the manual's pictures are taken on (tools/manual/ManualWindows.h): each window is shown
// at its work, and nothing of the machine that builds the manual (its folders, its user, its
// clock) nor protected data shows in any picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QDate>
#include <QFontDatabase>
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
#include "platform/draw/DisplayList.h"
#include "printdialogs/LPPrevw.h"
#include "printdialogs/core/PrtEdits.h"
#include "printmodel/MetafileEx.h"
#include "printdialogs/paper/PaperRecords.h"
#include "platform/testing/TempDir.h"
#include "tests/support/TestFolders.h"
#include "tools/manual/ManualWindows.h"

namespace qv::manual {
namespace {

namespace fs = std::filesystem;

fs::path BinDir() { return test_folders::Program(); }

const WindowView* FindView(int context, const char* name) {
    for (const WindowView& v : WindowViews())
        if (v.context == context && std::string(v.name) == name) return &v;
    return nullptr;
}

// A window as its picture is written: its PNG bytes.
QByteArray PngOf(QWidget& w) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    w.grab().save(&buffer, "PNG");
    return bytes;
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
    TempDir tmp;
};

// The part of each window that shows its work is drawn, not a blank sheet or an empty list.
TEST_F(ManualStageTest, ShowsEachWindowAtItsWork) {
    const struct {
        int context;
        const char* window;
        const char* part;  // the object name of the part that shows the work
        double drawn = 0.02;  // of its pixels, at least
    } cases[] = {
        {17, "TNameAdrsSearch", "lvResult"},   {27, "TCategorySearch", "lvResult"},
        {27, "TCategorySearch", "lbxMain"},    {27, "TCategorySearch", "lbxSub"},
        {60, "TProAtlasView", "PAtlsMapPro"},  {60, "TMapFanView", "Mapocx"},
        {81, "TLayoutForm", "pnlCard"},   {94, "TLabelForm", "pnlCard"},
        {102, "TLabelForm", "pnlCard"},   {103, "TDesignForm", "pnlCard"},
        // The symbol of the entry's address, the picture of the design, the code's preview.
        {53, "TQRCodeMap", "pnlQR"},      {123, "TIllustSettingDialog", "pbPreview"},
        {124, "TIllustSettingDialog", "pbPreview"}, {129, "TQRCodeSettingDialog", "pbxPreview"},
        {130, "TQRCodeSettingDialog", "pbxPreview"},
        // The object the editor hands the dialog: the design's greeting, the new figure.
        {126, "TWordSettingDialog", "pnlPreview"}, {127, "TWordSettingDialog", "pnlPreview"},
        {128, "TFigureSettingDialog", "pnlPreview", 0.01},  // a line
        // The preview of the print data chosen in the open dialogs.
        {78, "TPrintDataOpenDialog", "pbxPreview"}, {84, "TPrintDataOpenDialog", "pbxPreview"},
        {91, "TPrintDataOpenDialog", "pbxPreview"}, {99, "TPrintDataOpenDialog", "pbxPreview"},
        {106, "TPrintDataOpenDialog", "pbxPreview"},
    };
    ManualStage stage(tmp.path() / "stage", BinDir());
    CheckEachShownPart(stage, cases, [](const auto& c, QWidget* part) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(part)) part = area->viewport();
        const double share = ShareOffBackground(part->grab().toImage());
        EXPECT_GE(share, c.drawn) << "only " << share * 100 << " % of its pixels are drawn";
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
        // The print data the user saved: postcards and envelopes in one list.
        {78, "TPrintDataOpenDialog", "lvFiles", 2}, {84, "TPrintDataOpenDialog", "lvFiles", 2},
        {91, "TPrintDataOpenDialog", "lvFiles", 1}, {99, "TPrintDataOpenDialog", "lvFiles", 1},
        {106, "TPrintDataOpenDialog", "lvFiles", 1},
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

// The dialogs an editor opens over a new layout show the choices it has on: the items of the
// automatic layout, the alignment of the names, the form of company names and of postal codes.
TEST_F(ManualStageTest, ShowsTheChoicesTheLayoutHasOn) {
    const struct {
        int context;
        const char* window;
        const char* part;  // a group of check boxes or radio buttons
        int on;            // of them, at least
    } cases[] = {
        {112, "TLayoutDetailDialog", "gbxItems", 8}, {113, "TLayoutDetailDialog", "gbxNameAlign", 2},
        {114, "TDataFormDialog", "gbxCorp", 1},      {114, "TDataFormDialog", "gbxPosMark", 2},
    };
    ManualStage stage(tmp.path() / "stage", BinDir());
    CheckEachShownPart(stage, cases, [](const auto& c, QWidget* part) {
        int on = 0;
        for (const QAbstractButton* b : part->findChildren<QAbstractButton*>()) on += b->isChecked() ? 1 : 0;
        EXPECT_GE(on, c.on) << "only " << on << " of its choices are on";
    });
}

// The dialogs every editor opens as its editor stages them: the print menu of the address editor
// on a fresh machine (its kind named, no file edited before to open), the additional items of the
// label editor (its four items, which the address editor's barcode-only dialog hides).
TEST_F(ManualStageTest, TheEditorsDialogsAreInTheStateTheirEditorsOpenThemIn) {
    const struct {
        int context;
        const char* window;
        const char* part;
        const char* title;
        bool usable;  // the part
    } cases[] = {
        {75, "TPrintMenuDialog", "rbContinue", "宛名印刷　メニュー", false},
        {116, "TAdditionInfoDialog", "gbxItems", "追加情報の設定", true},
    };
    ManualStage stage(tmp.path() / "stage", BinDir());
    CheckEachShownPart(stage, cases, [](const auto& c, QWidget* part) {
        EXPECT_EQ(part->window()->windowTitle().toStdString(), c.title);
        EXPECT_TRUE(part->isVisibleTo(part->window())) << "the part is hidden";
        EXPECT_EQ(part->isEnabled(), c.usable);
    });
}

// The custom paper dialogs as 登録 of the paper dialog opens them: on the sheet of the paper chosen
// there, several pieces, every measure of it open to change.
TEST_F(ManualStageTest, TheCustomPaperDialogsStartFromThePaperChosen) {
    const struct {
        int context;
        const char* window;
        const char* part;
    } cases[] = {{90, "TCustomLabelDialog", "udCol"}, {98, "TCustomLabelDialog", "udCol"}};
    ManualStage stage(tmp.path() / "stage", BinDir());
    CheckEachShownPart(stage, cases, [](const auto&, QWidget* part) {
        QWidget* dialog = part->window();
        int pieces = 1;
        for (const char* name : {"udCol", "udRow"})
            if (auto* count = dialog->findChild<TPrtNumberEdit*>(QLatin1String(name))) pieces *= count->Value();
        EXPECT_GE(pieces, 2) << "a sheet of one piece";
        for (const TPrtNumberEdit* measure : dialog->findChildren<TPrtNumberEdit*>())
            EXPECT_TRUE(measure->isEnabled()) << measure->objectName().toStdString() << " is greyed";
    });
}

// A picture of a window is the same to the byte whenever it is taken: a caret that blinks in the
// focused field is drawn or not as the moment falls (half a second on, half off).
TEST_F(ManualStageTest, PicturesTakenTwiceAreTheSame) {
    const struct {
        int context;
        const char* window;
    } cases[] = {{1, "TInputPassword"}, {12, "TSwitchAdminMode"}, {45, "TWordSearch"}, {72, "TFileExportPassword"}};
    ManualStage stage(tmp.path() / "stage", BinDir());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + ", help context " + std::to_string(c.context));
        const WindowView* view = FindView(c.context, c.window);
        ASSERT_NE(view, nullptr);
        QWidget* w = ShowView(stage, *view, kShotSettleMs);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "no text field has the focus";
        const QByteArray first = PngOf(*w);
        const QDeadlineTimer later(600);
        while (!later.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(PngOf(*w) == first) << "the second picture differs from the first";
        CloseView(stage, w);
    }
}

// A window photographed without a library of the program folder (the picture step run before the
// library was built) is named by the stage, so that the step fails instead of taking the picture.
TEST_F(ManualStageTest, NamesTheFilesOfTheProgramFolderAWindowLacked) {
    const fs::path program = tmp.path() / "program";
    fs::create_directories(program);
    for (const fs::directory_entry& e : fs::directory_iterator(BinDir()))
        if (e.path().filename() != "Zelmot17.so") fs::create_symlink(e.path(), program / e.path().filename());
    ManualStage stage(tmp.path() / "stage", program);
    EXPECT_TRUE(stage.MissingFromProgramFolder().empty());
    const WindowView* view = FindView(17, "TNameAdrsSearch");
    ASSERT_NE(view, nullptr);
    CloseView(stage, ShowView(stage, *view, 0));
    const std::vector<std::string> missing = stage.MissingFromProgramFolder();
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(fs::path(missing[0]).filename(), "Zelmot17.so");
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

// Each run of text a recorded drawing holds, with the height of its characters in the drawing's
// own pixels (a list played into a rectangle of another size scales its runs).
struct TextRun {
    QString text;
    double em;
};

void CollectRuns(const DisplayList& list, double scale, std::vector<TextRun>& runs) {
    for (const DrawOp& op : list.Ops()) {
        if (const auto* text = std::get_if<TextOp>(&op)) {
            QString s;
            for (const TextCell& c : text->cells) s += QString::fromStdU16String(c.text);
            if (!s.trimmed().isEmpty()) runs.push_back({s, text->em * scale});
        } else if (const auto* inner = std::get_if<ListOp>(&op); inner && inner->list) {
            const QSize size = inner->list->Size();
            const double y = size.height() > 0 ? double(inner->dest.height()) / size.height() : 1.0;
            CollectRuns(*inner->list, scale * y, runs);
        }
    }
}

// The runs of text a window's preview draws: the editors' sheet, the list printing's page.
std::vector<TextRun> DrawnRuns(QWidget& window) {
    std::vector<TextRun> runs;
    if (auto* editor = qobject_cast<TEditorWindow*>(&window); editor && editor->Document().PreviewMetafile)
        CollectRuns(editor->Document().PreviewMetafile->List(), 1.0, runs);
    if (auto* list = qobject_cast<TListPrintPreview*>(&window)) CollectRuns(list->PageContents(), 1.0, runs);
    return runs;
}

// The label and card editors' previews print every entry's texts at a size that reads in the
// picture: in the preview's drawing (96 pixels an inch), a line lower than this is a smudge of two
// or three pixels once the sheet is shrunk onto the manual's page.
constexpr double kLegibleEm = 14.0;

TEST_F(ManualStageTest, ThePreviewsPrintEveryTextLegibly) {
    const struct {
        int context;
        const char* window;
        std::size_t runs;  // at least: the entries' lines
    } cases[] = {{94, "TLabelForm", 30}, {102, "TLabelForm", 30}};
    ManualStage stage(tmp.path() / "stage", BinDir());
    for (const auto& c : cases) {
        SCOPED_TRACE("help context " + std::to_string(c.context));
        const WindowView* view = FindView(c.context, c.window);
        ASSERT_NE(view, nullptr);
        QWidget* w = ShowView(stage, *view, kShotSettleMs);
        auto* editor = qobject_cast<TEditorWindow*>(w);
        ASSERT_NE(editor, nullptr) << "could not be opened";
        const PrintDocument& doc = editor->Document();
        ASSERT_NE(doc.PreviewMetafile, nullptr) << "no preview";
        std::vector<TextRun> runs;
        CollectRuns(doc.PreviewMetafile->List(), 1.0, runs);
        EXPECT_GE(runs.size(), c.runs) << "the sheet holds the entries";
        for (const TextRun& r : runs)
            EXPECT_GE(r.em, kLegibleEm) << r.text.toStdString() << " is " << r.em << " pixels high";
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
// or the name of the user who builds, the day of the build, a font of the machine.
std::vector<std::pair<QString, QRegularExpression>> Refused(const fs::path& stage) {
    auto literal = [](const QString& s) { return QRegularExpression(QRegularExpression::escape(s)); };
    std::vector<std::pair<QString, QRegularExpression>> refused = {
        {QStringLiteral("the stage's folder"), literal(QString::fromStdString(stage.string()))},
        {QStringLiteral("the build folder"), literal(QString::fromStdString(BinDir().parent_path().string()))},
    };
    // The day as a window or a printed header writes it: 20260401, 2026/04/01, 2026/ 4/ 1, 2026年4月1日.
    const QDate today = QDate::currentDate();
    refused.push_back({QStringLiteral("the day of the build"),
                       QRegularExpression(QStringLiteral("(?<![0-9])%1[/年.-]? *0?%2[/月.-]? *0?%3(?![0-9])")
                                              .arg(today.year())
                                              .arg(today.month())
                                              .arg(today.day()))});
    // The fonts of the machine, other than those the program draws with.
    for (const QString& family : QFontDatabase::families())
        if (!StageFontFamilies().contains(family))
            refused.push_back({QStringLiteral("a font of the machine"),
                               QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(family)))});
    if (const std::string source = test_folders::Source().string(); source.size() > 1)
        refused.push_back({QStringLiteral("the source folder"), literal(QString::fromStdString(source))});
    if (const char* home = std::getenv("HOME"); home && std::string(home).size() > 1)
        refused.push_back({QStringLiteral("the home folder"), literal(QString::fromLocal8Bit(home))});
    if (const passwd* user = getpwuid(getuid()); user && user->pw_name)
        refused.push_back({QStringLiteral("the user's name"),
                           QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_.-])%1(?![A-Za-z0-9_.-])")
                                                  .arg(QRegularExpression::escape(QString::fromLocal8Bit(user->pw_name))))});
    return refused;
}

// Every view's texts at the moment of its picture, those of the pages its previews draw included:
// nothing of the building machine, and no My Number of the sample book.
TEST_F(ManualStageTest, ShowsNothingOfTheBuildingMachine) {
    const auto refused = Refused(tmp.path());
    ManualStage stage(tmp.path() / "stage", BinDir());
    for (const WindowView& view : WindowViews()) {
        QWidget* w = ShowView(stage, view, 0);
        ASSERT_NE(w, nullptr) << view.name << " could not be opened";
        std::vector<QString> texts = VisibleTexts(*w);
        for (const TextRun& r : DrawnRuns(*w)) texts.push_back(r.text);
        for (const Trace& t : Traces(texts, refused))
            ADD_FAILURE() << view.name << " (help context " << view.context << ") shows " << t.what.toStdString() << ": "
                          << t.text.toStdString();
        CloseView(stage, w);
    }
}

// The texts of each picture of the manual, by its file (texts.tsv of the shots folder).
std::map<QString, std::vector<QString>> PictureTexts() {
    std::map<QString, std::vector<QString>> texts;
    QFile file(QString::fromStdString((BinDir() / "../manual/shots/texts.tsv").string()));
    if (!file.open(QIODevice::ReadOnly)) return texts;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab >= 0) texts[line.left(tab)].push_back(line.mid(tab + 1));
    }
    return texts;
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
    const auto texts = PictureTexts();
    ASSERT_FALSE(texts.empty()) << "build the target Manual";
    const auto refused = Refused(BinDir().parent_path() / "manual/stage");
    std::size_t lines = 0;
    for (const auto& [file, shown] : texts) {
        lines += shown.size();
        for (const Trace& t : Traces(shown, refused))
            ADD_FAILURE() << file.toStdString() << " shows " << t.what.toStdString() << ": " << t.text.toStdString();
    }
    EXPECT_GT(lines, std::size_t(pictures)) << "the texts of the pictures";
}

// The pictures of the manual show each window as a user meets it over the demo data, never in a
// state of error or emptier than the program shows it: no window says エラー, and each picture
// below shows the text that its state puts there.
TEST_F(ManualStageTest, ThePicturesOfTheManualShowTheWindowsAtTheirWork) {
    const auto texts = PictureTexts();
    ASSERT_FALSE(texts.empty()) << "build the target Manual";
    for (const auto& [file, shown] : texts)
        for (const QString& t : shown)
            EXPECT_FALSE(t.contains(QStringLiteral("エラー"))) << file.toStdString() << " shows an error: " << t.toStdString();
    const struct {
        const char* file;
        const char* shows;  // a pattern one of its texts matches
        const char* what;
    } cases[] = {
        {"017-1.png", "件数： [1-9]", "hits of the search"},
        {"027-1.png", "件数： [1-9]", "hits of the search"},
        {"022-1.png", "^美容院$", "the search name"},
        {"022-1.png", "^ヘアサロン$", "a name to search with it"},
        {"053-1.png", "会社", "the entry's company as the word searched for"},
        {"053-2.png", "^\\S+[都道府県]\\S+[市区町村]", "the entry's address"},
        {"061-1.png", "駅$", "the stations near the entry"},
        {"061-2.png", "駅$", "the stations near the entry"},
        {"079-1.png", "^[1-9][0-9]* 件$", "the entries to print"},
        {"085-1.png", "^[1-9][0-9]* 件$", "the entries to print"},
        {"092-1.png", "^[1-9][0-9]* 件$", "the entries to print"},
        {"100-1.png", "^[1-9][0-9]* 件$", "the entries to print"},
        {"114-1.png", "^様$", "the standard honorific"},
        {"114-1.png", "^御中$", "the honorific of a company"},
        {"117-1.png", "^本社$", "the user's sender"},
        {"120-1.png", "^本社$", "the sender shown"},
        {"129-1.png", "^https://", "the text of the code"},
        {"130-1.png", "^件名：$", "the mail's fields"},
        {"130-1.png", "@", "the mail's address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.what);
        const auto found = texts.find(QString::fromLatin1(c.file));
        ASSERT_NE(found, texts.end()) << "no such picture";
        const QRegularExpression pattern(QString::fromUtf8(c.shows));
        EXPECT_TRUE(std::any_of(found->second.begin(), found->second.end(),
                                [&](const QString& t) { return pattern.match(t).hasMatch(); }))
            << "no text matches " << c.shows;
    }
}

// A window sized to a folder's name is as large from any build folder: the pictures are the same,
// to the byte, from a stage under a short folder and under a long one. The settings' pages and the
// dialogs before them, and the backup's and the restore's, show folders.
TEST_F(ManualStageTest, PicturesAreTheSameFromAnyBuildFolder) {
    const auto showsFolders = [](const WindowView& view) { return view.context <= 10 || view.context == 140 || view.context == 141; };
    std::map<std::string, std::pair<QSize, QByteArray>> pictures;
    int compared = 0;
    for (const fs::path& root : {tmp.path() / "s", tmp.path() / "a-build-folder-with-a-long-name/of-several/levels/stage"}) {
        ManualStage stage(root, BinDir());
        for (const WindowView& view : WindowViews()) {
            if (!showsFolders(view)) continue;
            QWidget* w = ShowView(stage, view, 0);
            ASSERT_NE(w, nullptr) << view.name;
            const std::string key = std::to_string(view.context) + " " + view.name;
            const std::pair<QSize, QByteArray> picture{w->grab().size(), PngOf(*w)};
            if (!pictures.count(key)) {
                pictures[key] = picture;
            } else {
                ++compared;
                EXPECT_EQ(pictures[key].first, picture.first) << key << ": the window's size follows the stage's folder";
                EXPECT_TRUE(pictures[key].second == picture.second) << key << ": the picture differs between the two folders";
            }
            CloseView(stage, w);
        }
    }
    for (const char* window : {"TBackupData", "TRestoreData"})
        EXPECT_TRUE(std::any_of(pictures.begin(), pictures.end(), [&](const auto& p) { return p.first.find(window) != std::string::npos; }))
            << "no view of " << window << " was compared";
    EXPECT_GE(compared, 10);
}

}  // namespace
}  // namespace qv::manual
