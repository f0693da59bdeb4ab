// What the list printing window shows and changes, free of widgets: the columns and templates, the
// layout with its ruled lines and colours, the records chosen and the counts of records, pages and
// sheets. TListPrint (ListPrtForm.h) binds its controls to it; tests drive it without a screen.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shared/AppSubFont.h"
#include "printdialogs/core/ListPrt.h"
#include "printdialogs/ListPrtRender.h"
#include "printdialogs/core/ListPrtSettings.h"

namespace qv {

// Which of the column and print buttons can be pressed.
struct TColumnButtons {
    bool Up = false, Down = false, Remove = false, Clear = false, Save = false, SaveTemplate = false, Print = false;
};

// The question before printing: how many columns the page holds whole and what is asked.
struct TPrintPlan {
    int Fit = 0;
    bool Cut = false;  // a column does not fit: the question warns and defaults to No
    std::string Question;
};

// The faces the font list offers: the installed Japanese and Western faces, with a stored face this
// machine lacks put first, so that it is written back as it was; row: the stored face's row.
std::vector<FontListEntry> ListPrintFaces(const std::vector<FontListEntry>& installed, const std::string& stored,
                                          int storedCharset, int& row);

class TListPrintModel {
public:
    // rows: the address list's rows; listItems: the print items of the columns the list shows;
    // settings: as stored, the range fitted to the rows; today: the print date shown first.
    TListPrintModel(std::unique_ptr<IListPrintRows> rows, std::vector<int> listItems, const TListPrintSettings& settings,
                    TDateTime today);

    IListPrintRows& Rows() const { return *rows_; }
    const std::vector<int>& ListItems() const { return listItems_; }
    const TItemFormats& Formats() const { return formats_; }
    TListTemplates& Templates() { return templates_; }
    const TListTemplates& Templates() const { return templates_; }
    TColumnEditor& Editor() { return editor_; }
    const TListPrintColumns& Columns() const { return editor_.Columns; }
    TLayoutInfo& Layout() { return layout_; }
    const TLayoutInfo& Layout() const { return layout_; }
    TRuledLines& Lines() { return lines_; }
    const TDataRange& Range() const { return range_; }
    int RecordCount() const { return recordCount_; }
    int RecordsPerPage() const { return recordsPerPage_; }
    int SheetCount() const { return sheetCount_; }

    // ---- columns and templates ----
    // Reads the shipped and custom templates with the list layout and, when lastLayout holds
    // columns, the last layout.
    void LoadTemplates(const std::filesystem::path& exeDir, const std::filesystem::path& dataDir,
                       const TListPrintColumns& lastLayout);
    const TListTemplateList& TemplateList(bool custom) const { return custom ? templates_.Custom : templates_.Shipped; }
    // Takes the columns of template index of the chosen list; false (nothing changed) outside it.
    bool ChooseTemplate(bool custom, int index);
    // Only an own custom template can be deleted.
    bool CanDeleteTemplate(bool custom, int index) const { return custom && index >= 0 && !templates_.IsReserved(index); }
    // The list window's columns changed: the list-layout template rebuilt; its position in Custom.
    int UpdateListLayout(std::vector<int> listItems);
    // The buttons with row the chosen column's row.
    TColumnButtons ColumnButtons(int row) const;
    // The item names changed: the formats rebuilt from the current names.
    void RebuildFormats() { formats_ = BuildItemFormats(); }

    // ---- the layout ----
    // The layout of the controls with what the model keeps itself: the ruled lines, the colours and
    // the choice of records.
    TLayoutInfo WithKeptParts(TLayoutInfo fromControls) const;
    // The colour a colour choice starts from: the header colour, or the colour of row.
    TColor ColorToStart(bool header, int row) const;
    bool CanAddColor() const { return int(layout_.Colors.size()) < kListPrintMaxColors; }
    // Puts colour after row (at the end when row is none or the last); the position it went to.
    int AddColor(TColor colour, int row);
    // Deletes the colour of row; the row to choose then, or nullopt when row held none.
    std::optional<int> DeleteColor(int row);
    void SetHeaderColor(TColor colour) {
        layout_.HeaderColor = colour;
        layout_.HeaderColorExists = true;
    }
    // False when there was no header colour.
    bool ClearHeaderColor();

    // ---- records and counts ----
    // Records per page of the layout now on the controls, and the counts after it.
    TPageCounts FitPage(const TLayoutInfo& now, const TListPrintDevice& device, ITextMetrics& metrics);
    // The records of the choice and the sheets of one copy.
    void Count();
    void SetDataSelect(int option) { layout_.DataSelect = option; }
    // A typed range position (kept inside the other end); true when the counts follow (range chosen).
    bool TypeRange(bool begin, int value);
    // The list's rows changed: the range refitted when their count did; true then.
    bool RefitRange();

    // ---- printing ----
    TPrintPlan PlanPrint(const TListPrintDevice& device, ITextMetrics& metrics) const;
    int Print(IListPrintJob& job) const;
    // What the settings file keeps of the window.
    TListPrintSettings Settings() const { return {editor_.Columns, layout_, range_.BeginPos, range_.EndPos}; }

private:
    std::unique_ptr<IListPrintRows> rows_;
    std::vector<int> listItems_;
    TItemFormats formats_;
    TListTemplates templates_;
    TColumnEditor editor_;
    TLayoutInfo layout_;
    TRuledLines lines_;
    TDataRange range_;
    int recordsPerPage_ = 0, recordCount_ = 0, sheetCount_ = 0;
};

}  // namespace qv
