// The program's own icon (resources/Quvarn215.svg: a telephone directory with a handset on its
// cover and index tabs), drawn from its outline at build time at each size a desktop asks for
// (qv-program-icon), so that every one is sharp.
#pragma once

#include <QIcon>

namespace qv {

QIcon ProgramIcon();
// Makes it the icon of every window of the program (the application's window icon).
void InstallProgramIcon();

}  // namespace qv
