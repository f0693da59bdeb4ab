/*
 * Drives the address list window from outside: a test opens a book, calls the handlers that a
 * user's action would reach, and checks the resulting rows, selection, status panels, drawn pixels
 * or ini files. Where other windows take part, fakes write what is asked of them to a log, so the
 * order of calls can be compared as a list of strings. Start-up tests set G() or factory.make
 * first and then build the window themselves. The tests of TModelessWindows use a registry without
 * a list window. Globals and the settings file carry state from one window to the next.
 */
#include "app/listwindow/AdrsList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/listwindow/AdrsListView.h"
#include "app/settingsdialog/ColorDlg.h"
#include "app/shared/AppSubForm.h"
#include "app/books/AdrsSel.h"
#include "platform/AppInfo.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "app/books/GrpEdt.h"
#include "platform/IniFile.h"
#include "tests/app/ListWindowFixture.h"
#include "app/listwindow/ListWindowForms.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using namespace qv::list_window_testing;

TEST_F(ListWindow, OpensTheRememberedBookWithItsGroupsAndCounts) {
    TAddressList& w = Open();
    EXPECT_EQ(w.windowTitle(), Q("Tovana2017 Ver.21.5 Omnar - 取引先"));
    EXPECT_EQ(G().gAdrsIndex, 0);
    ASSERT_EQ(w.GetRecordCount(), 6);
    EXPECT_EQ(Companies(), (Strings{"山田商事", "青木工業", "佐藤建設", "井上電機", "渡辺物産", "加藤薬品"}));
    EXPECT_EQ(w.lvAddress->CellText(1, 0), Q("2"));  // "No."
    // Row 0 is selected (not focused away) and the status bar counts it.
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(w.stbarInfo->PanelText(3), Q("選択件数： 1"));
    EXPECT_EQ(w.stbarInfo->PanelText(4), Q("表示件数： 6"));
    // The group choice names the book's groups.
    ASSERT_EQ(w.cbxGroup->count(), 12);
    EXPECT_EQ(w.cbxGroup->itemText(0), Q("すべて"));
    EXPECT_EQ(w.cbxGroup->itemText(2), Q(" 1： 営業"));
    EXPECT_EQ(w.cbxGroup->itemText(11), Q("10： グループ１０"));
    // The group names are indexed by group number, not by the position in the combo box, and are
    // held in Shift-JIS.
    EXPECT_EQ(cp932::ToUtf8Lossy(G().gGroupNames[1]), "営業");
    // The start wrote the news choices; without an update client they stay as they were.
    const IniFile ini(SettingsFilePath());
    // The default passed is the opposite of the expected value, so a key that was never written
    // fails the check.
    EXPECT_TRUE(ini.ReadBool("BASE", "Info", false));
    EXPECT_TRUE(ini.ReadBool("UPDATE", "UpdateCheck", false));
    // Commands that need rows, whose windows this build lacks, stay disabled; exit works.
    EXPECT_FALSE(w.Action("actInquiry")->isEnabled());
    EXPECT_TRUE(w.Action("actExit")->isEnabled());
    EXPECT_EQ(w.Action("actExit")->text(), Q("Tovana2017 Ver.21.5 Omnarの終了(&X)"));
}

TEST_F(ListWindow, SortKindAndDirectionOrderTheRows) {
    TAddressList& w = Open();
    w.cbxSortClick(5);  // 会社名順: by CorpKana
    EXPECT_EQ(Companies(), (Strings{"青木工業", "井上電機", "加藤薬品", "佐藤建設", "山田商事", "渡辺物産"}));
    EXPECT_EQ(w.sbtnSortDirection->arrowType(), Qt::UpArrow);
    // The button flips the direction and keeps the sort kind, so the same six rows come back in
    // reverse.
    w.sbtnSortDirectionClick();
    EXPECT_EQ(Companies(), (Strings{"渡辺物産", "山田商事", "佐藤建設", "加藤薬品", "井上電機", "青木工業"}));
    EXPECT_EQ(w.sbtnSortDirection->arrowType(), Qt::DownArrow);
    EXPECT_EQ(w.sbtnSortDirection->toolTip(), Q("表示方向： 降順"));
    // Another kind starts ascending again.
    w.cbxSortClick(2);  // 電話番号順
    EXPECT_TRUE(w.ListSettings().SortDir);
    EXPECT_EQ(Companies(), (Strings{"井上電機", "山田商事", "佐藤建設", "青木工業", "加藤薬品", "渡辺物産"}));
}

