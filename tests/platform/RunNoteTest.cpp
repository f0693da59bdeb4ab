// The run note's reader: what its writer wrote reads back as written; a note broken in any one way
// is refused whole, never read as a note of another file or another run. A note of the build before
// reads as that build wrote it; a damaged one says which file it names only where its framing holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunNote.h"
#include "platform/testing/FileBytes.h"
#include "tests/support/ReproFiles.h"

namespace {

using namespace qv;

// An overwrite half-way through a write of three pages, as its run notes it.
RunNote Sample() {
    // One running checksum is fed in file order and read off on the way: after 8192 bytes for
    // lowSum, after 12288 for the page boundary in between, after 12292 for highSum. Each is
    // therefore the sum of everything from the file's start to that length.
    RunSum sum;
    RunNote note;
    note.kind = RunKind::Overwrite;
    note.host = "desktop-kawasaki-sales-team-01";
    note.machine = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    note.pid = 4242;
    note.start = 987654;
    note.pidSpace = 4026531836;
    note.disk = "uuid ef53 b7f32a3fa19b4059a765c959afac39f6";
    note.made = true;
    note.ino = 1234567;
    note.born = "1760000000.123456789";
    note.generation = "3141592653";
    note.diskBorn = "1750000000.0";
    note.place = "/出力/顧客一覧.csv";
    note.before = "68e9286400000000";
    note.old = 9000;
    // Two whole pages. With high at 3 * 4096 + 4 = 12292, one page boundary, 12288, lies between
    // the two lengths, so the note needs exactly one entry in between.
    note.low = 8192;
    for (int page = 0; page < 2; ++page) sum.Add(std::string(4096, 'a'));
    note.lowSum = sum.Hex();
    sum.Add(std::string(4096, 'a'));
    note.between.push_back(sum.Hex());
    sum.Add("tail");
    note.changed = "68e91a6400000001";
    note.high = 3 * 4096 + 4;
    note.highSum = sum.Hex();
    // An overwrite must carry a checksum for its copy; a case below clears this field and expects
    // the note to be refused.
    note.copySum = RunSum::Empty();
    note.file = "/home/user/出力/顧客一覧.csv";
    return note;
}

// text with its entries (what follows the reach block) changed, and their checksum made right.
std::string Resealed(const std::string& text, const std::function<void(std::string& entries)>& change) {
    // The closing line is "sum ", the checksum's hex digits and a newline: 4 + kRunSumHex + 1
    // bytes.
    const std::size_t sumLine = 4 + kRunSumHex + 1;
    std::string entries = text.substr(kRunReachBytes, text.size() - kRunReachBytes - sumLine);
    change(entries);
    // The reach block is carried over untouched. With the entries' checksum right again, a refusal
    // has to come from a rule about the entries and not from the sum.
    return text.substr(0, kRunReachBytes) + entries + "sum " + RunSum::Of(entries) + "\n";
}

TEST(RunNote, WhatTheWriterWroteReadsBackAsWritten) {
    const RunNote note = Sample();
    const std::optional<RunNote> back = ReadRunNote(RunNoteText(note));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, note);
    // As the builds of this layout before the process namespace and a new file's folder were noted
    // wrote it: without those entries.
    RunNote before = Sample();
    // Zero stands for "not noted": the writer leaves the entry out and the reader gives zero back.
    // Sample() leaves the folder's change time unset, so that entry is missing as well.
    before.pidSpace = 0;
    const std::string text = RunNoteText(before);
    // The leading newline ties the search to the start of an entry, so the same letters inside a
    // value would not count.
    EXPECT_EQ(text.find("\npidns "), std::string::npos);
    EXPECT_EQ(text.find("\nfolder-changed "), std::string::npos);
    EXPECT_EQ(ReadRunNote(text), before);
}

