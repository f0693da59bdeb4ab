// What names a disk across mounts: a stick plugged in again after another device took its name, a
// network mount given another anonymous device number, a disk image on another loop device are each
// the disk they were, and another disk of the same layout in their place is not. The device number
// names none of them for longer than one mount: a disk that shows nothing better is named by it,
// and such a name tells neither that a disk is the one noted nor that it is another. A disk that
// lives in memory (tmpfs) is named for its one mount: mounted anew (after a reboot) it is another,
// empty one, and the one named is gone for good.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

namespace qv {

// The lasting name of the file system fd lies on (DiskIdFrom of what it shows). Empty when fd
// tells none.
std::string DiskIdOf(int fd);

// Where udev names block devices by their volumes' UUIDs.
inline constexpr const char* kUdevUuids = "/dev/disk/by-uuid";
// The name an entry of folder (udev's links by UUID, kUdevUuids) gives the block device dev, as
// udev spelled it; empty where none leads to it, and for an anonymous device number.
std::string UdevUuid(dev_t dev, const std::string& folder);

// What a file system shows of itself.
struct DiskFacts {
    unsigned long long type = 0;  // statfs's f_type
    dev_t dev = 0;                // the device number
    std::string uuid;             // its UUID, as FS_IOC_GETFSUUID (hex) or udev (its own spelling) gives it
    std::string fsid;             // statfs's f_fsid in hex; empty where it is 0
    std::string mount;            // "<type> <source> <root>" of its mount; empty: not found
};
// The name of a disk, best first: the file system's UUID (its FS_IOC_GETFSUUID: ext4, XFS, Btrfs),
// or the UUID or volume serial udev names its block device by (FAT, exFAT), or where no udev names
// it, the one its block device holds, read as udev reads it (a stick a FUSE driver mounts through
// its device: exfat-fuse, ntfs-3g), spelled one way (hex in lower case, no dashes); the file
// system's own id where it is folded from its UUID (statfs's f_fsid on ext2/3/4 and Btrfs); the
// source and root of the mount of an anonymous device where its source names a place on the
// network (a share: "server:/export", "//server/share"), not where it is a word that every such
// mount shows (a FUSE mount's "fusefat"); and last the device number, which lasts no longer than a
// plug. A tmpfs's UUID, made at each mount, names that mount alone ("once").
std::string DiskIdFrom(const DiskFacts& facts);

// Whether the disk a note names (noted) is the one seen now: Same where the names are one. Where
// they differ: a name of one mount is Gone for good; a lasting name (a UUID, an id, a share) tells
// Other, another disk in the noted one's place (or the noted one named another way, which a wait
// that ends tells in time), and the noted one may come back. A noted device number tells nothing
// (Unknown), the same number now no more than another: the noted disk may be away and come back,
// and another disk may have its number; it is waited for, never taken as changed.
enum class DiskMatch { Same, Other, Unknown, Gone };
DiskMatch CompareDisks(const std::string& noted, const std::string& now);

// Whether the disk a name of one mount names (a tmpfs) is still mounted, somewhere: then it is
// away from where it was, not gone.
bool MountedNow(const std::string& noted);

// Whether the file system fd lies on keeps its files' inode numbers across mounts, as its mount's
// type tells (InodesLastOn): FAT and exFAT have none on the disk, and their drivers (the kernel's,
// exfat-fuse, fusefat) hand them out per mount, in the order files are looked up; an NTFS driver
// is not trusted to keep them either. There a file is known by what lasts: its place on the disk
// (PlaceOnDisk), its times and its bytes.
bool InodesLast(int fd);
// The rule by a mount's type, as the mount table spells it ("ext4", "fuseblk", "fuse.fusefat").
bool InodesLastOn(std::string_view type);
// When the file system fd lies on was made, as the birth time of its root folder tells it
// ("<seconds>.<nanoseconds>"): a disk formatted again under its old UUID or serial is another one
// of the same name. Empty where it is not told (no birth times; mounted from a folder below its root).
std::string DiskBornOf(int fd);
// Where the file open on fd lies on its disk: its path from the disk's root, as the mount table
// and the kernel's name of it tell, whatever the disk is mounted on. Empty where they do not tell.
std::string PlaceOnDisk(int fd);

}  // namespace qv
