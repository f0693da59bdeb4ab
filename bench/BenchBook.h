// The book the timed list benchmarks run on: the folder named on the command line, or a generated
// sample book in the scratch folder (QV_BENCH_ENTRIES entries, a full book by default).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/BenchSupport.h"
#include "app/books/DBInfo.h"
#include "app/books/NarrowDown.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/text/SjisLiteral.h"

namespace qv::bench {

inline std::filesystem::path BenchBookFolder(int argc, char** argv, const Scratch& scratch) {
    if (argc > 1) return argv[1];
    const std::filesystem::path folder = scratch.path / "book";
    qv::samplebook::SampleBookOptions options;
    const char* env = std::getenv("QV_BENCH_ENTRIES");
    options.count = env ? std::atoi(env) : qv::kMaxAdrsRecords;
    const auto t = Clock::now();
    qv::samplebook::WriteSampleBook(folder, options);
    std::printf("sample book of %d entries written in %.0f ms\n", options.count, Ms(t));
    return folder;
}

// A narrow-down of three items over six fields of the sample book: the telephone number begins
// with "0", the address holds "区", keyword 1 ends in "客".
inline qv::TNarrowDownCondition ThreeItemCondition() {
    using qv::text::Sjis;
    qv::TNarrowDownItem tel, address, keyword;
    tel.ItemNo = qv::kFieldTel, tel.Text = "0", tel.Match = qv::kMatchPrefix;
    address.ItemNo = qv::kFieldAddress, address.Text = Sjis("区"), address.Match = qv::kMatchContains;
    keyword.ItemNo = qv::kFieldKeyword1, keyword.Text = Sjis("客"), keyword.Match = qv::kMatchSuffix;
    qv::TNarrowDownCondition condition;
    condition.Items = {tel, address, keyword};
    return condition;
}

}  // namespace qv::bench
