// History file format (.mtd)
// ==========================
//
// All numbers little-endian; no signature and no trailer; a file of 0 bytes is an empty list.
//
//   offset 0   4 bytes   number of items N, signed 32-bit
//   offset 4   N items, in list order, each:
//                1 byte    the text's length L plus 8, modulo 256 (so L = byte - 8, modulo 256)
//                8 bytes   the stamp: an IEEE 754 double, days since 30 December 1899
//                L bytes   the text (CP932), every byte bit-inverted
//
// A reader trusts nothing: N must be 0 or more and fit in what the file holds (9 bytes an item at
// least), every part must be there, and a stamp that is not a finite number reads as 0. Texts lose
// blanks and control characters at both ends on reading.

#include "app/bookdata/HisInfo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <ios>

#include "platform/text/Cp932.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/text/PathText.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"
#include "platform/text/TrimBlanks.h"

namespace qv {
namespace {

using text::PathText;
using text::Sjis;

std::string Message(const std::filesystem::path& file, std::string_view reasonUtf8) {
    return PathText(file) + "\r\n" + Sjis(reasonUtf8);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// Reads exactly n bytes; false on a short read.
bool ReadAll(int fd, void* buf, std::size_t n) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t GetU64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

THistoryData::THistoryData(std::filesystem::path fileName, int itemSize, bool allowMissing)
    : fileName_(std::move(fileName)), itemSize_(itemSize) {
    std::error_code ec;
    if (!allowMissing && !std::filesystem::exists(fileName_, ec))
        throw std::ios_base::failure(Message(fileName_, "ファイルが見つかりません"));
    if (itemSize < 1 || itemSize > 255)
        throw std::out_of_range(Message(fileName_, "項目サイズには1～255の値を指定してください"));
}

bool THistoryData::LoadFromFile() {
    items_.emplace();
    // Never waiting: the open of a named pipe in the list's place would wait for a writer for ever.
    Fd fd(::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return errno == ENOENT;
    auto readError = [&]() { return EHistoryDataError(Message(fileName_, "データが読み込めませんでした")); };
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return false;
    // Anything but a regular file holds no list: it is damaged, as a file cut short is.
    if (!S_ISREG(st.st_mode)) throw readError();
    // Exclusive sharing: a list another program holds locked is not read.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
    if (st.st_size == 0) return true;

    unsigned char head[4];
    if (!ReadAll(fd.get(), head, 4)) throw readError();
    const auto n = static_cast<std::int32_t>(head[0] | head[1] << 8 | head[2] << 16 | static_cast<std::uint32_t>(head[3]) << 24);
    const long long room = (static_cast<long long>(st.st_size) - 4) / 9;
    if (n < 0 || n > room) throw std::length_error("List capacity out of bounds (" + std::to_string(n) + ")");
    items_->reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        unsigned char fixed[9];
        if (!ReadAll(fd.get(), fixed, 9)) throw readError();
        const std::size_t len = static_cast<unsigned char>(fixed[0] - 8);
        std::string text(len, '\0');
        if (len > 0 && !ReadAll(fd.get(), text.data(), len)) throw readError();
        for (char& c : text) c = static_cast<char>(~static_cast<unsigned char>(c));
        double stamp = std::bit_cast<double>(GetU64(fixed + 1));
        if (!std::isfinite(stamp)) stamp = 0;
        items_->push_back({stamp, std::string(TrimBlanks(text))});
    }
    return true;
}

bool THistoryData::SaveToFile() {
    std::error_code ec;
    const std::filesystem::path folder = fileName_.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec)) return false;
    }
    std::string data;
    const std::vector<THistoryStruct> empty;
    const std::vector<THistoryStruct>& items = items_ ? *items_ : empty;
    PutU32(data, static_cast<std::uint32_t>(items.size()));
    for (const THistoryStruct& item : items) {
        const std::string& t = item.Text;
        const std::size_t len = t.size() > 255 ? 255 : t.size();
        data.push_back(static_cast<char>((len + 8) & 0xFF));
        PutU64(data, std::bit_cast<std::uint64_t>(item.Stamp));
        for (std::size_t k = 0; k < len; ++k) data.push_back(static_cast<char>(~static_cast<unsigned char>(t[k])));
    }

    std::filesystem::path temp;
    Fd fd(tempfiles::CreateBeside(fileName_, temp, 0600));
    if (fd.get() < 0) return false;
    const bool written = WriteAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        throw EHistoryDataError(Message(fileName_, "データが書き込めませんでした"));
    }
    if (::rename(temp.c_str(), fileName_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void THistoryData::Unload() { items_.reset(); }

void THistoryData::CheckIndex(int index, int last) const {
    if (index < 0 || index > last) throw EHistoryDataError(Sjis("Indexが範囲外です"));
}

int THistoryData::Add(std::string_view text, TDateTime stamp) {
    const int at = Count();
    Insert(at, text, stamp);
    return at;
}

void THistoryData::Insert(int index, std::string_view text, TDateTime stamp) {
    CheckIndex(index, Count());
    if (!items_) return;
    THistoryStruct item;
    item.Text = cp932::CutBytes(text, static_cast<std::size_t>(itemSize_));
    item.Stamp = stamp == 0 ? NowDateTime() : stamp;
    items_->insert(items_->begin() + index, std::move(item));
}

void THistoryData::Delete(int index) {
    CheckIndex(index, Count() - 1);
    items_->erase(items_->begin() + index);
}

void THistoryData::Clear() {
    if (items_) items_->clear();
}

int THistoryData::IndexOf(std::string_view text) const {
    for (int i = 0; i < Count(); ++i)
        if ((*items_)[static_cast<std::size_t>(i)].Text == text) return i;
    return -1;
}

void THistoryData::GetText(int index, std::string& text) const {
    CheckIndex(index, Count() - 1);
    text = (*items_)[static_cast<std::size_t>(index)].Text;
}

}  // namespace qv