TEST_F(ListWindow, GroupChoiceFiltersTheRows) {
    TAddressList& w = Open();
    struct Case {
        int viewGroup;
        Strings companies;
    };
    // The values are combo box indexes: 0 shows the whole book, 1 the entries without a group, and
    // n + 1 group n. The closing 0 comes after the empty group, so it also proves that the filter
    // is lifted again.
    const Case cases[] = {
        {1, {"山田商事", "渡辺物産"}},  // only entries without a group
        {2, {"青木工業", "井上電機"}},  // group 1
        {3, {"佐藤建設", "加藤薬品"}},  // group 2
        {4, {}},                        // group 3: nobody
        {0, {"山田商事", "青木工業", "佐藤建設", "井上電機", "渡辺物産", "加藤薬品"}},
    };
    for (const Case& c : cases) {
        w.cbxGroupClick(c.viewGroup);
        EXPECT_EQ(Companies(), c.companies) << "ViewGroup " << c.viewGroup;
        EXPECT_EQ(w.stbarInfo->PanelText(4), Q("表示件数： ") + QString::number(c.companies.size()));
        // Exit must not depend on rows: it stays enabled even for group 3, which has none.
        EXPECT_EQ(w.Action("actExit")->isEnabled(), true);
    }
}

TEST_F(ListWindow, CurrentEntryStaysSelectedAcrossAResort) {
    TAddressList& w = Open();
    TAdrsRecord rec;
    // Reading a row also makes it the current entry, which is why the later checks follow 井上電機 and
    // not row 0, selected at opening. Row 3 holds RecNo 4 because records count from 1.
    ASSERT_TRUE(w.ReadRecord(3, rec));  // 井上電機
    EXPECT_EQ(rec.RecNo, 4);
    w.cbxSortClick(5);
    EXPECT_EQ(w.CurrentIndex(), 1);  // 井上電機 comes second by its reading
    EXPECT_EQ(w.GetSelectedIndex(), 1);
    EXPECT_EQ(w.GetSelCount(), 1);
    EXPECT_EQ(w.GetRecNo(1), 4);
    // A group that hides the entry loses it.
    w.cbxGroupClick(3);
    EXPECT_EQ(w.CurrentIndex(), -1);
}

TEST_F(ListWindow, SearchWordIsDrawnYellowOnSelectedRowsAndBlueElsewhere) {
    TAddressList& w = Open();
    w.resize(900, 400);
    w.show();
    // Rows 2 and 5 both contain 藤 but only row 2 is selected, so one picture shows both colours;
    // row 0 lacks the character and must show neither.
    w.SelectRow(2, true, true);  // 佐藤建設
    w.SetSearchWord(Q("藤"));
    const QImage image = w.lvAddress->viewport()->grab().toImage();
    const int column = CompanyColumn();
    // Tells whether at least one pixel of the row's company cell passes the colour test. The cell
    // is cut to the image first, because a column may reach past the viewport and pixelColor needs
    // a point inside the picture.
    auto rowHas = [&](int row, bool (*colour)(QColor)) {
        const QRect cell = w.lvAddress->visualRect(w.lvAddress->model()->index(row, column)) & image.rect();
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (colour(image.pixelColor(x, y))) return true;
        return false;
    };
    // Bounds are used instead of exact colours because smoothed glyph edges blend with the
    // background.
    auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 100; };
    auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; };
    EXPECT_TRUE(rowHas(2, yellow));
    EXPECT_FALSE(rowHas(2, blue));
    EXPECT_TRUE(rowHas(5, blue));  // 加藤薬品, not selected
    EXPECT_FALSE(rowHas(5, yellow));
    EXPECT_FALSE(rowHas(0, yellow) || rowHas(0, blue));  // 山田商事
}

// While 照会 steps through the list its rows are tinted ([VIEW] BGColor, a pale green): on a dark
// palette, whose text is light, the rows' text and the search word's blue still read on the tint.
TEST_F(ListWindow, RowsReadOnTheirTintOnADarkPalette) {
    TAddressList& w = Open();
    QPalette dark = w.palette();
    const std::pair<QPalette::ColorRole, QRgb> roles[] = {{QPalette::Window, 0x222020}, {QPalette::WindowText, 0xdddddd},
                                                          {QPalette::Base, 0x3d3d3d},   {QPalette::Text, 0xdddddd}};
    // QColor built from a QRgb ignores the alpha byte, so these six-digit values are opaque.
    for (const auto& [role, rgb] : roles) dark.setColor(role, QColor(rgb));
    w.setPalette(dark);
    // Text drawn unsmoothed: its pixels have the text's own colour.
    QFont font = w.lvAddress->font();
    font.setStyleStrategy(QFont::NoAntialias);
    w.lvAddress->setFont(font);
    w.resize(900, 400);
    w.show();
    Strings log;
    // A window registered as DataInquiry is what makes UpdateListColor tint the rows, so it has to
    // be in place before that call.
    w.Windows().Set(FormKind::DataInquiry, new FakeWindow(log, "DataInquiry"));
    w.UpdateListColor();  // as the entry editor does when it comes to the front
    // The row selected at opening would be drawn in the selection colour instead of the tint.
    w.lvAddress->clearSelection();
    w.SetSearchWord(Q("藤"));
    const QColor tint = ColorFromBgr(G().gBGColor);
    const QImage image = w.lvAddress->viewport()->grab().toImage();
    const int column = CompanyColumn();
    for (int row = 0; row < w.GetRecordCount(); ++row) {
        SCOPED_TRACE(row);
        const QRect cell = w.lvAddress->visualRect(w.lvAddress->model()->index(row, column)) & image.rect();
        // 1 is the contrast of a colour with itself, so only pixels that differ from the tint can
        // replace it. The pixel that stands out most is taken as the text colour.
        double most = 1;
        QColor text;
        bool tinted = false;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                tinted = tinted || c == tint;
                if (const double contrast = ContrastRatio(c, tint); contrast > most) {
                    most = contrast;
                    text = c;
                }
            }
        EXPECT_TRUE(tinted) << "the row is not drawn on the tint";
        // 4.5 is the WCAG minimum contrast for text of normal size.
        EXPECT_GE(most, 4.5) << text.name().toStdString() << " on " << tint.name().toStdString();
        // Hue 240 is pure blue on Qt's scale of 0 to 359.
        if (row == 5) EXPECT_EQ(text.hsvHue(), 240) << "加藤薬品's 藤 is not blue: " << text.name().toStdString();
    }
    // The fake writes to the local log when it closes, so it has to go before the log does.
    w.Windows().CloseAllForms();
}

