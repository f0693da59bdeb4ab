/*
 * Reads the kernel's mount table, finds the mount a path lies in, and questions file systems
 * within a time limit. MountTable feeds MountsFrom, and MountHolding picks from that list by name
 * alone. The calls that can hang, statfs and the QStorageInfo lookup, run inside asks given to
 * AskAllWithin or AskWithin, so a silent mount holds up a thread of its own and not the caller.
 */
#include "platform/Mounts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QStorageInfo>

#include "platform/tempfiles/FdIo.h"

namespace qv {

namespace fs = std::filesystem;

std::string Unescaped(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        // Only a backslash with three octal digits after it is an escape: \040 gives 0*64 + 4*8 +
        // 0 = 32, a blank. Any other backslash, even one cut short by the end, is copied as it
        // stands.
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

namespace {

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < line.size();) {
        // On the last field find gives npos, which min turns into the line's end. Blanks in a row
        // add no empty field.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

std::optional<MountFacts> StatFs(const fs::path& path) {
    struct statfs st {};
    if (::statfs(path.c_str(), &st) != 0) return std::nullopt;
    MountFacts facts;
    facts.type = static_cast<unsigned long long>(st.f_type);
    // The block counts are in fragments where their size is told. The products are taken in 64
    // bits: 1000 blocks of 4096 bytes make 4096000.
    const auto unit = static_cast<std::uint64_t>(st.f_frsize != 0 ? st.f_frsize : st.f_bsize);
    facts.unit = static_cast<std::uint32_t>(unit);
    facts.size = static_cast<std::uint64_t>(st.f_blocks) * unit;
    facts.available = static_cast<std::uint64_t>(st.f_bavail) * unit;
    return facts;
}

}  // namespace

std::vector<MountEntry> MountsFrom(std::string_view mountinfo) {
    std::vector<MountEntry> mounts;
    while (!mountinfo.empty()) {
        const std::size_t end = std::min(mountinfo.find('\n'), mountinfo.size());
        const std::vector<std::string_view> fields = Fields(mountinfo.substr(0, end));
        // A last line without a newline has end at the text's size, and removing end + 1 would run
        // past it.
        mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
        // "<id> <parent> <major:minor> <root> <mount point> <options> [<optional>...] - <type> <source> <options>"
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // The optional fields vary in number, so type and source are counted from the dash: with
        // no optional field it is at 6 and they are at 7 and 8. A line too short for them is
        // skipped.
        if (fields.size() < 7 || dash + 2 >= fields.size()) continue;
        // Escapes are undone after the split, or a blank in a mount point would cut its field in
        // two.
        mounts.push_back({Unescaped(fields[4]), Unescaped(fields[dash + 1]), Unescaped(fields[dash + 2])});
    }
    return mounts;
}

std::vector<MountEntry> MountTable() {
    // Read whole in one go: the table may change between reads, and /proc gives it page by page.
    const UniqueFd fd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return {};
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return MountsFrom(text);
}

const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const fs::path& path) {
    const MountEntry* holding = nullptr;
    const fs::path plain = path.lexically_normal();
    for (const MountEntry& m : mounts) {
        const fs::path point = fs::path(m.point).lexically_normal();
        // Compared part by part, not by character, so /mnt/disc does not hold /mnt/disc2.
        const auto [pointEnd, pathAt] = std::mismatch(point.begin(), point.end(), plain.begin(), plain.end());
        // A point's trailing empty part ("/mnt/disc/") is not a part the path must have.
        if (pointEnd != point.end() && !(std::next(pointEnd) == point.end() && pointEnd->empty())) continue;
        // An equal length replaces the earlier find, so of two mounts on one point the later,
        // upper one wins.
        if (!holding || m.point.size() >= holding->point.size()) holding = &m;
    }
    return holding;
}

std::vector<std::optional<MountFacts>> FactsOfMounts(const std::vector<fs::path>& paths,
                                                     std::chrono::milliseconds limit) {
    std::vector<std::function<std::optional<MountFacts>()>> asks;
    for (const fs::path& path : paths) asks.emplace_back([path] { return StatFs(path); });
    return AskAllWithin<MountFacts>(limit, std::move(asks));
}

bool MountAnswers(const fs::path& path, std::chrono::milliseconds limit) {
    const std::vector<MountEntry> mounts = MountTable();
    const MountEntry* holding = MountHolding(mounts, path);
    if (!holding) return true;
    return AskWithin<bool>(limit, [point = holding->point] {
               struct statfs st {};
               (void)::statfs(point.c_str(), &st);
               // A failed statfs counts as an answer too, so its result is ignored.
               return std::optional<bool>(true);
           }).has_value();
}

std::vector<std::optional<std::string>> VolumeLabels(const std::vector<std::string>& points,
                                                     std::chrono::milliseconds limit) {
    std::vector<std::function<std::optional<std::string>()>> asks;
    for (const std::string& point : points)
        asks.emplace_back([point]() -> std::optional<std::string> {
            const QStorageInfo info(QString::fromStdString(point));
            if (!info.isValid() || !info.isReady()) return std::nullopt;
            return info.name().toStdString();
        });
    return AskAllWithin<std::string>(limit, std::move(asks));
}

std::optional<MountFacts> FactsOfMount(const fs::path& path, std::chrono::milliseconds limit) {
    return FactsOfMounts({path}, limit).front();
}

}  // namespace qv
