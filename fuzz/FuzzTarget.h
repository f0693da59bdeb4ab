// What every fuzz target gives besides LLVMFuzzerTestOneInput, and the helpers the targets share.
//
// A target is one reader of outside bytes driven as the program drives it. It returns 0 for every
// input; a fault shows as a sanitizer report, an uncaught exception, an abort or a hang. The seed
// corpus of a target is written through the project's own writers (WriteSeeds), so it follows the
// formats as they change; the replay program writes it before it replays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace qv::fuzz {

// Writes the target's seed files into folder, which exists and is empty. Defined by each target.
void WriteSeeds(const std::filesystem::path& folder);

// One seed file.
void WriteSeed(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// The bytes of an input.
inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder private to this process, made on first use and removed at exit.
const std::filesystem::path& ScratchDir();

// A file of the scratch folder holding bytes, for the readers that take a path. name may hold
// folders below the scratch folder; they are made. The file is written anew each time: a new inode
// and a modification time no earlier file had. Also the way to copy a file for each input (keep its
// bytes, put them anew): fs::copy_file fails when libFuzzer's timer signal interrupts it, which
// stops a fuzzing run with a crash that is none, while the stream's writes retry.
std::filesystem::path PutFile(std::string_view name, std::string_view bytes);

// The whole file; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& file);

// For the readers that need Qt: a QApplication on the offscreen platform, made once, with a message
// box service that answers every box as its default button would, so that no box waits.
void StartQt();

}  // namespace qv::fuzz
