// A drawing object of the tests: the base stream followed by a number and a wide text.
#pragma once

#include "printmodel/DrawRect.h"

namespace qv::testing {

class FakeDrawRect : public TDrawRect {
public:
    std::uint8_t kind = dkWord;
    std::int32_t number = 0;
    std::u16string text;

    std::uint8_t GetKind() const override { return kind; }
    void DrawScreen(TCanvas&, int, int) override {}
    void DrawPrinter(TCanvas&, int, int) override {}
    std::string KindName() const override { return "テスト枠"; }

protected:
    void ReadFields(StreamReader& r) override {
        TDrawRect::ReadFields(r);
        number = r.Int32("番号");
        text = r.InvertedWideString("文字列");
    }
    void WriteFields(StreamWriter& w) const override {
        TDrawRect::WriteFields(w);
        w.Int32(number);
        w.InvertedWideString(text);
    }
};

}  // namespace qv::testing
