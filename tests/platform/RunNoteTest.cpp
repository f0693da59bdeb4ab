// The run note's reader: what its writer wrote reads back as written; a note broken in any one way
// is refused whole, never read as a note of another file or another run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/RunNote.h"

namespace {

using namespace qv;

// An overwrite half-way through a write of three pages, as its run notes it.
RunNote Sample() {
    RunSum sum;
    RunNote note;
    note.kind = RunKind::Overwrite;
    note.host = "desktop-kawasaki-sales-team-01";
    note.machine = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    note.pid = 4242;
    note.disk = "uuid ef53 b7f32a3fa19b4059a765c959afac39f6";
    note.made = true;
    note.ino = 1234567;
    note.born = "1760000000.123456789";
    note.generation = "3141592653";
    note.old = 9000;
    note.low = 8192;
    for (int page = 0; page < 2; ++page) sum.Add(std::string(4096, 'a'));
    note.lowSum = sum.Hex();
    sum.Add(std::string(4096, 'a'));
    note.between.push_back(sum.Hex());
    sum.Add("tail");
    note.high = 3 * 4096 + 4;
    note.highSum = sum.Hex();
    note.copySum = RunSum::Empty();
    note.file = "/home/user/出力/顧客一覧.csv";
    return note;
}

// text with its entries (what follows the reach block) changed, and their checksum made right.
std::string Resealed(const std::string& text, const std::function<void(std::string& entries)>& change) {
    const std::size_t sumLine = 4 + kRunSumHex + 1;
    std::string entries = text.substr(kRunReachBytes, text.size() - kRunReachBytes - sumLine);
    change(entries);
    return text.substr(0, kRunReachBytes) + entries + "sum " + RunSum::Of(entries) + "\n";
}

TEST(RunNote, WhatTheWriterWroteReadsBackAsWritten) {
    const RunNote note = Sample();
    const std::optional<RunNote> back = ReadRunNote(RunNoteText(note));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, note);
}

TEST(RunNote, ANoteBrokenInOneWayIsRefusedWhole) {
    const std::string whole = RunNoteText(Sample());
    ASSERT_TRUE(ReadRunNote(Resealed(whole, [](std::string&) {})).has_value());
    // Changed, its checksum made right again.
    const auto resealed = [&](const std::function<void(std::string& entries)>& change) {
        return std::vector<std::string>{Resealed(whole, change)};
    };
    // Written by the writer with one thing broken.
    const auto written = [](const std::function<void(RunNote&)>& broken) {
        RunNote note = Sample();
        broken(note);
        return std::vector<std::string>{RunNoteText(note)};
    };
    // The whole note with each of its bytes in turn changed.
    const auto everyByte = [&](const std::function<std::string(std::size_t at)>& change) {
        std::vector<std::string> texts;
        for (std::size_t at = 0; at < whole.size(); ++at) texts.push_back(change(at));
        return texts;
    };
    struct Case {
        const char* name;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"a final newline, as an editor saves it", {whole + "\n"}},
        {"a '/' after the file's name", {whole + "/"}},
        {"cut anywhere", everyByte([&](std::size_t at) { return whole.substr(0, at); })},
        {"a byte more anywhere", everyByte([&](std::size_t at) { return whole.substr(0, at) + "x" + whole.substr(at); })},
        {"a byte changed anywhere", everyByte([&](std::size_t at) {
             std::string text = whole;
             text[at] = static_cast<char>(text[at] ^ 0x01);
             return text;
         })},
        {"grown past any note's size", {whole + std::string(kRunNoteLimit, '.')}},
        {"no process", written([](RunNote& n) { n.pid = 0; })},
        {"a file named relatively", written([](RunNote& n) { n.file = "list.csv"; })},
        {"a low length past the high one", written([](RunNote& n) { std::swap(n.low, n.high); })},
        {"a page boundary between them without its checksum", written([](RunNote& n) { n.high += 4096; })},
        {"an overwrite without its copy's checksum", written([](RunNote& n) { n.copySum.clear(); })},
        {"an append with a copy", written([](RunNote& n) { n.kind = RunKind::Append; })},
        {"an append beginning past the old length", written([](RunNote& n) {
             n.kind = RunKind::Append;
             n.copySum.clear();
             n.base = n.old + 1;
         })},
        {"a new file's run beginning past its start", written([](RunNote& n) {
             n.kind = RunKind::New;
             n.copySum.clear();
             n.base = 1;
         })},
        {"a file not yet made, not new", written([](RunNote& n) { n.made = false; })},
        {"a key it does not know", resealed([](std::string& e) { e += "size 1 5\n"; })},
        {"a key twice", resealed([](std::string& e) { e += "pid 4 4242\n"; })},
        {"a number spelled another way", resealed([](std::string& e) { e.replace(e.find("pid 4 4242"), 10, "pid 5 04242"); })},
        {"its keys in another order", resealed([](std::string& e) {
             const std::size_t first = e.find('\n') + 1;
             e = e.substr(first) + e.substr(0, first);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int read = 0;
        for (const std::string& text : c.texts) read += ReadRunNote(text).has_value() ? 1 : 0;
        EXPECT_EQ(read, 0) << "of " << c.texts.size();
    }
}

}  // namespace
