/*
 * Keeps the state behind the list printing window and works out the numbers and questions the
 * window shows. FitPage measures the layout for the records per page, and Count then divides the
 * chosen records by that number to get the sheets, so a change of layout needs FitPage before
 * Count. The ruled lines are worked on in lines_, apart from layout_, and WithKeptParts puts them
 * together with the values read from the controls. PlanPrint and Print read layout_ and the
 * editor's columns as they stand, so the controls have to be collected into layout_ before either
 * runs.
 */
#include "printdialogs/ListPrtModel.h"

#include <algorithm>

#include "platform/draw/DrawFont.h"

namespace qv {

std::vector<FontListEntry> ListPrintFaces(const std::vector<FontListEntry>& installed, const std::string& stored,
                                          int storedCharset, int& row) {
    std::vector<FontListEntry> faces;
    std::optional<int> found;
    for (const FontListEntry& f : installed) {
        // A stored face of another charset is dropped here too, so it counts as missing below and
        // comes back at the top with its stored charset.
        if (f.charset != kAnsiCharset && f.charset != kShiftJisCharset) continue;
        faces.push_back(f);
        if (f.name == stored) found = int(faces.size()) - 1;
    }
    if (!found) faces.insert(faces.begin(), {stored, storedCharset});
    row = found.value_or(0);
    return faces;
}

TListPrintModel::TListPrintModel(std::unique_ptr<IListPrintRows> rows, std::vector<int> listItems,
                                 const TListPrintSettings& settings, TDateTime today)
    : rows_(std::move(rows)), listItems_(std::move(listItems)), formats_(BuildItemFormats()), layout_(settings.Layout) {
    layout_.PrintDate = today;
    lines_.Lines = layout_.Lines;
    lines_.Types = layout_.LineTypes;
    // Asks rows_ and not the parameter rows, which is null once it has been moved from.
    range_ = FitDataRange(settings.BeginPos, settings.EndPos, rows_->RecordCount());
}

void TListPrintModel::LoadTemplates(const std::filesystem::path& exeDir, const std::filesystem::path& dataDir,
                                    const TListPrintColumns& lastLayout) {
    templates_.Load(exeDir, dataDir, listItems_, lastLayout, formats_);
}

bool TListPrintModel::ChooseTemplate(bool custom, int index) {
    const TListTemplateList& list = TemplateList(custom);
    if (index < 0 || index >= int(list.size())) return false;
    editor_.Columns = list[std::size_t(index)].Columns;
    return true;
}

int TListPrintModel::UpdateListLayout(std::vector<int> listItems) {
    listItems_ = std::move(listItems);
    return templates_.UpdateListLayout(listItems_, formats_);
}

TColumnButtons TListPrintModel::ColumnButtons(int row) const {
    const bool any = editor_.Count() > 0;
    TColumnButtons b;
    b.Up = editor_.CanMoveUp(row);
    b.Down = editor_.CanMoveDown(row);
    b.Remove = b.Clear = b.Save = any;
    b.SaveTemplate = any && templates_.CanSaveMore();
    // The counts start at 0, so printing stays off until FitPage and Count have both given a
    // number above 0.
    b.Print = any && recordCount_ > 0 && recordsPerPage_ > 0;
    return b;
}

TLayoutInfo TListPrintModel::WithKeptParts(TLayoutInfo fromControls) const {
    fromControls.Lines = lines_.Lines;
    fromControls.LineTypes = lines_.Types;
    fromControls.HeaderColor = layout_.HeaderColor;
    fromControls.HeaderColorExists = layout_.HeaderColorExists;
    fromControls.Colors = layout_.Colors;
    fromControls.DataSelect = layout_.DataSelect;
    return fromControls;
}

TColor TListPrintModel::ColorToStart(bool header, int row) const {
    if (header) return layout_.HeaderColorExists ? layout_.HeaderColor : kWhite;
    return row >= 0 && row < int(layout_.Colors.size()) ? layout_.Colors[std::size_t(row)] : kWhite;
}

int TListPrintModel::AddColor(TColor colour, int row) {
    const int size = int(layout_.Colors.size());
    // With three colours, row 0 gives position 1, while row 2 and row -1 both give position 3, the
    // end.
    const int at = row < 0 || row >= size - 1 ? size : row + 1;
    layout_.Colors.insert(layout_.Colors.begin() + at, colour);
    return at;
}

std::optional<int> TListPrintModel::DeleteColor(int row) {
    if (row < 0 || row >= int(layout_.Colors.size())) return std::nullopt;
    layout_.Colors.erase(layout_.Colors.begin() + row);
    // Deleting row 2 of three colours chooses row 1; deleting the sole colour gives -1, meaning no
    // row, which is still a value and not nullopt.
    return std::min(row, int(layout_.Colors.size()) - 1);
}

bool TListPrintModel::ClearHeaderColor() {
    if (!layout_.HeaderColorExists) return false;
    layout_.HeaderColorExists = false;
    return true;
}

TPageCounts TListPrintModel::FitPage(const TLayoutInfo& now, const TListPrintDevice& device, ITextMetrics& metrics) {
    const TPageCounts counts = CalcRecordsPerPage(now, device, metrics, recordCount_);
    recordsPerPage_ = counts.RecordsPerPage;
    return counts;
}

void TListPrintModel::Count() {
    recordCount_ = CountListPrintRecords(layout_.DataSelect, range_, *rows_);
    // Rounds up: 45 records at 20 a page give (45 + 19) / 20 = 3 sheets. Without the test an
    // unfitted page would divide by zero.
    sheetCount_ = recordsPerPage_ > 0 ? (recordCount_ + recordsPerPage_ - 1) / recordsPerPage_ : 0;
}

bool TListPrintModel::TypeRange(bool begin, int value) {
    if (begin) SetRangeBegin(range_, value);
    else SetRangeEnd(range_, value);
    return layout_.DataSelect == 1;
}

bool TListPrintModel::RefitRange() {
    const int count = rows_->RecordCount();
    // EndMax is compared as the record count of the last fit, so a list with equally many rows
    // keeps the typed positions.
    if (count == range_.EndMax) return false;
    range_ = FitDataRange(0, 0, count);
    return true;
}

TPrintPlan TListPrintModel::PlanPrint(const TListPrintDevice& device, ITextMetrics& metrics) const {
    TPrintPlan plan;
    plan.Fit = ColumnsThatFit(layout_, editor_.Columns, device, metrics);
    plan.Cut = plan.Fit < int(editor_.Columns.size());
    // Fit is also the index of the first column that does not fit: with 3 of 5 fitting, the
    // question names column 3. Cut keeps that index inside the list.
    plan.Question = plan.Cut ? ColumnsCutQuestion(GetHeading(editor_.Columns[std::size_t(plan.Fit)].Item, formats_))
                             : PrintQuestion();
    return plan;
}

int TListPrintModel::Print(IListPrintJob& job) const {
    return PrintList(job, layout_, editor_.Columns, formats_, *rows_, range_.BeginPos, range_.EndPos);
}

}  // namespace qv
