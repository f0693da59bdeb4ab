// The vertical forms of a face: its GSUB table, read as the drawing layer reads it from a font of the
// machine before it draws vertical text. Font files are not the program's own, so the table is
// outside input.
#include <set>
#include <string>

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>

#include "fuzz/FuzzTarget.h"
#include "platform/draw/VertGlyphs.h"
#include "tests/support/GsubTables.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)qv::ReadVertSubstitutions(qv::fuzz::Bytes(data, size));
    return 0;
}

namespace {

// A table the machine's fonts may lack: 'vert' through an extension lookup (type 7) to a single
// substitution of format 2 over a coverage of ranges (glyphs 30, 31 -> 300, 310).
std::string ExtensionTable() {
    std::string t;
    const auto u16 = [&](unsigned v) {
        t.push_back(char(v >> 8));
        t.push_back(char(v & 0xFF));
    };
    u16(1), u16(0), u16(10), u16(12), u16(26);                 // version, script, feature, lookup lists
    u16(0);                                                    // no scripts
    u16(1), t += "vert", u16(8);                               // one feature
    u16(0), u16(1), u16(0);                                    // its lookup 0
    u16(1), u16(4);                                            // one lookup
    u16(7), u16(0), u16(1), u16(8);                            // an extension
    u16(1), u16(1), u16(0), u16(8);                            // to a single substitution
    u16(2), u16(10), u16(2), u16(300), u16(310);               // format 2
    u16(2), u16(1), u16(30), u16(31), u16(0);                  // coverage: 30..31
    return t;
}

}  // namespace

// The GSUB table of every face on the machine, each distinct table once, read as the drawing layer
// reads it (QRawFont), the extension table, and tables that cost many visits in few bytes: one
// lookup of many empty subtables listed many times, and one feature named by many records (each
// smaller than a face's table, so that the inputs grow no longer than before).
void qv::fuzz::WriteSeeds(const fs::path& folder) {
    StartQt();
    WriteSeed(folder, "extension.gsub", ExtensionTable());
    WriteSeed(folder, "shared-lookups.gsub", qv::SharedLookupsGsub(1, 500, 500));
    WriteSeed(folder, "shared-feature.gsub", qv::SharedLookupsGsub(250, 250, 1));
    std::set<QByteArray> tables;
    for (const QString& family : QFontDatabase::families()) {
        const QByteArray gsub = QRawFont::fromFont(QFont(family)).fontTable("GSUB");
        if (gsub.isEmpty() || !tables.insert(gsub).second) continue;
        WriteSeed(folder, "font" + std::to_string(tables.size()) + ".gsub", std::string_view(gsub.constData(), std::size_t(gsub.size())));
    }
}