TEST_F(ListWindow, ReloadKeepingTheViewKeepsTheTopRowWhenRowsAboveGo) {
    std::vector<Entry> many(80, Entry{0, "多数", "ﾀｽｳ", "0300000000"});
    // The book has to exist, be listed in gAdrsFolders and be named in gAdrsName before Open,
    // which loads the remembered book. Eighty rows are more than the small window shows, so the
    // list can scroll.
    MakeBook("多数", many);
    G().gAdrsFolders.push_back({Sjis("多数"), Sjis("多数"), kAdrsNormal});
    G().gAdrsName = Sjis("多数");
    TAddressList& w = Open();
    w.resize(700, 400);
    w.show();
    ASSERT_EQ(w.GetRecordCount(), 80);
    w.lvAddress->PutRowOnTop(30);
    ASSERT_EQ(w.lvAddress->TopRow(), 30);
    table::Table& adrs = *DMQuvarn215->AdrsTable;
    // The key is the RecNo, so this removes a row well above the top line at row 30.
    ASSERT_TRUE(adrs.FindKey({5}));
    adrs.Delete();
    w.RefreshList(false, true, true);
    EXPECT_EQ(w.GetRecordCount(), 79);
    EXPECT_EQ(w.lvAddress->TopRow(), 30);
    // Rows 0 to 3 still hold records 1 to 4, but from row 4 on the RecNo is the row plus 2. Row 30
    // therefore moves from record 31 to record 32.
    EXPECT_EQ(w.GetRecNo(30), 32);  // the rows moved up by one under a still top line
}

// The selection cache is the selection itself: a range taken out of the selection leaves the cache
// too (it used to be marked as selected, so a delete or export would act on rows the user had
// deselected).
TEST_F(ListWindow, SelectionCacheFollowsEveryChangeOfTheSelection) {
    Open();
    using F = QItemSelectionModel;
    // Spans column 0 only; the Rows flag given with each select call widens it to whole rows.
    auto range = [this](int top, int bottom) {
        return QItemSelection(Row(top), window->lvAddress->model()->index(bottom, 0));
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<bool> expected;
    };
    // Each step starts from the selection the one before left, so their order matters. The toggle
    // of rows 0 to 2, for example, meets 0,1,0 and turns it into 1,0,1, while rows 3 to 5 keep
    // 0,1,1.
    const Step steps[] = {
        {"select rows 1-5", [&] { Model()->select(range(1, 5), F::ClearAndSelect | F::Rows); }, {0, 1, 1, 1, 1, 1}},
        {"deselect rows 2-3", [&] { Model()->select(range(2, 3), F::Deselect | F::Rows); }, {0, 1, 0, 0, 1, 1}},
        {"toggle rows 0-2", [&] { Model()->select(range(0, 2), F::Toggle | F::Rows); }, {1, 0, 1, 0, 1, 1}},
        {"click row 4 alone", [&] { Model()->select(Row(4), F::ClearAndSelect | F::Rows); }, {0, 0, 0, 0, 1, 0}},
        {"select all", [&] { window->lvAddress->selectAll(); }, {1, 1, 1, 1, 1, 1}},
        {"clear", [&] { Model()->clearSelection(); }, {0, 0, 0, 0, 0, 0}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Selection(), step.expected) << step.what;
        const int count = static_cast<int>(std::count(step.expected.begin(), step.expected.end(), true));
        EXPECT_EQ(window->GetSelCount(), count) << step.what;
        // The window's own count is also held against Qt's selection model, so a wrong expectation
        // in the table cannot hide a cache that has drifted.
        EXPECT_EQ(window->GetSelCount(), Model()->selectedRows().size()) << step.what;
        EXPECT_EQ(window->stbarInfo->PanelText(3), Q("選択件数： ") + QString::number(count)) << step.what;
    }
    // The last step cleared the selection, and -1 stands for no selected row. The next select has
    // no Clear flag, but starting from nothing it leaves exactly rows 2 to 4.
    EXPECT_EQ(window->GetLastSelectedIndex(), -1);
    Model()->select(range(2, 4), F::Select | F::Rows);
    EXPECT_EQ(window->GetSelectedIndex(), 2);
    EXPECT_EQ(window->GetLastSelectedIndex(), 4);
}

