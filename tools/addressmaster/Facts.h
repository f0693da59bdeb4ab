// The two 47-row tables of the master (README.md names their sources).
#pragma once

namespace qv::addressmaster {

struct PrefectureFacts {
    const char* capitalAreaCode;  // fixed-line code of the prefecture's capital
    double latitude;              // the prefectural office, degrees (world geodetic system)
    double longitude;
};

// Facts of prefecture 1-47; nullptr for any other number.
const PrefectureFacts* FactsOf(int prefecture);

}  // namespace qv::addressmaster
