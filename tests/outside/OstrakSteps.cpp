// The updater Ostrak with its steps shown, for the tests that stop it: every rename, link, unlink
// and sync it makes goes to standard output as "kind number name", and with a kind and N it kills
// itself right after its N-th step of that kind, as a kill or a power cut there would stop it. It
// ends with "not reached" when the update ended before that step. With pause it stops there
// instead (SIGSTOP), until it is continued, so that a test can run something beside it.
//
//     ostrak_steps [[pause] rename|link|unlink|sync N] -auto|-recover <update folder>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "outside/updater/Updater.h"

int main(int argc, char** argv) {
    using qv::updater::Step;
    static const char* const kinds[] = {"rename", "link", "unlink", "sync"};
    int stopKind = -1, stopAt = 0;
    int stopSignal = SIGKILL;
    if (argc == 6 && std::string(argv[1]) == "pause") {
        stopSignal = SIGSTOP;
        ++argv;
        --argc;
    }
    if (argc == 5) {
        for (int k = 0; k < 4; ++k)
            if (std::string(argv[1]) == kinds[k]) stopKind = k;
        stopAt = std::atoi(argv[2]);
        if (stopKind < 0 || stopAt <= 0) return 100;
        argv += 2;
        argc -= 2;
    }
    qv::updater::SetStepHook([&](Step step, int n, const std::filesystem::path& at) {
        std::printf("%s %d %s\n", kinds[static_cast<int>(step)], n, at.c_str());
        std::fflush(stdout);
        if (static_cast<int>(step) == stopKind && n == stopAt) std::raise(stopSignal);
    });
    const int result = qv::updater::RunUpdater(argc, argv);
    if (stopAt > 0) std::printf("not reached\n");
    return result;
}
