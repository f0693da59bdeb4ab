// The sizes of sample directory that the generator makes.
//
//   profile  entries    places       masked numbers  for
//   tiny     3,000      hand-made    30              tests
//   demo     50,000     real (or hand-made) 100      the program on a machine without the disc
//   bench    1,000,000  whole country 10,000         the search benchmark
//   full     6,000,000  whole country 10,000         the memory check (area master about 240 MB)
//
// The hand-made places are the ones the program's own dictionaries know, so the demo's areas can be
// chosen in the program's area lists; the whole-country set (sampledata/ScaledPlaces.h) brings its
// own dictionaries. The demo lies in the real towns of the address master (tools/addressmaster)
// when one has been built, so a demo company has its town's real postal code; without one it uses
// the hand-made places. In every profile about 1% of the telephone numbers are shared by two to eight
// entries (tiny: 2%, so that a test finds several).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv::dirgen {

inline constexpr std::uint64_t kDefaultSeed = 20170401;

struct Profile {
    const char* name;
    std::size_t entries;
    bool wholeCountry;          // the procedurally grown places instead of the hand-made ones
    std::size_t maskedNumbers;  // numbers of the directory put on the masked-number list
    double sharedNumbers;       // part of the numbers that two to eight entries carry
    bool realPlaces = false;    // the address master's places when there is one
};

std::span<const Profile> Profiles();
// nullptr when there is no profile of that name.
const Profile* FindProfile(std::string_view name);

}  // namespace qv::dirgen
