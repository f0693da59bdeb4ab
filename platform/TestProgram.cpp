// Whether this process is one of the test programs. Compiled twice from this file: into
// QvPlatform without QV_TEST_OVERRIDES (the program and its tools), and with it into the object
// library QvTestOverrides that every test program links; an object linked into a program is
// chosen before an archive's member of the same name, so the test programs get the true one.
#include "platform/Folders.h"

namespace qv::folders {

bool IsTestProgram() {
#ifdef QV_TEST_OVERRIDES
    return true;
#else
    return false;
#endif
}

}  // namespace qv::folders
