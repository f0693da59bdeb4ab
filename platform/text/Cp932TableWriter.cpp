// qv-cp932-table FILE: writes the C library's CP932 tables (Cp932Derive.h) as C++ source: the
// codec's tables, in the read-only data of every program, which then never asks the converter.
#include <cstdio>
#include <exception>
#include <fstream>
#include <ios>
#include <ostream>
#include <string>

#include "platform/text/Cp932Derive.h"

namespace {

// The whole table, 0x10000 entries, sixteen to a line; zeros (undefined) as 0 to keep it short.
template <typename Table>
void WriteTable(std::ostream& out, const char* name, const Table& table) {
    out << "inline constexpr std::uint16_t " << name << "[0x10000] = {\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == 0) out << '0';
        else out << "0x" << std::hex << std::uppercase << static_cast<unsigned>(table[i]) << std::dec;
        out << (i % 16 == 15 ? ",\n" : ",");
    }
    out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    try {
        const qv::cp932::DerivedTables tables = qv::cp932::DeriveTablesFromConverter();
        for (const char32_t cp : tables.decode) {
            if (cp >= 0x10000) {
                std::fprintf(stderr, "%s: a CP932 code decodes beyond the Basic Multilingual Plane\n", argv[0]);
                return 1;
            }
        }
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << "// The C library's CP932 tables, written by qv-cp932-table at build time: do not edit.\n"
               "// kCp932Decode[code]: the code point of a byte or of lead<<8|trail, 0 when undefined (but\n"
               "// for code 0); kCp932Encode[code point]: its code, 0 when CP932 has none (but for U+0000).\n"
               "#pragma once\n\n#include <cstdint>\n\nnamespace qv::cp932 {\n\n";
        WriteTable(out, "kCp932Decode", tables.decode);
        out << '\n';
        WriteTable(out, "kCp932Encode", tables.encode);
        out << "\n}  // namespace qv::cp932\n";
        out.close();
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}