TEST_F(ListWindow, SelectionChangesReachTheOpenWindows) {
    TAddressList& w = Open();
    Strings log;
    // Two kinds are registered because they listen to different things: AddressCopy hears of each
    // change that leaves rows selected, LayoutForm only of a new first selected row.
    auto* copy = new FakeWindow(log, "AddressCopy");
    auto* layout = new FakeWindow(log, "LayoutForm");
    w.Windows().Set(FormKind::AddressCopy, copy);
    w.Windows().Set(FormKind::LayoutForm, layout);
    w.SelectRow(2, true, true);
    // Row 0 goes (no announcement: nothing selected), row 2 comes: a new first selected row.
    EXPECT_EQ(log, (Strings{"AddressCopy UpdateDataRange", "LayoutForm ListChanged"}));
    log.clear();
    w.SetSelected(4, true);  // the first selected row stays 2
    EXPECT_EQ(log, (Strings{"AddressCopy UpdateDataRange"}));
    // Closes the fakes while the log they write to still exists.
    w.Windows().CloseAllForms();
}

TEST_F(ListWindow, ColumnsAndPlacementAreKeptAcrossRuns) {
    TAddressList& w = Open();
    const int company = CompanyColumn();
    ASSERT_GE(company, 0);
    w.lvAddress->header()->resizeSection(company, 300);  // as a divider drag
    const int tel = 2;                          // "電話番号", third of the default columns
    // A header section is not a column Id: column 2 is hidden by default, so the third section
    // shows item 3.
    ASSERT_EQ(w.GetColumnItem(tel), 3);
    w.lvAddress->FitColumn(tel);  // divider double click: caption or the widest number shown
    const int fitted = w.lvAddress->header()->sectionSize(tel);
    EXPECT_EQ(fitted, w.lvAddress->FitWidths()[static_cast<std::size_t>(tel)]);
    w.cbxGroupClick(2);
    w.cbxSortClick(7);
    w.sbtnSortDirectionClick();
    w.setGeometry(40, 30, 700, 500);
    // From here on the values can only come from the files. The window is fetched from the fixture
    // again below, since w was bound to the earlier one.
    Reopen();

    // The state is split between two files: columns, group and sort go into the data folder's list
    // file, the window placement into the settings file.
    const IniFile list(fs::path(G().gDataPath) / kAdrsListIniFile);
    // One flag for each of the 50 slots; the ones stand at 0, 1, 3, 4, 10, 13, 14 and 19, the
    // default columns.
    EXPECT_EQ(list.ReadString("HEADER", "HeaderView", ""),
              "1,1,0,1,1,0,0,0,0,0,1,0,0,1,1,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(list.ReadInteger("GROUP", "ViewGroup", -1), 2);
    EXPECT_EQ(list.ReadInteger("SORT", "SortType", -1), 7);
    EXPECT_FALSE(list.ReadBool("SORT", "SortDir", true));
    const IniFile ini(SettingsFilePath());
    EXPECT_EQ(ini.ReadInteger("ADRS LIST", "Width", 0), 700);
    EXPECT_EQ(ini.ReadInteger("ADRS LIST", "Left", 0), 40);

    TAddressList& again = *window;
    EXPECT_EQ(again.lvAddress->header()->sectionSize(CompanyColumn()), 300);
    EXPECT_EQ(again.lvAddress->header()->sectionSize(tel), fitted);
    EXPECT_EQ(again.cbxGroup->currentIndex(), 2);
    EXPECT_EQ(again.cbxSort->currentIndex(), 7);
    EXPECT_EQ(again.sbtnSortDirection->arrowType(), Qt::DownArrow);
    // Group 1 only, by the name reading (empty in both: by RecNo), descending.
    EXPECT_EQ(Companies(), (Strings{"井上電機", "青木工業"}));
    EXPECT_EQ(again.geometry().size(), QSize(700, 500));
}

// The counts of the status bar and the No. column show six digits uncut in the font in use; the
// stored widths stay a minimum (a wider No. column keeps its width).
TEST_F(ListWindow, CountsAndTheNumberColumnFitSixDigitsInTheFontInUse) {
    TAddressList& w = Open();
    w.resize(1400, 600);
    const QString digits = QStringLiteral("100000");
    // The font is changed on the open window, so the widths have to follow it without a reopening.
    for (int points : {9, 12, 18, 30}) {
        QFont font = w.font();
        font.setPointSize(points);
        w.setFont(font);
        const QFontMetrics bar = w.stbarInfo->fontMetrics();
        for (const auto& [panel, caption] : {std::pair{3, "選択件数： "}, std::pair{4, "表示件数： "}}) {
            const QString text = Q(caption) + digits;
            // The panel's text area: its width less the gap, the bevel and the text's own air.
            const int room = w.stbarInfo->PanelWidth(panel) - 2 - 2 - 4;
            // elidedText returns its input unchanged only when it fits, so equality means that no
            // digit was cut.
            EXPECT_EQ(bar.elidedText(text, Qt::ElideRight, room), text) << points << " pt, panel " << panel;
            EXPECT_GE(w.stbarInfo->PanelWidth(panel), 108) << points << " pt: the stored width is the least";
        }
        const QFontMetrics list = w.lvAddress->fontMetrics();
        ASSERT_EQ(w.GetColumnItem(0), 0);  // "No."
        // The margin is taken off both sides, which leaves the width the digits can really use.
        const int room = w.lvAddress->header()->sectionSize(0) - 2 * w.lvAddress->Margin();
        EXPECT_EQ(list.elidedText(digits, Qt::ElideRight, room), digits) << points << " pt, No. column";
        EXPECT_GE(w.lvAddress->header()->sectionSize(0), 56);
    }
    // The font sets only a lower limit: a stored 300 is wider than the digits need, so it must be
    // neither shrunk in the header nor overwritten in the settings.
    w.ListSettings().Columns[0].Width = 300;
    w.RefreshList(true, false, false);
    EXPECT_EQ(w.lvAddress->header()->sectionSize(0), 300);
    EXPECT_EQ(w.ListSettings().Columns[0].Width, 300);
}

// A divider double click gives a column the width that shows its longest text whole.
TEST_F(ListWindow, DividerDoubleClickShowsTheLongestTextWhole) {
    TAddressList& w = Open();
    for (int points : {9, 11, 13}) {
        QFont font = w.font();
        font.setPointSize(points);
        w.setFont(font);
        w.RefreshList(true, true, false);
        const int company = CompanyColumn();
        // The results are dropped; asking for each text first means that all rows have produced
        // theirs before FitColumn runs, whether or not they were drawn.
        for (int row = 0; row < w.GetRecordCount(); ++row) w.lvAddress->CellText(row, company);
        w.lvAddress->FitColumn(company);
        const int room = w.lvAddress->header()->sectionSize(company) - 2 * w.lvAddress->Margin();
        for (int row = 0; row < w.GetRecordCount(); ++row) {
            const QString text = w.lvAddress->CellText(row, company);
            EXPECT_EQ(w.lvAddress->fontMetrics().elidedText(text, Qt::ElideRight, room), text) << points << " pt";
        }
    }
}

// At its least width the window still offers the group and sort choices and the exit button; the
// printing button shows a printer, not the save picture.
TEST_F(ListWindow, TheNarrowestWindowKeepsTheChoicesAndTheExitInReach) {
    window = std::make_unique<TAddressList>(nullptr, factory);
    TAddressList& w = *window;
    w.show();  // the start goes on once the window is on the screen
    w.resize(w.minimumSize());
    // Lets the pending layout and the rest of the start run, so the positions below are final.
    QApplication::processEvents();
    EXPECT_EQ(w.width(), 520);
    for (QWidget* control : std::initializer_list<QWidget*>{w.cbxGroup, w.cbxSort, w.sbtnEditGroup,
                                                            w.sbtnSortDirection, w.tbtnExit}) {
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        // The controls may sit inside nested panels, so their position is mapped to the window.
        // isVisible alone is not enough: it is also true for a widget that its parent clips away.
        const QRect inWindow(control->mapTo(&w, QPoint(0, 0)), control->size());
        EXPECT_TRUE(w.rect().contains(inWindow)) << control->objectName().toStdString();
        // A control can be inside the window and still be squeezed until its content is
        // unreadable.
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << control->objectName().toStdString();
    }
    const QImage print = w.tbtnPrint->icon().pixmap(32, 32).toImage();
    const QImage save = w.style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(32, 32).toImage();
    EXPECT_NE(print, save);
    w.hide();
}

// The list shows in ＭＳ Ｐゴシック's installed face, named as installed, and unhinted.
TEST_F(ListWindow, TheListsFaceIsAnInstalledOne) {
    // The expected face depends on the fonts installed, so the test is skipped where this one is
    // absent.
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic"))) GTEST_SKIP() << "no IPA P Gothic";
    window = std::make_unique<TAddressList>(nullptr, factory);
    EXPECT_EQ(window->font().family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(window->font().pointSize(), 9);
    // font() only repeats the family asked for; QFontInfo names the face that was really matched.
    EXPECT_EQ(QFontInfo(window->lvAddress->font()).family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(window->lvAddress->font().hintingPreference(), QFont::PreferNoHinting);
}

// Every tool-bar button shows a 32-pixel picture of its own, drawn whatever the desktop's theme.
TEST_F(ListWindow, EveryToolBarButtonShowsAPictureOfItsOwn) {
    window = std::make_unique<TAddressList>(nullptr, factory);
    std::vector<std::pair<std::string, QImage>> pictures;
    for (const QToolButton* button : window->pnlTool->findChildren<QToolButton*>()) {
        const std::string name = button->objectName().toStdString();
        // rfind with position 0 can match only at the start, so this is a prefix test; other
        // buttons on the panel are passed over.
        if (name.rfind("tbtn", 0) != 0) continue;
        // One common format makes the alpha readable and lets two pictures be compared pixel by
        // pixel.
        const QImage picture = button->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        // QIcon may hand back a smaller pixmap than asked for, and the loops below read the full
        // 32 by 32.
        ASSERT_EQ(picture.size(), QSize(32, 32)) << name;
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) opaque += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(opaque, 150) << name;  // a picture, not a blank or a dot
        // 32 * 32 = 1024 opaque pixels would be a filled square without any outline.
        EXPECT_LT(opaque, 32 * 32) << name;
        // Comparing with the pictures seen so far covers each pair once.
        for (const auto& [other, seen] : pictures) EXPECT_NE(picture, seen) << name << " looks like " << other;
        pictures.emplace_back(name, picture);
    }
    // Without a fixed count the test would pass if the loop found no button at all.
    EXPECT_EQ(pictures.size(), 8u);
}

TEST_F(ListWindow, DuplicateItemsAreReadWithTheirRangeRules) {
    struct Case {
        int item1, item2, want1, want2;
    };
    // A first item out of range, or 0, also drops the second: 7,1 becomes 0,0. A bad second item
    // falls alone, so 2,5 becomes 2,0 and 4,-1 becomes 4,0.
    const Case cases[] = {{0, 3, 0, 0}, {7, 1, 0, 0}, {2, 5, 2, 0}, {4, -1, 4, 0}, {1, 4, 1, 4}};
    for (const Case& c : cases) {
        IniFile ini(SettingsFilePath());
        ini.WriteInteger("DUPLI SEARCH", "Item1", c.item1);
        ini.WriteInteger("DUPLI SEARCH", "Item2", c.item2);
        // The window takes these values up while it is constructed, so the file has to be written
        // before, and each case needs a window of its own.
        ini.UpdateFile();
        TAddressList w(nullptr, factory);
        EXPECT_EQ(w.DupliItems[0], c.want1) << c.item1 << "," << c.item2;
        EXPECT_EQ(w.DupliItems[1], c.want2) << c.item1 << "," << c.item2;
    }
}

TEST_F(ListWindow, StatusPanelsShowModeAndNarrowDownState) {
    struct Case {
        bool disabled, items, duplicates;
        const char* text;  // "" blank
        QColor fill;
    };
    // With no narrowing there is no look at all. The disabled flag changes the wording and darkens
    // the fill, but the item and duplicate states stay distinguishable.
    const Case cases[] = {
        {false, false, false, "", QColor()},
        {false, true, false, "絞り込み中", QColor(175, 255, 175)},
        {false, false, true, "重複表示中", QColor(175, 255, 255)},
        {true, false, true, "重複表示無効", QColor(143, 191, 191)},
        {true, true, false, "絞り込み無効", QColor(143, 191, 143)},
    };
    for (const Case& c : cases) {
        const auto look = NarrowDownPanel(c.disabled, c.items, c.duplicates);
        EXPECT_EQ(look ? look->text : QString(), Q(c.text));
        if (look) { EXPECT_EQ(look->fill, c.fill) << c.text; }
    }
    TAddressList& w = Open();
    EXPECT_EQ(w.stbarInfo->PanelText(1), QString());
    // No refresh follows the change: the panel works out its text when asked, so a new mode shows
    // at once.
    G().gAdminMode = true;
    EXPECT_EQ(w.stbarInfo->PanelText(1), Q("管理者モード"));
    EXPECT_EQ(w.stbarInfo->Look(1)->fill, QColor(255, 191, 191));
    // A first item other than 0 is enough to count as showing duplicates; the second may stay 0.
    w.DupliItems = {1, 0};
    EXPECT_EQ(w.stbarInfo->PanelText(2), Q("重複表示中"));
}

// ----- Modeless windows --------------------------------------------------------------------------

class ModelessWindows : public ::testing::Test {
protected:
    // Registers a fake under the kind and also returns it, so a test can change its answers later.
    // refuse makes it decline to close; cardMode matters to ClosePrintEditors.
    FakeWindow* Add(FormKind kind, bool refuse = false, bool cardMode = false) {
        auto* w = new FakeWindow(log, FormName(kind));
        w->refuse = refuse;
        w->cardMode = cardMode;
        windows.Set(kind, w);
        return w;
    }
    void AddAll() {
        // Windows are added from the last kind to the first, so a closing order that merely
        // followed insertion would fail. The test before the decrement lets the unsigned counter
        // reach 0 without wrapping.
        for (std::size_t k = kModelessKindCount; k-- > 0;) Add(static_cast<FormKind>(k));
    }
    // A fake that still refuses would stop CloseAllForms and leave the windows after it open, so
    // the refusals are lifted first. Empty slots give a null cast and are skipped.
    ~ModelessWindows() override {
        for (std::size_t k = 0; k < kModelessKindCount; ++k) {
            if (auto* w = dynamic_cast<FakeWindow*>(windows.Get(static_cast<FormKind>(k)))) w->refuse = false;
        }
        windows.CloseAllForms();
        // Closed windows are deleted later through the event queue, and no event loop runs here,
        // so the deletions are carried out by hand while the log still exists.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Declared before the registry, so it is destroyed after it and the fakes can write to it to
    // the end.
    Strings log;
    TModelessWindows windows;
};

TEST_F(ModelessWindows, CloseAllFormsClosesInOrderAndStopsAtARefusal) {
    AddAll();
    ASSERT_TRUE(windows.CloseAllForms());
    EXPECT_EQ(log, (Strings{"NameAdrsSearch closed", "CategorySearch closed", "DataInquiry closed", "AddressCopy closed",
                            "FileExport closed", "MarkExport closed", "ListPrint closed", "LayoutForm closed",
                            "LabelForm closed", "DesignForm closed"}));
    for (std::size_t k = 0; k < kModelessKindCount; ++k) EXPECT_EQ(windows.Get(static_cast<FormKind>(k)), nullptr);

    log.clear();
    AddAll();
    // DataInquiry is third in the closing order: the two before it are already gone when it
    // refuses, and the rest are not asked.
    dynamic_cast<FakeWindow*>(windows.Get(FormKind::DataInquiry))->refuse = true;
    EXPECT_FALSE(windows.CloseAllForms());
    EXPECT_EQ(log, (Strings{"NameAdrsSearch closed", "CategorySearch closed", "DataInquiry close refused"}));
    EXPECT_NE(windows.Get(FormKind::DataInquiry), nullptr);
    EXPECT_NE(windows.Get(FormKind::DesignForm), nullptr);  // never asked
}

TEST_F(ModelessWindows, ClosePrintEditorsKeepsTheAskedKind) {
    struct Case {
        int keep;
        bool cardMode;
        Strings closed;
    };
    // The LabelForm window serves both labels and cards, so its kind alone does not decide.
    // kKeepLabel spares it only outside card mode and kKeepCard only in it; otherwise it closes
    // like the others.
    const Case cases[] = {
        {TModelessWindows::kKeepNone, false, {"LayoutForm closed", "LabelForm closed", "DesignForm closed"}},
        {TModelessWindows::kKeepLayout, false, {"LabelForm closed", "DesignForm closed"}},
        {TModelessWindows::kKeepLabel, false, {"LayoutForm closed", "DesignForm closed"}},
        {TModelessWindows::kKeepLabel, true, {"LayoutForm closed", "LabelForm closed", "DesignForm closed"}},
        {TModelessWindows::kKeepCard, true, {"LayoutForm closed", "DesignForm closed"}},
        {TModelessWindows::kKeepCard, false, {"LayoutForm closed", "LabelForm closed", "DesignForm closed"}},
        {TModelessWindows::kKeepDesign, false, {"LayoutForm closed", "LabelForm closed"}},
    };
    for (const Case& c : cases) {
        log.clear();
        // Removes the window the case before was allowed to keep; the second clear drops that
        // closing from the log.
        windows.CloseAllForms();
        log.clear();
        Add(FormKind::LayoutForm);
        Add(FormKind::LabelForm, false, c.cardMode);
        Add(FormKind::DesignForm);
        EXPECT_TRUE(windows.ClosePrintEditors(c.keep));
        EXPECT_EQ(log, c.closed) << "keep " << c.keep << (c.cardMode ? " card" : " label");
    }
    log.clear();
    windows.CloseAllForms();
    // The label window comes before the design window, so its refusal must leave the latter open.
    Add(FormKind::LabelForm, true);
    Add(FormKind::DesignForm);
    EXPECT_FALSE(windows.ClosePrintEditors(TModelessWindows::kKeepNone));
    EXPECT_NE(windows.Get(FormKind::DesignForm), nullptr);
}

TEST_F(ModelessWindows, AWindowTheUserClosedIsNoLongerOpen) {
    FakeWindow* editor = Add(FormKind::DataInquiry);
    editor->show();
    ASSERT_EQ(windows.DataInquiry(), editor);
    editor->close();  // freed later, but gone from the registry at once
    EXPECT_EQ(windows.Get(FormKind::DataInquiry), nullptr);
    // Carrying out the delayed deletion must not disturb the slot, which was emptied at the close.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows.Get(FormKind::DataInquiry), nullptr);
}

// Exit is triggered twice on the same window: a refusal by the editor has to cancel the exit
// without harm, so that the second attempt still works.
TEST_F(ListWindow, TheWindowClosesOnlyWhenEveryModelessWindowDid) {
    TAddressList& w = Open();
    w.show();
    Strings log;
    auto* editor = new FakeWindow(log, "DataInquiry");
    editor->refuse = true;
    w.Windows().Set(FormKind::DataInquiry, editor);
    w.Action("actExit")->trigger();
    EXPECT_TRUE(w.isVisible());
    editor->refuse = false;
    w.Action("actExit")->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(log, (Strings{"DataInquiry close refused", "DataInquiry closed"}));
}

// ----- The start continued -----------------------------------------------------------------------

TEST_F(ListWindow, FirstStartShowsNewsThenTheMessageThenTheBookChoice) {
    G().gFirstStart = true;
    G().gAdrsNameReset = true;
    Strings log;
    // The factory is set before the window is built, so the start gets this dialog for whatever
    // kind it asks for.
    factory.make = [&log](FormKind, QWidget*) { return new FakeInfoDialog(log, true, false); };
    window = std::make_unique<TAddressList>(nullptr, factory);
    // Replaces the modal loop, which would wait for a user. Logging the object name puts the book
    // choice in the same sequence as the dialog's own calls, and Rejected plays the cancel.
    window->SetModalRunner([&log](QDialog& d) {
        log.push_back(d.objectName().toStdString());
        return int(QDialog::Rejected);
    });
    window->show();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    // Runs the rest of the start directly instead of waiting for the event loop to reach it.
    window->ContinueStartup();
    // On a first start the news comes before the connection; the message box is checked
    // separately, as it does not write to this log.
    EXPECT_EQ(log, (Strings{"ShowNews first", "ShowModal", "Connect silent", "ApplyUpdate", "AddressSelect"}));
    EXPECT_TRUE(boxes.TextIs(0, "使用するアドレス帳を指定するために  \r\nアドレス帳の作成画面に入ります  "));
    EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
    // The book choice was cancelled: the program ends.
    EXPECT_FALSE(window->isVisible());
    const IniFile ini(SettingsFilePath());
    EXPECT_FALSE(ini.ReadBool("BASE", "Info", true));  // as the news dialog left it
    EXPECT_TRUE(ini.ReadBool("UPDATE", "UpdateCheck", false));
}

// The connection to the update service loads the network and TLS back ends: the user sees the
// window before it starts.
TEST_F(ListWindow, TheStartConnectsOnlyAfterTheWindowWasPainted) {
    Strings log;
    factory.make = [&log](FormKind, QWidget*) { return new FakeInfoDialog(log, false, false); };
    window = std::make_unique<TAddressList>(nullptr, factory);
    struct PaintLog : QObject {
        Strings& log;
        explicit PaintLog(Strings& l) : log(l) {}
        bool eventFilter(QObject*, QEvent* event) override {
            // The paint is noted only while the log is empty, so a connection made first keeps
            // "painted" out and the comparison fails. Returning false lets the event go on to the
            // window.
            if (event->type() == QEvent::Paint && log.empty()) log.push_back("painted");
            return false;
        }
    } paints(log);
    // Installed before show, or the first paint could pass unseen.
    window->installEventFilter(&paints);
    window->show();
    // Limits the wait to five seconds, so a start that never connects fails the test instead of
    // hanging it.
    const QDeadlineTimer deadline(5000);
    while (std::find(log.begin(), log.end(), "Connect silent") == log.end() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(log, (Strings{"painted", "Connect silent"}));
    EXPECT_EQ(window->GetRecordCount(), 6);  // and the start went on to the book
}

TEST_F(ListWindow, StartedUpdaterEndsTheRunBeforeAnyBookOpens) {
    Strings log;
    // The last flag makes the fake report that the updater was started, which is what ends the run
    // here.
    factory.make = [&log](FormKind, QWidget*) { return new FakeInfoDialog(log, true, true); };
    window = std::make_unique<TAddressList>(nullptr, factory);
    window->show();
    window->ContinueStartup();
    // Without the first-start flag the order turns round: the connection is made first and the
    // news follows.
    EXPECT_EQ(log, (Strings{"Connect silent", "ShowNews later", "ShowModal", "ApplyUpdate"}));
    EXPECT_FALSE(window->isVisible());
    // No rows means that the book was never loaded.
    EXPECT_EQ(window->GetRecordCount(), 0);
}

TEST_F(ListWindow, DataFolderResetAsksForTheBookAndOpensTheChosenOne) {
    G().gDataPathReset = true;
    window = std::make_unique<TAddressList>(nullptr, factory);
    // Plays the user in the book dialog: the name is set on the dialog itself, and Accepted makes
    // the start take it from there.
    window->SetModalRunner([](QDialog& d) {
        // The user picks the second book.
        auto* select = dynamic_cast<TAddressSelect*>(&d);
        EXPECT_NE(select, nullptr);
        // EXPECT_NE does not leave the lambda, so the pointer is tested again before use.
        if (select) select->SetAdrsName(Sjis("個人"));
        return int(QDialog::Accepted);
    });
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    window->ContinueStartup();
    EXPECT_TRUE(boxes.TextIs(0, "データ保存フォルダーが切り替わりました  \r\n新しく開くアドレス帳を指定してください  "));
    // The second book has index 1 and a single entry, so both checks tell it from the six-row
    // first one.
    EXPECT_EQ(G().gAdrsIndex, 1);
    EXPECT_EQ(window->GetRecordCount(), 1);
    // The choice is also written to the settings file, where the next start will find it.
    EXPECT_EQ(IniFile(SettingsFilePath()).ReadString("BASE", "AdrsName", ""), Sjis("個人"));
}

}  // namespace
