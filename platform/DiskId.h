// What names a disk across mounts: a stick plugged in again after another device took its name, a
// network or FUSE mount given another anonymous device number, a disk image on another loop device
// are each the disk they were, and another disk of the same layout in their place is not. The
// device number names none of them for longer than one mount: a disk that shows nothing better is
// named by it, and such a name tells neither that a disk is the one noted nor that it is another.
#pragma once

#include <string>

#include <sys/types.h>

namespace qv {

// The lasting name of the file system fd lies on (DiskIdFrom of what it shows). Empty when fd
// tells none.
std::string DiskIdOf(int fd);

// What a file system shows of itself.
struct DiskFacts {
    unsigned long long type = 0;  // statfs's f_type
    dev_t dev = 0;                // the device number
    std::string uuid;             // its UUID, as FS_IOC_GETFSUUID (hex) or udev (its own spelling) gives it
    std::string fsid;             // statfs's f_fsid in hex; empty where it is 0
    std::string mount;            // "<type> <source> <root>" of its mount; empty: not found
};
// The name of a disk, best first: the file system's UUID (its FS_IOC_GETFSUUID: ext4, XFS, Btrfs,
// tmpfs), or the UUID or volume serial udev names its block device by (FAT, exFAT), spelled one way
// (hex in lower case, no dashes); the file system's own id where it is folded from its UUID
// (statfs's f_fsid on ext2/3/4 and Btrfs); the source and root of the mount of an anonymous device
// (a network share, a FUSE mount); and last the device number, which lasts no longer than a plug.
std::string DiskIdFrom(const DiskFacts& facts);

// Whether the disk a note names (noted) is the one seen now. Other only where both are lasting
// names of one kind (two UUIDs, two shares): another disk in the noted one's place, which may come
// back. Unknown where either is a device number or they are names of two kinds (a UUID not seen
// then, seen now): nothing tells, and the file is taken as changed rather than waited for.
enum class DiskMatch { Same, Other, Unknown };
DiskMatch CompareDisks(const std::string& noted, const std::string& now);

}  // namespace qv
