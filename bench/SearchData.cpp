/*
 * Prepares benchmark data on disk once and reuses it on later runs: a generated directory with its
 * dictionaries and, on request, the same entries as a SQLite table. EnsureProfileData writes what
 * is absent and leaves the table to WriteDatabase, which generates the entries in memory and
 * stores each name as NormaliseName returns it. AffixedNameSql builds an expression over that
 * table's form and nname columns, so it must change together with what WriteDatabase inserts.
 */
#include "bench/SearchData.h"

#include "tools/dirgen/Generator.h"
#include "tools/dirgen/SampleDirectory.h"

#include "searchlib/CorpAffix.h"
#include "platform/text/Cp932.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/WidthTable.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace qv::bench {
namespace {

namespace fs = std::filesystem;

// Small kana and their full-size forms, and ヶ ヵ.
const std::map<std::uint16_t, std::uint16_t>& KanaFolding() {
    static const std::map<std::uint16_t, std::uint16_t> folding = [] {
        std::map<std::uint16_t, std::uint16_t> out;
        const std::string small = text::Sjis("ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヶヵ");
        const std::string large = text::Sjis("あいうえおつやゆよわアイウエオツヤユヨワケカ");
        // The two strings pair up by position, two bytes a character, so a kana added to one needs
        // its partner at the same place in the other.
        for (std::size_t i = 0; i + 1 < small.size(); i += 2)
            out[static_cast<std::uint16_t>(static_cast<unsigned char>(small[i]) << 8 | static_cast<unsigned char>(small[i + 1]))] =
                static_cast<std::uint16_t>(static_cast<unsigned char>(large[i]) << 8 | static_cast<unsigned char>(large[i + 1]));
        return out;
    }();
    return folding;
}

class Database {
public:
    explicit Database(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) Fail("open " + file.string());
    }
    ~Database() { sqlite3_close(db_); }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    sqlite3* Handle() const { return db_; }
    // Reads the connection's latest error, so it must run before another SQLite call on the handle
    // replaces the message.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("SQLite: " + what + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

// The same entries as the directory data, from the same seed, in one table.
void WriteDatabase(const dirgen::Profile& profile, const fs::path& file) {
    const auto start = std::chrono::steady_clock::now();
    std::cerr << "search_bench: loading the " << profile.name << " entries into SQLite...\n";
    const dirgen::GeneratedDirectory generated = dirgen::Generate(profile);
    const std::unordered_set<std::string> masked(generated.maskedNumbers.begin(), generated.maskedNumbers.end());

    // The table grows under a temporary name and is renamed when complete, because
    // EnsureProfileData takes the mere existence of the final file to mean it is finished.
    const fs::path partial = file.string() + ".partial-" + std::to_string(::getpid());
    fs::remove(partial);
    {
        // The inner scope closes the connection before the rename.
        Database db(partial);
        db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
        db.Exec("CREATE TABLE e(number INTEGER, area TEXT, kind INTEGER, form INTEGER, month INTEGER, nname BLOB)");
        db.Exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        if (sqlite3_prepare_v2(db.Handle(), "INSERT INTO e VALUES(?,?,?,?,?,?)", -1, &insert, nullptr) != SQLITE_OK)
            db.Fail("prepare");
        // In area order, as a directory keeps its entries, so a query on an area reads its rows
        // together.
        std::vector<std::size_t> order(generated.entries.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sorts positions, not the entries themselves; being stable, it keeps the entries of one
        // area in generated order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return generated.entries[a].areaCode < generated.entries[b].areaCode;
        });
        for (const std::size_t i : order) {
            const auto& e = generated.entries[i];
            if (masked.contains(e.tel)) continue;
            const std::string nname = NormaliseName(e.name);
            // "0312345678" is stored as 312345678; a number with no digit after its first
            // character would throw.
            sqlite3_bind_int64(insert, 1, std::stoll(e.tel.substr(1)));
            sqlite3_bind_text(insert, 2, e.areaCode.data(), static_cast<int>(e.areaCode.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, e.telKind);
            sqlite3_bind_int(insert, 4, e.corpForm);
            sqlite3_bind_int(insert, 5, std::stoi(e.pubMonth));
            // nname ends with this turn of the loop, so SQLite must take its own copy.
            sqlite3_bind_blob(insert, 6, nname.data(), static_cast<int>(nname.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE) db.Fail("insert");
            // A stepped statement has to be reset before its parameters can be bound again for the
            // next row.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        db.Exec("COMMIT");
        // Building the indexes after the load is cheaper than updating them at each insert.
        db.Exec("CREATE INDEX e_number ON e(number); CREATE INDEX e_area ON e(area); ANALYZE;");
    }
    fs::rename(partial, file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cerr << "search_bench: SQLite table written in " << took.count() << " s\n";
}

}  // namespace

std::string NormaliseName(const std::string& name) {
    std::string out;
    for (std::size_t pos = 0; pos < name.size() && out.size() < 124;) {
        const auto c = static_cast<unsigned char>(name[pos]);
        // A lead byte at the very end has no partner and falls to the single-byte branch, so
        // name[pos + 1] stays in range.
        if (cp932::IsLeadByte(c) && pos + 1 < name.size()) {
            std::uint16_t code = static_cast<std::uint16_t>(c << 8 | static_cast<unsigned char>(name[pos + 1]));
            if (const auto it = KanaFolding().find(code); it != KanaFolding().end()) code = it->second;
            cp932::AppendCode(out, code);
            pos += 2;
        } else {
            if (const std::uint16_t wide = text::FullWidthCode(c)) cp932::AppendCode(out, wide);
            ++pos;
        }
    }
    if (out.size() < 100) return out;
    // Only the first 100 bytes are normalised text; the rest is the original from its byte 100. A
    // 110-byte full-width name gets its last 10 bytes back unfolded, while 60 half-width
    // characters that widen to 120 bytes are cut to 100.
    return out.substr(0, 100) + (name.size() > 100 ? name.substr(100) : std::string());
}

std::string AffixedNameSql() {
    // Names stay within 112 bytes and affixes are 6, so the 120-byte cut of the search never applies.
    std::string sql = "CAST(CASE form";
    const auto hex = [](std::string_view bytes) {
        static const char digits[] = "0123456789ABCDEF";
        std::string out = "X'";
        // The casts matter where char is signed: byte 8A would otherwise give a negative index.
        for (const char c : bytes) {
            out += digits[static_cast<unsigned char>(c) >> 4];
            out += digits[static_cast<unsigned char>(c) & 15];
        }
        return out + "'";
    };
    // Two forms share each affix, odd in front and even behind: forms 3 and 4 both give affix 2,
    // 13 and 14 affix 7. Other forms leave the name bare.
    for (int form = 1; form <= 14; ++form) {
        const std::string affix = hex(zelmot::LegalFormAffix((form + 1) / 2));
        sql += " WHEN " + std::to_string(form) + " THEN " + (form % 2 == 1 ? affix + " || nname" : "nname || " + affix);
    }
    return sql + " ELSE nname END AS BLOB)";  // || makes text, and instr of text counts characters
}

ProfileData EnsureProfileData(const dirgen::Profile& profile, const fs::path& folder, bool withDatabase) {
    const fs::path base = folder / profile.name;
    ProfileData data{base / "Quvarn215", base / "Dic", withDatabase ? base / "entries.sqlite" : fs::path()};
    std::error_code ec;
    fs::create_directories(base, ec);
    if (ec) throw std::runtime_error("cannot make " + base.string() + ": " + ec.message());
    // Directory and table are each tested by existence alone, so after a change to the generator
    // or to NormaliseName the old data stays in use until deleted.
    if (!fs::exists(data.dataRoot)) {
        std::cerr << "search_bench: writing the " << profile.name << " profile (" << profile.entries << " entries) to "
                  << base.string() << "...\n";
        const auto written = dirgen::WriteSampleDirectory(profile, dirgen::kDefaultSeed, data.dataRoot, data.dicFolder);
        std::cerr << "search_bench: " << written.entries << " entries, area master " << written.masterBytes / (1024 * 1024)
                  << " MiB\n";
    }
    if (withDatabase && !fs::exists(data.database)) WriteDatabase(profile, data.database);
    return data;
}

}  // namespace qv::bench
