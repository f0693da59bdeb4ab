// A line file's run held open in a process of its own, for the tests of the next start: started
// in a second UTS namespace it is a run of another machine that shares the user's folder. It
// writes over argv[1] (its run notes in argv[2]), says "ready <machine>" once lines have reached
// the file, and abandons the run when its input ends; exit code 0 when the file was put back.
// "--start NOTES": the next start on this machine instead, one line per run it told of, its
// outcome's number.
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/LineFile.h"
#include "platform/RunRecovery.h"
#include "platform/process/ProcessFacts.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    if (std::string(argv[1]) == "--start") {
        for (const qv::RecoveredRun& r : qv::RecoverRuns(argv[2])) std::printf("%d\n", static_cast<int>(r.outcome));
        return 0;
    }
    qv::TLineFile::SetRunNotes(argv[2]);
    qv::TLineFile f;
    if (!f.Open(argv[1], qv::TLineFile::Mode::Create)) return 1;
    for (int i = 0; i < 6000; ++i) f.WriteLine(std::string(99, 'h'));
    std::printf("ready %s\n", qv::process::HostName().c_str());
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    f.Abandon();
    return f.LastProblem() == qv::TLineFile::Problem::None ? 0 : 3;
}
