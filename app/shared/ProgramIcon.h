// The program's own icon (resources/Quvarn215.svg: a telephone directory with a handset on its
// cover and index tabs), drawn sharp at every size the desktop asks for.
#pragma once

#include <QIcon>

namespace qv {

QIcon ProgramIcon();
// Makes it the icon of every window of the program (the application's window icon).
void InstallProgramIcon();

}  // namespace qv
