// The program's binding of the enciphering library Nirasko.so: loaded from the program folder by
// full path for one build and freed after it, with a program-wide load count.
//
// Results: 0 loaded, 101 the library could not be loaded, 102 one of its functions is missing
// (each said in an error box naming the file), 103 a build asked while it is not loaded.
#pragma once

#include <filesystem>

#include "outside/Nirasko/NiraskoApi.h"

class QWidget;

namespace qv {

enum : int {
    kNiraskoLoaded = 0,
    kNiraskoLoadFailed = 101,
    kNiraskoNoFunction = 102,
    kNiraskoNotLoaded = 103,
};

inline constexpr const char* kNiraskoFile = "Nirasko.so";

// Counts the call, also when it then fails; loads folder/Nirasko.so unless it is loaded already
// and binds DCSXCreate, then DCSXCreate_TC. Messages go over owner.
int LoadNirasko(const std::filesystem::path& folder, QWidget* owner = nullptr);
// Lowers the count (never below 0); the last one frees the library.
void FreeNirasko();
// DCSXCreate's result, or 103 when the library is not loaded.
int NiraskoCreate(nirasko::TDCSXCreateParams& params, char (&fileName)[nirasko::kFileNameBufferSize], QWidget* window);
int NiraskoLoadCount();

}  // namespace qv
