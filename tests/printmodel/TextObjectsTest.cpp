#include <gtest/gtest.h>

#include "AddressRect.h"
#include "AppSubFont.h"
#include "Canvas.h"
#include "PosRect.h"
#include "PrinterMetrics.h"

namespace {

using namespace qv;

struct TextFixture : ::testing::Test {
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedLayoutGlobals globals{PrintFileVersion, 1480};
};

std::vector<TextOp> Texts(const TMetaRect& r) {
    std::vector<TextOp> out;
    for (const DrawOp& op : r.Metafile().List().Ops())
        if (const auto* t = std::get_if<TextOp>(&op)) out.push_back(*t);
    return out;
}

TEST_F(TextFixture, Probe) {
    DisplayList list(QSize(100, 100));
    TCanvas c(list, metrics);
    AppFont f;
    f.font.setFamily(QString::fromUtf8("ＭＳ 明朝"));
    f.height = -28;
    MakeVerticalFont(f);
    c.SetFont(f);
    std::printf("vert w=%d h=%d w12=%d\n", c.TextWidth(u"一"), c.TextHeight(u"一"), c.TextWidth(u"12"));
    c.TextOut(50, 10, u"一二");
    for (auto& cell : list.Cells()) std::printf("box %d %d %d %d\n", cell.box.left(), cell.box.top(), cell.box.right(), cell.box.bottom());
    MakeHorizontalFont(f);
    c.SetFont(f);
    std::printf("hor w=%d h=%d\n", c.TextWidth(u"一"), c.TextHeight(u"一"));
}

}  // namespace
