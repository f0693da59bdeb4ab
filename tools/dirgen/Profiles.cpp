/*
 * Holds the fixed table of profiles and finds one by its exact, case-sensitive name; what callers
 * get points into static storage and stays valid throughout the run.
 */
#include "tools/dirgen/Profiles.h"

#include <array>

namespace qv::dirgen {
namespace {

constexpr std::array<Profile, 4> kProfiles = {{
    {"tiny", 3'000, false, 30, 0.02},
    {"demo", 50'000, false, 100, 0.01, true},
    {"bench", 1'000'000, true, 10'000, 0.01},
    {"full", 6'000'000, true, 10'000, 0.01},
}};

}  // namespace

std::span<const Profile> Profiles() { return kProfiles; }

const Profile* FindProfile(std::string_view name) {
    for (const Profile& p : kProfiles)
        if (name == p.name) return &p;
    return nullptr;
}

}  // namespace qv::dirgen
