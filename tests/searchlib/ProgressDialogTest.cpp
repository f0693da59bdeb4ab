// The progress window of the corp5 exports, offscreen, through the built Zelmot17.so: shown only
// for a whole-country scan on the GUI thread, letting the host's events through at most every
// 50 ms, and its stop button ending the scan with 100.
#include "tests/searchlib/GeneratedEntries.h"
#include "tests/searchlib/LoadedZelmot.h"
#include "tests/searchlib/ScratchDir.h"
#include "searchlib/include/ZelmotRecords.h"
#include "tools/dictwriter/DictionaryWriter.h"
#include "tools/dirwriter/DirectoryWriter.h"
#include "tools/dirwriter/PreparedDirectory.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using qv::testing::ScratchDir;

namespace {

// Requests hold a pointer to this, so it has to outlive the function that fills them in.
TSearchNameLists kNoKeywords = {"", ""};

// Finds the window by object name among the top-level widgets of this process, which works because
// the loaded library shares the test's QApplication. A hidden window does not count, and null
// means none is up.
QDialog* ShownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("CTypeMsgDialog") && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Unlike ShownDialog this also counts hidden windows, so a dialog that was merely hidden after the
// scan, not destroyed, makes the check fail.
bool AnyDialogLeft() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("CTypeMsgDialog")) return true;
    return false;
}

// Runs `step` on every round of the host's events while a call runs (a zero timer fires once per
// round), and counts the rounds.
class EventRounds {
public:
    // The timer can fire only when someone processes events. During a blocking library call that
    // is the library itself, so a round counted then proves that it let events through. The lambda
    // captures this, which is sound because the timer is a member and its connection ends with the
    // object.
    explicit EventRounds(std::function<void()> step = {}) : step_(std::move(step)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++rounds_;
            if (step_) step_();
        });
        timer_.start();
    }
    int Rounds() const { return rounds_; }

private:
    QTimer timer_;
    std::function<void()> step_;
    int rounds_ = 0;
};

// The directory, the dictionaries and the loaded library are made once and shared by the whole
// suite. The tests only read them, so their order does not matter.
class ProgressDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new ScratchDir;
        dic_ = new ScratchDir;
        qv::dictwriter::WriteSampleDictionaries(dic_->Path());
        qv::dirwriter::WriteDirectory(qv::dirwriter::Prepare(qv::testing::MakeEntries(4000, 77)), data_->Path());
        zelmot_ = new qv::testing::LoadedZelmot;
    }
    // The library is unloaded first, while the folders it was given still exist.
    static void TearDownTestSuite() {
        delete zelmot_;
        delete data_;
        delete dic_;
    }

    // Starts from a zeroed record, so fields not set here are 0. An empty area asks for the whole
    // country. The strings are copied without a length check, so the area and both folder paths
    // must fit their arrays in the record.
    static TAreaSearchRequest Request(const char* area, std::int32_t maxCount) {
        TAreaSearchRequest request{};
        std::strcpy(request.AreaCode, area);
        request.Marker = 1;
        request.MaxCount = maxCount;
        std::strcpy(request.DataPath, data_->Folder().c_str());
        std::strcpy(request.DicPath, dic_->Folder().c_str());
        request.NameLists = &kNoKeywords;
        return request;
    }

    static std::int32_t Count(const char* area, std::int32_t& count) {
        const auto request = Request(area, 0);
        return zelmot_->Bind<Corp5SearchAreaCountFunc>("corp5_search_area_count")(&request, &count);
    }
    // Gives the reference totals: the same request through the export that shows no window, which
    // the windowed count has to equal.
    static std::int32_t CountWithoutWindow(const char* area, std::int32_t& count) {
        const auto request = Request(area, 0);
        return zelmot_->Bind<CorpSearchAreaCountFunc>("corp_search_area_count")(&request, &count, 1000, nullptr);
    }

    static ScratchDir* data_;
    static ScratchDir* dic_;
    static qv::testing::LoadedZelmot* zelmot_;
};
ScratchDir* ProgressDialogTest::data_ = nullptr;
ScratchDir* ProgressDialogTest::dic_ = nullptr;
qv::testing::LoadedZelmot* ProgressDialogTest::zelmot_ = nullptr;


