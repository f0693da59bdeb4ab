#include "fuzz/FuzzTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace qv::fuzz {

void WriteSeed(const fs::path& folder, std::string_view name, std::string_view bytes) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write the seed " + (folder / name).string());
}

namespace {

struct Scratch {
    fs::path path;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "qv-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

const fs::path& ScratchDir() {
    static const Scratch scratch;
    return scratch.path;
}

fs::path PutFile(std::string_view name, std::string_view bytes) {
    const fs::path file = ScratchDir() / name;
    fs::create_directories(file.parent_path());
    const fs::path temp = file.parent_path() / ".putfile.tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    // A modification time of its own for every file written: the readers that keep what they read
    // while size and time stay (the dictionaries, the conversion tables) must see each input, and two
    // inputs of one size can fall within one tick of the clock.
    static std::int64_t written = 0;
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(1'000'000'000 + ++written), 0}};
    ::utimensat(AT_FDCWD, temp.c_str(), times, 0);
    fs::rename(temp, file);
    return file;
}

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qv::fuzz
