// List printing in tests: rows of made-up entries, a page recorder on the fixed test metrics, and
// what a recording holds (texts, lines and fills) in a form the checks can compare.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"
#include "printdialogs/ListPrtRender.h"
#include "platform/text/SjisLiteral.h"

namespace qv::list_print_testing {

class FakeRows : public IListPrintRows {
public:
    std::vector<TAdrsRecord> entries;
    std::set<int> selected;
    std::set<int> missing;  // rows whose entries are gone from the book
    std::vector<int> reads;

    // n entries whose company name is "社" + the row number.
    static FakeRows Numbered(int n) {
        FakeRows rows;
        for (int i = 0; i < n; ++i) {
            TAdrsRecord r;
            r.RecNo = i + 1;
            r.CorpKanji = text::Sjis("社") + std::to_string(i + 1);
            rows.entries.push_back(std::move(r));
        }
        return rows;
    }
    int RecordCount() const override { return int(entries.size()); }
    int SelCount() const override { return int(selected.size()); }
    bool IsSelected(int i) const override { return selected.count(i) > 0; }
    int SelectedIndex() const override { return selected.empty() ? -1 : *selected.begin(); }
    int LastSelectedIndex() const override { return selected.empty() ? -1 : *selected.rbegin(); }
    bool ReadRow(int i, TAdrsRecord& data) override {
        reads.push_back(i);
        if (missing.count(i) || i < 0 || i >= RecordCount()) return false;
        data = entries[std::size_t(i)];
        return true;
    }
};

struct RecordedText {
    std::string text;  // UTF-8
    int x = 0, y = 0;
    std::optional<QRect> clip;
};
struct RecordedLine {
    QPoint from, to;
    PenStyle style;
};
struct RecordedFill {
    QRect rect;
    TColor color;
};

struct Recording {
    std::vector<RecordedText> texts;
    std::vector<RecordedLine> lines;
    std::vector<RecordedFill> fills;

    explicit Recording(const DisplayList& list) {
        for (const DrawOp& op : list.Ops()) {
            if (const auto* t = std::get_if<TextOp>(&op)) {
                std::u16string s;
                for (const TextCell& c : t->cells) s += c.text;
                QString q = QString::fromStdU16String(s);
                texts.push_back({q.toStdString(), t->cells.empty() ? 0 : t->cells.front().box.left(),
                                 t->cells.empty() ? 0 : t->cells.front().box.top(), t->clip});
            } else if (const auto* l = std::get_if<LineOp>(&op)) {
                for (std::size_t i = 1; i < l->points.size(); ++i) lines.push_back({l->points[i - 1], l->points[i], l->pen.style});
            } else if (const auto* s = std::get_if<ShapeOp>(&op)) {
                if (s->kind == ShapeKind::FillRect) fills.push_back({s->rect, s->brush.color});
            }
        }
    }
    const RecordedText* Find(const std::string& utf8) const {
        for (const RecordedText& t : texts)
            if (t.text == utf8) return &t;
        return nullptr;
    }
    // The rows of the horizontal lines, in drawing order.
    std::vector<int> HorizontalRows() const {
        std::vector<int> rows;
        for (const RecordedLine& l : lines)
            if (l.from.y() == l.to.y()) rows.push_back(l.from.y());
        return rows;
    }
    std::vector<int> VerticalColumns() const {
        std::vector<int> cols;
        for (const RecordedLine& l : lines)
            if (l.from.x() == l.to.x()) cols.push_back(l.from.x());
        return cols;
    }
};

// A 96-dpi page of 800 x 1100 pixels; 12-point text there is 16 pixels high (18 with its descent),
// a half-width character 8 pixels wide.
inline TListPrintDevice TestDevice() { return {96, 96, 800, 1100}; }

inline TLayoutInfo TestLayout() {
    TLayoutInfo l;
    l.FontName = text::Sjis("ＭＳ ゴシック");
    l.FontSize = 12;
    l.DataSelect = 2;
    l.HorzInterval = 1;
    return l;
}

}  // namespace qv::list_print_testing
