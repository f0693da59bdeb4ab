// WriteSampleBook FOLDER COUNT [--seed N] [--password TEXT]
// Writes FOLDER/Adrs.DB with COUNT generated entries (at most 100,000). The table password defaults
// to the program's built-in one; protected fields use the program's default protect key.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/samplebook/SampleBook.h"
#include "platform/table/TableError.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT [--seed N] [--password TEXT]\n", argv[0]);
        return 2;
    }
    qv::samplebook::SampleBookOptions options;
    try {
        options.count = std::stoi(argv[2]);
        for (int i = 3; i + 1 < argc; i += 2) {
            const std::string opt = argv[i];
            if (opt == "--seed") options.seed = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
            else if (opt == "--password") options.tablePassword = argv[i + 1];
            else throw std::invalid_argument("unknown option " + opt);
        }
        qv::samplebook::WriteSampleBook(argv[1], options);
    } catch (const qv::table::TableError& e) {
        std::fprintf(stderr, "%s: %s (%s)\n", argv[0], e.what(), e.Detail().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    std::printf("%d entries written to %s\n", options.count, argv[1]);
    return 0;
}
