// The stand-in of the outside map programs that the links start (the Zenrin map, its-mo NAVI,
// GrandMap, Super Mapple Digital's starter MappleKick): one program, copied under each name. It
// logs its name, its working folder and its arguments, and ends with 0. As MappleKick it answers
// the starter's questions: "-I" (installed) with 0 and "-V" with its version as the exit code.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "outside/mapstandin/StandInLog.h"

namespace {

constexpr int kMappleVersion = 17;

std::string BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string name = argc > 0 ? BaseName(argv[0]) : "";
    char cwd[PATH_MAX];
    std::vector<std::string> fields = {name, ::getcwd(cwd, sizeof cwd) ? cwd : ""};
    for (int i = 1; i < argc; ++i) fields.emplace_back(argv[i]);
    qv::standin::AppendLog(fields);
    if (name == "MappleKick" && argc == 2 && std::strcmp(argv[1], "-V") == 0) return kMappleVersion;
    return 0;
}
