// A message-side postcard page (100 x 148 mm, in 1/96 inch): a free text in a round double frame,
// centred both ways and wrapped, and a sample sender's block in compact and detailed form,
// horizontal and vertical. Shared by the print test and the print benchmark.
#pragma once

#include <array>
#include <vector>

#include "app/shared/AppSubFont.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"
#include "printmodel/SenderRect.h"
#include "printmodel/WordRect.h"

namespace qv::sample {

inline AppFont MessageFont(const char16_t* face) {
    AppFont f;
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(face), 12, 0);
    return f;
}

// The sample sender in both sets of a block.
inline void FillSender(TSenderRect& block) {
    block.SenderTitle = cp932::FromWide(u"本社");
    block.CompactPos().SetPosText(u"1000013");
    block.CompactAddress().SetLine(0, u"東京都千代田区霞が関３－２－１");
    block.CompactAddress().SetLine(1, u"霞が関コモンゲート西館２０階");
    block.CompactName().SetPrivCorp(kNamePrivate);
    block.CompactName().SetName(u"山田 太郎");
    const char16_t* captions[4] = {u"TEL", u"FAX", u"携帯", u"E-mail"};
    const char16_t* texts[4] = {u"03-1234-5678", u"03-1234-5679", u"090-1234-5678", u"yamada@example.jp"};
    for (int i = 0; i < 2; ++i) {
        block.GetAddition(i)->ItemCode = std::uint8_t(3 + i);
        block.GetAddition(i)->SetCaption(captions[i]);
        block.GetAddition(i)->SetText(texts[i]);
    }
    block.DetailPos().SetPosText(u"1000013");
    block.GetAddress(0)->SetLine(0, u"東京都千代田区霞が関");
    block.GetAddress(1)->SetLine(0, u"３－２－１");
    block.GetAddress(2)->SetLine(0, u"霞が関コモンゲート西館２０階");
    block.DetailCompany().SetText(u"株式会社クヴァルン商事");
    block.GetDptmnt(0)->SetText(u"営業本部");
    block.GetDptmnt(1)->SetText(u"第二営業部");
    block.DetailPost().SetText(u"部長");
    block.DetailName().SetPrivCorp(kNamePrivate);
    block.DetailName().SetName(u"山田 太郎");
    for (int i = 0; i < 4; ++i) {
        block.GetContact(i)->SetCaption(captions[i]);
        block.GetContact(i)->SetText(texts[i]);
    }
    for (int e = 0; e < kSenderItemCount; ++e)
        if (auto* n = dynamic_cast<TNameRect*>(&block.Item(e))) n->ShowHonor = 0;
}

struct MessagePage {
    TWordRect text;
    std::array<TSenderRect, 4> senders;  // compact and detailed, horizontal; the same vertical

    MessagePage() {
        text.SetFont(MessageFont(u"ＭＳ 明朝"));
        text.SetHorizontal(1);
        text.SetLayoutRect({24, 24, 354, 170});
        text.SetLineCount(2);
        text.SetLine(0, u"謹んで新春のお慶びを申し上げます。旧年中は格別のご高配を賜り、厚く御礼申し上げます。");
        text.SetLine(1, u"本年もよろしくお願い申し上げます。");
        text.SetAlign(4);
        text.SetWrap(1);
        text.SetLineSpace(3);
        TRectFrame& frame = text.Frame();
        frame.SetFrame(1);
        frame.SetLineCount(1);
        frame.SetCorner(1);
        frame.SetLineWidth(1);
        frame.SetFrameColor(Rgb(0, 64, 160));
        const TRect places[4] = {{20, 190, 184, 340}, {194, 190, 358, 340}, {20, 350, 184, 540}, {194, 350, 358, 540}};
        for (int i = 0; i < 4; ++i) {
            TSenderRect& s = senders[std::size_t(i)];
            s.SetFont(MessageFont(u"ＭＳ ゴシック"));
            s.SetHorizontal(i < 2 ? 1 : 0);
            s.ResetItemRect(-1);
            s.SetCompact(i % 2 == 0 ? 1 : 0);
            s.RecalcFontHeights();
            s.Frame().SetFrame(1);
            s.SetLayoutRect(places[i]);
            FillSender(s);
        }
    }

    std::vector<TDrawRect*> Objects() {
        std::vector<TDrawRect*> out{&text};
        for (TSenderRect& s : senders) out.push_back(&s);
        return out;
    }

    // Prepares every object for the current printer and draws it at its printer rectangle.
    void Print(TCanvas& canvas) {
        for (TDrawRect* r : Objects()) {
            r->Prepare(false);
            r->CalcPrinterRect({0, 0}, true);
            r->DrawPrinter(canvas, 0, 0);
        }
    }
};

}  // namespace qv::sample
