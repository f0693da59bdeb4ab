// The record range's two edits as the copy and the export share them: what a typed bound, a step
// key and the up-down buttons leave in the range, in the edits and in the count.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>
#include <string>

#include "app/shared/RecordRange.h"

using namespace qv;

namespace {

// Drives two line edits and a record range through TRangeEdits and checks that all three agree
// after each act. The fixture owns the range, both edits and a recount counter; the edits object
// works on them by reference and pointer, so a test types with setText, calls Take, Step or
// StepKey, then reads the results straight from the fixture. Typed text reaches the range only
// through one of those calls. The constructor sets the limits before showing them, so a fixture of
// 10 rows starts at 1 to 10 in the range and in the edits.
struct Editing {
    TCopyRange range;
    QLineEdit begin;
    QLineEdit end;
    int recounts = 0;

    explicit Editing(int rows, bool trimTyped = false) : edits{range, &begin, &end, [this] { ++recounts; }, trimTyped} {
        range.SetLimits(rows);
        edits.Show();
    }
    // Declared last because members are built in declaration order: the range, edits and counter
    // it is given must exist first, and it is destroyed before them.
    TRangeEdits edits;
};

}  // namespace

TEST(RecordRangeEdits, TypedBoundsAndSteps) {
    struct Case {
        const char* what;
        bool trimTyped;
        std::function<bool(Editing&)> act;  // what the act returned
        bool returned;
        // Bounds expected after the act; a refused act expects the starting 1 and 10.
        int begin, end;
    };
    const Case cases[] = {
        {"a typed begin above end drags end", false,
         [](Editing& e) { e.end.setText("4"); e.edits.Take(&e.end); e.begin.setText("6"); return e.edits.Take(&e.begin); },
         true, 6, 6},
        {"a refused bound leaves the range", false,
         [](Editing& e) { e.begin.setText("x"); return e.edits.Take(&e.begin); }, false, 1, 10},
        {"blanks around a bound refuse it in the copy", false,
         [](Editing& e) { e.begin.setText(" 3 "); return e.edits.Take(&e.begin); }, false, 1, 10},
        {"blanks around a bound are trimmed in the export", true,
         [](Editing& e) { e.begin.setText(" 3 "); return e.edits.Take(&e.begin); }, true, 3, 10},
        {"Page Up steps the end by 10 within the limits", false,
         [](Editing& e) { e.end.setText("2"); e.edits.Take(&e.end); return e.edits.StepKey(&e.end, Qt::Key_PageUp); },
         true, 1, 10},
        {"a step takes what was typed first", false,
         [](Editing& e) { e.begin.setText("5"); return e.edits.StepKey(&e.begin, Qt::Key_Up); }, true, 6, 10},
        {"Down below begin drags begin", false,
         [](Editing& e) { e.begin.setText("4"); e.edits.Take(&e.begin); e.end.setText("4"); e.edits.Take(&e.end);
                          // From 4 to 4, Down makes the end 3, and begin follows so that it never
                          // exceeds the end.
                          return e.edits.StepKey(&e.end, Qt::Key_Down); },
         true, 3, 3},
        {"another key is not a step", false, [](Editing& e) { return e.edits.StepKey(&e.begin, Qt::Key_Left); }, false, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so no bound or typed text carries over.
        Editing e(10, c.trimTyped);
        EXPECT_EQ(c.act(e), c.returned);
        EXPECT_EQ(e.range.begin, c.begin);
        EXPECT_EQ(e.range.end, c.end);
        // The edits always show the range as it stands.
        EXPECT_EQ(e.begin.text().toStdString(), std::to_string(c.begin));
        // After a refusal this also proves that the rejected text was replaced by the range's
        // number.
        EXPECT_EQ(e.end.text().toStdString(), std::to_string(c.end));
    }
}

TEST(RecordRangeEdits, EveryChangeRecountsAndATakenBoundIsSelected) {
    Editing e(10);
    e.begin.setText("3");
    EXPECT_TRUE(e.edits.Take(&e.begin));
    EXPECT_EQ(e.recounts, 1);
    EXPECT_EQ(e.begin.selectedText().toStdString(), "3");
    e.edits.Step(&e.end, -1);  // takes the end as typed, then steps it
    // One recount from the first Take, then two from Step: taking the unchanged 10 counts as well
    // as stepping it to 9.
    EXPECT_EQ(e.recounts, 3);
    EXPECT_EQ(e.range.end, 9);
    e.end.setText("zz");
    EXPECT_FALSE(e.edits.Take(&e.end));
    EXPECT_FALSE(e.end.hasSelectedText());
    // The refused "zz" gives way to the 9 left by the step, without being selected.
    EXPECT_EQ(e.end.text().toStdString(), "9");
}
