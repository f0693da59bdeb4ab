// The book the timed list benchmarks run on: the folder named on the command line, or a generated
// sample book in the scratch folder (QV_BENCH_ENTRIES entries, a full book by default).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "BenchSupport.h"
#include "DBInfo.h"
#include "SampleBook.h"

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

}  // namespace qv::bench
