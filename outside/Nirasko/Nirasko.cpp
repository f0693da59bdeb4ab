// Nirasko.so stand-in: builds a self-extracting file from a text file. The file is our restore
// program NiraskoSfx (found next to this library) followed by the text enciphered under the
// block's password (SfxContainer.h). It is written 0700, as a program.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <openssl/crypto.h>

#include "outside/Nirasko/NiraskoApi.h"
#include "outside/Nirasko/SfxContainer.h"

namespace fs = std::filesystem;
using namespace nirasko;

namespace {

// A zero-terminated text within size bytes; nothing when it has no terminator there.
std::optional<std::string> Field(const char* p, std::size_t size) {
    // Looks no further than the field itself, so a 44-byte password field holds 43 characters at
    // most.
    const std::size_t n = strnlen(p, size);
    if (n == size) return std::nullopt;
    return std::string(p, n);
}

std::optional<std::string> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

fs::path LibraryFolder() {
    Dl_info info{};
    // Asks the loader which file holds this function's address, which finds the library's folder
    // whatever the working directory is.
    if (dladdr(reinterpret_cast<void*>(&ReadAll), &info) == 0 || !info.dli_fname) return {};
    return fs::path(info.dli_fname).parent_path();
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes, so the rest is offered again; an interrupted call
        // is simply repeated.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::int32_t Create(TDCSXCreateParams* params, char* fileName) {
    if (!params || !fileName) return kBadArguments;
    std::optional<std::string> password = Field(params->Password, sizeof params->Password);
    const std::optional<std::string> folder = Field(params->Folder, sizeof params->Folder);
    const std::optional<std::string> name = Field(fileName, kFileNameBufferSize);
    // A slash is refused so that the name cannot lead into another folder.
    if (!password || password->empty() || !folder || folder->empty() || !name || name->empty() ||
        name->find('/') != std::string::npos)
        return kBadArguments;
    // Wipes this function's copy of the password on every return from here on. It is declared
    // after password and so is destroyed first, while the string still exists. The caller's block
    // is left as it was.
    struct Scrub {
        std::string& s;
        ~Scrub() { OPENSSL_cleanse(s.data(), s.size()); }
    } scrub{*password};

    const fs::path textFile = fs::path(*folder) / *name;
    const std::optional<std::string> text = ReadAll(textFile);
    if (!text) return kTextUnreadable;
    const std::optional<std::string> stub = ReadAll(LibraryFolder() / kStubFile);
    if (!stub || stub->empty()) return kStubMissing;
    // Text, stub and container are all ready in memory before the output is opened, so a failure
    // up to here leaves an older .exe untouched.
    const std::optional<std::string> container = Seal(*text, *password);
    if (!container) return kCipherFailed;

    const std::uint64_t needed = stub->size() + container->size() + kTrailerSize;
    struct statvfs fsInfo{};
    // An early check only: if statvfs fails the work goes on, and a full disk then shows up as
    // ENOSPC.
    if (statvfs(folder->c_str(), &fsInfo) == 0 &&
        static_cast<std::uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize < needed + 4096)
        return kDiskFull;

    // Only the last extension is replaced: "a.b.txt" becomes "a.b.exe".
    const fs::path exe = fs::path(*folder) / fs::path(*name).replace_extension(".exe");
    // An existing file is overwritten, but a symbolic link under that name makes the open fail.
    const int fd = ::open(exe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0) return errno == ENOSPC ? kDiskFull : kWriteFailed;
    // fchmod is needed because open's mode is cut by the umask and ignored for a file that already
    // exists. The trailer goes last and carries the container's size.
    bool ok = ::fchmod(fd, 0700) == 0 && WriteAll(fd, *stub) && WriteAll(fd, *container) &&
              WriteAll(fd, Trailer(container->size()));
    // Saved now because close and remove can change errno.
    const int writeErrno = errno;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        std::error_code ec;
        // Removes the incomplete program; the error_code form keeps a failed removal from
        // throwing.
        fs::remove(exe, ec);
        return writeErrno == ENOSPC ? kDiskFull : kWriteFailed;
    }
    return kCreated;
}

}  // namespace

extern "C" {

// The third argument, the window handle, is ignored.
__attribute__((visibility("default"))) std::int32_t DCSXCreate(TDCSXCreateParams* params, char* fileName, void*) {
    return Create(params, fileName);
}

// The maker's second entry (another archive kind); this stand-in builds the same file.
__attribute__((visibility("default"))) std::int32_t DCSXCreate_TC(TDCSXCreateParams* params, char* fileName, void*) {
    return Create(params, fileName);
}

}  // extern "C"