TEST(RunNote, ANoteBrokenInOneWayIsRefusedWhole) {
    const std::string whole = RunNoteText(Sample());
    // A control for the helper: resealing without a change must still give a readable note. If it
    // did not, the resealed cases below would be refused for the wrong reason and prove nothing.
    ASSERT_TRUE(ReadRunNote(Resealed(whole, [](std::string&) {})).has_value());
    // Changed, its checksum made right again.
    const auto resealed = [&](const std::function<void(std::string& entries)>& change) {
        return std::vector<std::string>{Resealed(whole, change)};
    };
    // Written by the writer with one thing broken.
    const auto written = [](const std::function<void(RunNote&)>& broken) {
        // The field is broken before the note is written, so framing and checksums are the
        // writer's own and agree with the broken content.
        RunNote note = Sample();
        broken(note);
        return std::vector<std::string>{RunNoteText(note)};
    };
    // The whole note with each of its bytes in turn changed.
    const auto everyByte = [&](const std::function<std::string(std::size_t at)>& change) {
        std::vector<std::string> texts;
        // Positions run from the first byte to the last. A cut therefore leaves anything from an
        // empty text to all but the last byte, never the whole note; text added after the last
        // byte is covered by the first two cases.
        for (std::size_t at = 0; at < whole.size(); ++at) texts.push_back(change(at));
        return texts;
    };
    struct Case {
        const char* name;
        // One kind of damage may give many texts, and each of them has to be refused.
        std::vector<std::string> texts;
    };
    // Cases change further fields where needed to keep the rest consistent with the fault they
    // name. The missing page boundary, for example, comes from raising high to 16388: 12288 and
    // 16384 then both lie between the lengths, while the note holds a checksum for one.
    const Case cases[] = {
        {"a final newline, as an editor saves it", {whole + "\n"}},
        {"a '/' after the file's name", {whole + "/"}},
        {"cut anywhere", everyByte([&](std::size_t at) { return whole.substr(0, at); })},
        {"a byte more anywhere", everyByte([&](std::size_t at) { return whole.substr(0, at) + "x" + whole.substr(at); })},
        {"a byte changed anywhere", everyByte([&](std::size_t at) {
             // Flipping the lowest bit always gives a different byte, whatever was there.
             std::string text = whole;
             text[at] = static_cast<char>(text[at] ^ 0x01);
             return text;
         })},
        // Its writer's text in all else: only the limit refuses it.
        {"grown past any note's size", written([](RunNote& n) { n.file = "/" + std::string(kRunNoteLimit, 'x'); })},
        {"no process", written([](RunNote& n) { n.pid = 0; })},
        {"no disk", written([](RunNote& n) { n.disk.clear(); })},
        {"no birth time (not even '-')", written([](RunNote& n) { n.born.clear(); })},
        {"a generation of two words", written([](RunNote& n) { n.generation = "31 41"; })},
        {"a NUL in the file's name", written([](RunNote& n) { n.file = std::string("/home/user/a\0b.csv", 19); })},
        {"a file named relatively", written([](RunNote& n) { n.file = "list.csv"; })},
        {"a place on the disk named relatively", written([](RunNote& n) { n.place = "出力/顧客一覧.csv"; })},
        {"a change time before the run's that is none", written([](RunNote& n) { n.before = "68E9286400000000"; })},
        {"a low length past the high one", written([](RunNote& n) {
             // The sums move with their lengths and the list between is emptied, which leaves the
             // order, 12292 before 8192, as the fault.
             std::swap(n.low, n.high);
             std::swap(n.lowSum, n.highSum);
             n.between.clear();
         })},
        {"a page boundary between them without its checksum", written([](RunNote& n) { n.high += 4096; })},
        {"a checksum that is not one", [&] {
             // Right length, wrong alphabet: 'G' is not a hex digit, so a test of the length alone
             // would let it through.
             const std::string notOne(kRunSumHex, 'G');
             std::vector<std::string> texts;
             // Each checksum field is spoiled in a note of its own; spoiling them together would
             // hide a field that is not checked.
             for (const auto& broken : {written([&](RunNote& n) { n.lowSum = notOne; }), written([&](RunNote& n) { n.highSum = notOne; }),
                                        written([&](RunNote& n) { n.between[0] = notOne; }),
                                        written([&](RunNote& n) { n.copySum = notOne; })})
                 texts.push_back(broken[0]);
             return texts;
         }()},
        {"a change time that is not one", written([](RunNote& n) { n.changed = "1760000100.50000"; })},
        {"an overwrite without its copy's checksum", written([](RunNote& n) { n.copySum.clear(); })},
        {"an append with a copy", written([](RunNote& n) { n.kind = RunKind::Append; })},
        {"an append beginning past the old length", written([](RunNote& n) {
             // An append has no copy, so the copy's checksum goes too; otherwise the note would be
             // refused for that. Here base becomes 9001 against an old length of 9000.
             n.kind = RunKind::Append;
             n.copySum.clear();
             n.base = n.old + 1;
         })},
        {"an append whose old length is not where its bytes begin", written([](RunNote& n) {
             // The other side of the same rule: base 8999 is one byte short of the old length. An
             // append begins exactly where the old file ended.
             n.kind = RunKind::Append;
             n.copySum.clear();
             n.base = n.old - 1;
         })},
        {"an append whose reach lies below where its bytes begin", written([](RunNote& n) {
             // Base and old length agree at 8193, so the rule above is met, but low is 8192 and
             // would lie before the run's first byte.
             n.kind = RunKind::Append;
             n.copySum.clear();
             n.base = n.old = n.low + 1;
         })},
        {"a folder's change time of a file that was there", written([](RunNote& n) { n.folderChanged = n.changed; })},
        {"a folder's change time that is not one", written([](RunNote& n) {
             // A new file may carry its folder's change time, so the kind is right here and the
             // value is wrong: eight hex digits, where the change times in Sample() have sixteen.
             n.kind = RunKind::New;
             n.copySum.clear();
             n.folderChanged = "68e91a64";
         })},
        {"a new file's run beginning past its start", written([](RunNote& n) {
             // A new file has no earlier content to begin after, so its run starts at 0.
             n.kind = RunKind::New;
             n.copySum.clear();
             n.base = 1;
         })},
        {"a file not yet made, not new", written([](RunNote& n) { n.made = false; })},
        {"a key it does not know", resealed([](std::string& e) { e += "size 1 5\n"; })},
        {"a key twice", resealed([](std::string& e) { e += "pid 4 4242\n"; })},
        {"a number spelled another way", resealed([](std::string& e) { e.replace(e.find("pid 4 4242"), 10, "pid 5 04242"); })},
        // A length that runs past the note, so large that the walk past its value comes round to the
        // note's first entry again.
        {"a value's length past the note's end", resealed([](std::string& e) {
             // An entry is key, length, value: "overwrite" has 9 bytes. The length is what lets
             // the reader step to the next entry.
             const std::string way = "way 9 overwrite";
             // With a 64-bit size_t this is the maximum less 25, a number of 20 digits. "way ",
             // those digits and a space take 25 bytes, so the value's start plus the length is the
             // maximum itself, and stepping over the newline wraps to 0, the entry's own start. A
             // bounds check that adds before it compares would be fooled.
             const std::string length = std::to_string(std::numeric_limits<std::size_t>::max() - (way.size() + 10));
             e.replace(e.find(way), way.size(), "way " + length + " overwrite");
         })},
        {"its keys in another order", resealed([](std::string& e) {
             // Moves the first entry to the end. No entry is lost or altered, so the order alone
             // is wrong.
             const std::size_t first = e.find('\n') + 1;
             e = e.substr(first) + e.substr(0, first);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting the texts that were accepted gives one failure per case with a number, not one
        // for each byte position.
        int read = 0;
        for (const std::string& text : c.texts) read += ReadRunNote(text).has_value() ? 1 : 0;
        EXPECT_EQ(read, 0) << "of " << c.texts.size();
    }
}

// A note of the build before, as that build wrote it (its writer's layout: the reach block without
// its own checksum, "<key> <value>" lines, the file last and unended), reads as that build read it;
// a text its writer would not have written is refused.
TEST(RunNote, ANoteOfTheBuildBeforeReadsAsThatBuildWroteIt) {
    // A stored sample file is used because the writer called in these tests produces the present
    // layout.
    const std::string whole = ReadFileBytes(ReproFile("run-note-previous-layout.run"));
    const std::optional<RunNote> note = ReadPreviousRunNote(whole);
    ASSERT_TRUE(note.has_value());
    // The reader marks the note as one of the earlier layout, so that code holding the result can
    // still tell which it was.
    EXPECT_TRUE(note->previous);
    EXPECT_EQ(note->kind, RunKind::Overwrite);
    EXPECT_EQ(note->host, "vm");
    EXPECT_EQ(note->pid, 30263);
    EXPECT_EQ(note->disk, "dev 65024");
    EXPECT_TRUE(note->made);
    EXPECT_EQ(note->ino, 10952738u);
    EXPECT_EQ(note->born, "1797538676.622265127");
    EXPECT_EQ(note->generation, "1129051414");
    EXPECT_EQ(note->old, 308890);
    EXPECT_EQ(note->copySum, "771f9a3770d1c8ea6e6a5ce1ea04b5d2");
    EXPECT_EQ(note->file, "/tmp/rn/legacy/list.csv");
    // The reach may pass the old length: this overwrite stood at 524288 bytes, 128 pages of 4096,
    // over a file of 308890.
    EXPECT_EQ(note->low, 524288);
    EXPECT_EQ(note->high, 524392);
    EXPECT_FALSE(ReadRunNote(whole).has_value()) << "not a note of this build's layout";
    EXPECT_FALSE(ReadPreviousRunNote(RunNoteText(Sample())).has_value()) << "nor this build's a note of that one's";

    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = whole;
        // If the text to replace is not in the sample, find gives npos and replace throws, so a
        // case that no longer fits the sample fails loudly and does not test an unchanged note.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const auto without = [&](std::string_view line) { return replaced(std::string(line) + "\n", ""); };
    const auto erased = [](std::string text, std::initializer_list<std::string_view> lines) {
        // Each line is given with its newline, so no blank line stays behind. As in replaced, a
        // line that is not found makes the call throw.
        for (const std::string_view line : lines) text.erase(text.find(line), line.size());
        return text;
    };
    // An append of it: no copy, its bytes from base.
    const auto append = [&](std::string_view base) {
        // The copy's lines go along with the change of way, since an append with a copy is
        // refused. With "copy-dev 65024" gone, a later search for "dev 65024" can no longer hit
        // it.
        std::string text = erased(replaced("way overwrite", "way append"),
                                  {"copy vm-30263-c176fee5.old\n", "copy-dev 65024\n", "copy-ino 10953009\n",
                                   "copy-sum 771f9a3770d1c8ea6e6a5ce1ea04b5d2\n"});
        return text.replace(text.find("base 0"), 6, "base " + std::string(base));
    };
    // Proves that the helper makes a valid append when base equals the old length, 308890. The
    // cases with 308891 and 308880 then fail because of the base alone.
    ASSERT_TRUE(ReadPreviousRunNote(append("308890")).has_value()) << "an append, as it wrote one";
    // Each text departs from the valid sample in the one way its name tells. Swapping the two
    // lengths of the reach keeps their 20-digit width, so the layout still fits and the order is
    // wrong. The NUL case gives its length explicitly, as the literal would otherwise end at the
    // NUL.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a key it did not write", replaced("pid 30263\n", "pid 30263\nsize 5\n")},
        {"a key twice", replaced("pid 30263\n", "pid 30263\npid 30263\n")},
        {"a number spelled another way", replaced("pid 30263", "pid 030263")},
        {"its keys in another order", replaced("way overwrite\nhost vm\n", "host vm\nway overwrite\n")},
        {"a line not ended", replaced("\nfile /tmp/rn/legacy/list.csv", "")},
        {"no machine", without("host vm")},
        {"a machine of two words", replaced("host vm", "host v m")},
        {"no process", replaced("pid 30263", "pid 0")},
        {"a way it did not write", replaced("way overwrite", "way rewrite")},
        {"a birth time of two words", replaced("born 1797538676.622265127", "born 1797538676 622265127")},
        {"a generation of two words", replaced("gen 1129051414", "gen 11290 51414")},
        {"a device that is no number", replaced("dev 65024", "dev sda1")},
        {"an append of a file not made yet",
         erased(append("308890"), {"dev 65024\n", "ino 10952738\n", "born 1797538676.622265127\n", "gen 1129051414\n"})},
        {"an overwrite without its copy", without("copy vm-30263-c176fee5.old")},
        {"an append with a copy", replaced("way overwrite", "way append")},
        {"a copy's checksum that is not one", replaced("copy-sum 771f9a37", "copy-sum 771F9A37")},
        {"a copy's device that is no number", replaced("copy-dev 65024", "copy-dev sda1")},
        {"a copy's inode that is no number", replaced("copy-ino 10953009", "copy-ino x")},
        {"an append beginning past its old length", append("308891")},
        {"an append beginning before its old length (a bit of either flipped)", append("308880")},
        {"an overwrite beginning past its start", replaced("base 0", "base 5")},
        {"a file named relatively", replaced("file /tmp/", "file tmp/")},
        {"a NUL in the file's name", replaced("file /tmp/", std::string("file /\0tmp/", 11))},
        {"a reach it could not have noted", replaced("00000000000000524288 00000000000000524392", "00000000000000524392 00000000000000524288")},
        {"its reach block cut by a byte", replaced(".\n", "\n")},
        {"grown past any note's size", replaced("file /tmp/", "file /" + std::string(kRunNoteLimit, 'x') + "/tmp/")},
    };
    for (const auto& c : cases) EXPECT_FALSE(ReadPreviousRunNote(c.text).has_value()) << c.name;
}

// What the user is told of a damaged note of the user's own: the file its "file" entry names, where
// the entry is whole as its own length frames it; nothing where it is not, nor from the build
// before's layout, which frames nothing.
TEST(RunNote, ADamagedNoteNamesItsFileOnlyWhereItsFramingHolds) {
    const std::string whole = RunNoteText(Sample());
    // Offset of the name's first byte in the file entry; the changes below are placed relative to
    // it.
    const std::size_t name = whole.rfind("/home/user/");
    // A note its writer wrote of file.
    const auto naming = [](const std::string& file) {
        // These notes are whole and framed correctly; what makes them unusable is the name itself.
        RunNote note = Sample();
        note.file = file;
        return RunNoteText(note);
    };
    const auto changedAt = [&](std::size_t at) {
        std::string text = whole;
        // A one-bit change keeps the text's length, so the framing holds unless the byte hit is
        // part of it. In the name it turns the 'h' of "/home" into 'i'.
        text[at] = static_cast<char>(text[at] ^ 0x01);
        return text;
    };
    // The byte at name - 2 is the last digit of the name's length, as name - 1 is the space after
    // it; changing it makes length and name disagree. The cut at name + 5 leaves "/home" of the
    // name, shorter than its length says.
    const struct {
        const char* name;
        std::string text;
        // nullopt where no file may be named. A name damaged inside intact framing is still given,
        // as it now reads.
        std::optional<std::filesystem::path> named;
    } cases[] = {
        {"a byte changed in its reach block", changedAt(100), Sample().file},
        {"a byte changed in its checksum", changedAt(whole.size() - 3), Sample().file},
        {"a byte changed in the file's name", changedAt(name + 1), "/iome/user/出力/顧客一覧.csv"},
        {"a final newline", whole + "\n", Sample().file},
        {"cut inside the file's name", whole.substr(0, name + 5), std::nullopt},
        {"the file's length changed", changedAt(name - 2), std::nullopt},
        {"a file named relatively", naming("home/user/list.csv"), std::nullopt},
        {"a NUL in the file's name", naming(std::string("/home/user/a\0b.csv", 19)), std::nullopt},
        {"a folder named, not a file", naming("/home/user/"), std::nullopt},
        {"the build before's layout", ReadFileBytes(ReproFile("run-note-previous-layout.run")), std::nullopt},
        {"emptied", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNamedIn(c.text), c.named) << c.name;
}

}  // namespace