// The totals are taken first without a window. The whole country must hold more than area 13, or
// the later comparisons could not tell the two scans apart.
TEST_F(ProgressDialogTest, OnlyAWholeCountryScanOnTheGuiThreadShowsTheWindow) {
    std::int32_t all = 0, tokyo = 0;
    ASSERT_EQ(CountWithoutWindow("", all), zelmot::kOk);
    ASSERT_EQ(CountWithoutWindow("13", tokyo), zelmot::kOk);
    ASSERT_GT(all, tokyo);

    struct Seen {
        bool shown = false;
        QString caption, count, prefecture, stop;
    };
    // Copies the texts at the first sight of the window, because the dialog is gone by the time
    // they are checked. The returned step refers to the Seen it was given, which must outlive the
    // EventRounds using it.
    const auto watch = [](Seen& seen) {
        return [&seen] {
            if (QDialog* d = ShownDialog(); d && !seen.shown) {
                seen = {true, d->windowTitle(), d->findChild<QLabel*>("lblCount")->text(),
                        d->findChild<QLabel*>("lblPrefecture")->text(), d->findChild<QPushButton*>("btnStop")->text()};
            }
        };
    };

    Seen country, area;
    std::int32_t count = -1;
    {
        // The block ends the timer with the scan; left running, it would go on firing in any later
        // scan that processes events.
        EventRounds rounds(watch(country));
        ASSERT_EQ(Count("", count), zelmot::kOk);
    }
    EXPECT_EQ(count, all);
    EXPECT_TRUE(country.shown);
    EXPECT_EQ(country.caption, QString::fromUtf8("検索表示ダイアログ"));
    EXPECT_EQ(country.stop, QString::fromUtf8("検索中止"));
    EXPECT_FALSE(country.prefecture.isEmpty()) << "the first record's prefecture is shown";
    EXPECT_FALSE(AnyDialogLeft()) << "the window goes with the scan";

    {
        EventRounds rounds(watch(area));
        ASSERT_EQ(Count("13", count), zelmot::kOk);
        EXPECT_EQ(rounds.Rounds(), 0) << "no window, so no events during the scan";
    }
    EXPECT_EQ(count, tokyo);
    EXPECT_FALSE(area.shown);

    // A worker thread has no window of its own to show: the scan runs unobserved.
    std::int32_t workerResult = -1, workerCount = -1;
    // The GUI thread sits in join and handles no events meanwhile, so the scan must finish without
    // its help. Joining also makes the two results ready to read.
    std::thread worker([&] { workerResult = Count("", workerCount); });
    worker.join();
    EXPECT_EQ(workerResult, zelmot::kOk);
    EXPECT_EQ(workerCount, all);
    EXPECT_FALSE(AnyDialogLeft());
}

TEST_F(ProgressDialogTest, EventsGetThroughAfterTheFirstRecordAndThenAtMostEveryFiftyMilliseconds) {
    std::int32_t count = 0;
    QElapsedTimer clock;
    EventRounds rounds;
    clock.start();
    ASSERT_EQ(Count("", count), zelmot::kOk);
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(rounds.Rounds(), 1) << "after the first record";
    // One round for the first record, one for each full 50 ms, and one to spare. A scan of 240 ms
    // gives 1 + 4 + 1, so at most 6 rounds.
    EXPECT_LE(rounds.Rounds(), 1 + elapsed / 50 + 1) << "over " << elapsed << " ms";
}

TEST_F(ProgressDialogTest, StopButtonPressedDuringACountGives100AndNoCount) {
    bool pressed = false;
    // Starts at -1 so that the 0 expected below shows the call itself wrote the count.
    std::int32_t count = -1;
    {
        EventRounds rounds([&] {
            // The click runs inside an event round, while the scan is waiting for that round to
            // end. The flag keeps it to a single press, and checking it afterwards proves that the
            // window was really seen.
            if (QDialog* d = ShownDialog(); d && !pressed) {
                d->findChild<QPushButton*>("btnStop")->click();
                pressed = true;
            }
        });
        EXPECT_EQ(Count("", count), zelmot::kStopped);
    }
    EXPECT_TRUE(pressed);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(AnyDialogLeft());
}

TEST_F(ProgressDialogTest, StopButtonPressedDuringAPageSearchGives100WithTheRowsFoundBeforeThePress) {
    constexpr std::int32_t kPage = 200;
    const auto search = zelmot_->Bind<Corp5SearchAreaFunc>("corp5_search_area");
    const auto request = Request("", kPage);

    // An undisturbed run of the same request serves as the reference. It must fill the page,
    // otherwise a smaller count after the stop would prove nothing.
    auto unstopped = std::make_unique<TAreaSearchRow[]>(kPage);
    TAreaSearchCursor cursor{};
    std::int32_t count = 0;
    ASSERT_EQ(search(&request, unstopped.get(), &count, &cursor), zelmot::kOk);
    ASSERT_EQ(count, kPage);

    auto rows = std::make_unique<TAreaSearchRow[]>(kPage);
    TAreaSearchCursor stoppedCursor{};
    std::int32_t shown = -1;
    {
        EventRounds rounds([&] {
            // The value -1 means not pressed yet, so this variable holds the number read and also
            // prevents a second press. The label is read before the click, while the scan is still
            // held up in this round.
            if (QDialog* d = ShownDialog(); d && shown < 0) {
                shown = d->findChild<QLabel*>("lblCount")->text().toInt();
                d->findChild<QPushButton*>("btnStop")->click();
            }
        });
        ASSERT_EQ(search(&request, rows.get(), &count, &stoppedCursor), zelmot::kStopped);
    }
    EXPECT_GE(shown, 0);
    EXPECT_LT(count, kPage);
    // The label may lag behind the scan, so the rows delivered can be more than it showed but not
    // fewer.
    EXPECT_GE(count, shown) << "the rows counted before the press are delivered";
    EXPECT_EQ(stoppedCursor.AreaEnded, 1);
    for (std::int32_t i = 0; i < kPage; ++i) {
        // Rows before the count must equal the undisturbed run byte for byte, and the rest of the
        // page must be zero. With a count of 37, rows 0 to 36 are compared with the reference and
        // rows 37 to 199 with an empty row.
        const TAreaSearchRow expected = i < count ? unstopped[static_cast<std::size_t>(i)] : TAreaSearchRow{};
        EXPECT_EQ(std::memcmp(&rows[static_cast<std::size_t>(i)], &expected, sizeof expected), 0) << "row " << i;
    }
    EXPECT_FALSE(AnyDialogLeft());
}

}  // namespace
