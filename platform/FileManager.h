// Showing a folder through the desktop's file manager (the freedesktop interface
// org.freedesktop.FileManager1 on the session bus), the way to hand over a folder that may have been
// swapped for a file since it was checked: the desktop's opener types what it is handed by its name
// and would open a file that took the folder's place with the program its name says.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace qv {

// Asks the file manager on bus to show the folder at path (absolute) selected in the folder that
// holds it (ShowItems): a file manager opens nothing it shows so, whatever the path is by then.
// Never waits for the window; the bus is asked at most two seconds whether a file manager is there
// or can be started. False when none is (no session bus, no file manager).
bool ShowInFileManager(const QDBusConnection& bus, const QString& path);

inline constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";
inline constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";

}  // namespace qv
