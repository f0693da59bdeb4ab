// Whole writes and whole reads on a file descriptor, for the readers and writers of our own files.
// Both retry what a signal interrupted; a write that makes no progress counts as a failure rather
// than a loop without end.
#pragma once

#include <functional>
#include <string_view>

namespace qv {

// Writes all of bytes. False when a write fails (errno set) or writes nothing.
bool WriteAll(int fd, std::string_view bytes);

// Reads fd to its end in chunks and hands each chunk to take, which returns false to stop early.
// False when a read fails (errno set); a stop by take is not a failure: a take that writes keeps
// its own failure and the caller checks it, or a copy that a full disk stopped counts as whole.
bool ReadChunks(int fd, const std::function<bool(std::string_view chunk)>& take);

}  // namespace qv
