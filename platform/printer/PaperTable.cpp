/*
 * Maps printer paper codes to Qt's page size ids and back through one fixed table, and turns its
 * rows into the CP932 entries that printers list. Both lookups scan the same table, so a paper
 * added there is found by code and by id alike. A size in 0.1 mm goes straight to Qt without the
 * table.
 */
#include "platform/printer/PaperTable.h"

#include <QSizeF>

#include "platform/printer/DevMode.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

const std::vector<PaperCode>& PaperCodes() {
    static const std::vector<PaperCode> codes = {
        {1, QPageSize::Letter, "レター", 2159, 2794},
        {5, QPageSize::Legal, "リーガル", 2159, 3556},
        {7, QPageSize::Executive, "エグゼクティブ", 1842, 2667},
        {8, QPageSize::A3, "A3", 2970, 4200},
        {9, QPageSize::A4, "A4", 2100, 2970},
        {11, QPageSize::A5, "A5", 1480, 2100},
        {12, QPageSize::JisB4, "B4 (JIS)", 2570, 3640},
        {13, QPageSize::JisB5, "B5 (JIS)", 1820, 2570},
        {20, QPageSize::Envelope10, "封筒 #10", 1048, 2413},
        {27, QPageSize::EnvelopeDL, "封筒 DL", 1100, 2200},
        {28, QPageSize::EnvelopeC5, "封筒 C5", 1620, 2290},
        {43, QPageSize::Postcard, "はがき", 1000, 1480},
        {69, QPageSize::DoublePostcard, "往復はがき", 2000, 1480},
        {70, QPageSize::A6, "A6", 1050, 1480},
        {71, QPageSize::EnvelopeKaku2, "角形2号 封筒", 2400, 3320},
        {73, QPageSize::EnvelopeChou3, "長形3号 封筒", 1200, 2350},
        {74, QPageSize::EnvelopeChou4, "長形4号 封筒", 900, 2050},
        {88, QPageSize::JisB6, "B6 (JIS)", 1280, 1820},
        {91, QPageSize::EnvelopeYou4, "洋形4号 封筒", 1050, 2350},
    };
    return codes;
}

// Returns a pointer into the static table, valid for the rest of the run, or null for an unknown
// code; 256 gives null too, so a user size has to be handled before asking.
const PaperCode* FindPaperCode(std::int16_t code) {
    for (const PaperCode& c : PaperCodes())
        if (c.code == code) return &c;
    return nullptr;
}

const PaperCode* FindPaperCode(QPageSize::PageSizeId id) {
    for (const PaperCode& c : PaperCodes())
        if (c.id == id) return &c;
    return nullptr;
}

PaperSize PaperOf(const PaperCode& code) { return {code.code, text::Sjis(code.name), code.width, code.length}; }

// Width and length stay 0 because the real size is in the settings record, not in the list.
PaperSize UserSizePaper() { return {devmode::DMPAPER_USER, text::Sjis("ユーザー定義サイズ"), 0, 0}; }

QPageSize PageSizeOf(int width, int length) {
    // Qt knows the size by its own id only when asked in its own unit; a fuzzy match would give
    // a neighbouring paper, so ask exactly.
    const QSizeF mm(width / 10.0, length / 10.0);
    const QPageSize::PageSizeId id = QPageSize::id(mm, QPageSize::Millimeter, QPageSize::ExactMatch);
    // Custom means Qt has no such paper; 2100 x 2970 becomes 210 x 297 mm and gives its A4.
    if (id != QPageSize::Custom) return QPageSize(id);
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

}  // namespace qv
