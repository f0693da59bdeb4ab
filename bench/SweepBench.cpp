// The start's sweep of stale temporaries (RemoveStaleTemporaries) over a shared temporary folder
// that holds names of this machine's temporaries of a process namespace the start cannot look into,
// beside the same sweep over the folder without them (the reference): the user's own names (a
// sandboxed copy's) and, as root, another user's. Prints each figure, the time the names add, and
// the machine's load; ends with 1 when the names add a second or more.
//
//   build/bin/sweep_bench [NAMES]
//
// NAMES of each kind (default 10,000).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/settings/Settings.h"
#include "app/startup/Main.h"
#include "bench/BenchSupport.h"
#include "platform/testing/DeadTemporary.h"

namespace fs = std::filesystem;
using namespace qv::bench;

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const Scratch scratch("qv-sweep-bench");
    const fs::path shared = scratch.path / "tmp", runtime = scratch.path / "run", user = scratch.path / "user";
    for (const fs::path& folder : {shared, runtime, user}) fs::create_directories(folder);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("TMPDIR", shared.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    qv::G().gUserPath = user.string() + "/";

    const Figure reference = Time([] { qv::RemoveStaleTemporaries(); });
    std::printf("sweep without the names: %.1f ms wall %.1f ms cpu\n", reference.wall, reference.cpu);
    struct Kind {
        const char* name;
        std::optional<uid_t> owner;
    };
    bool missed = false;
    for (const Kind& kind : {Kind{"the user's own of that namespace", std::nullopt}, Kind{"another user's", 65534u}}) {
        if (kind.owner && ::geteuid() != 0) {
            std::printf("%s: left out (needs root)\n", kind.name);
            continue;
        }
        const auto names = qv::LeaveNamesOfAnUnseenNamespace(shared, count, kind.owner);
        const Figure f = Time([] { qv::RemoveStaleTemporaries(); });
        const double added = f.wall - reference.wall;
        std::printf("sweep with %d names, %s: %.1f ms wall %.1f ms cpu, %+.1f ms beside the reference (target < 1000)\n",
                    count, kind.name, f.wall, f.cpu, added);
        missed = missed || added >= 1000;
        for (const fs::path& name : names) fs::remove(name);
    }
    std::printf("load %s\n", LoadAverage().c_str());
    return missed ? 1 : 0;
}
