// What names a disk across mounts: a stick plugged in again after another device took its name, a
// network or FUSE mount given another anonymous device number, a disk image on another loop device
// are each the disk they were, and another disk of the same layout in their place is not. The
// device number names none of them for longer than one mount.
#pragma once

#include <string>

namespace qv {

// The lasting name of the file system fd lies on, best first: the file system's UUID (its
// FS_IOC_GETFSUUID: ext4, XFS, Btrfs, tmpfs), the UUID or volume serial udev names its block
// device by (FAT, exFAT), the file system's own id (statfs's f_fsid, where it is not 0), the
// source and root of its mount (a network share, a FUSE mount), and last the device number. Empty
// when fd tells none.
std::string DiskIdOf(int fd);

}  // namespace qv
