// A small random-number generator whose output is the same on every machine and compiler (the
// standard library's distributions are not), for sample data that must come out byte for byte the
// same from the same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::sampledata {

// SplitMix64: a 64-bit state stepped by a constant and mixed; good enough for sample data, and
// cheap to seed from any pair of numbers, so that each item can have a stream of its own.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    Random(std::uint64_t seed, std::uint64_t stream) : state_(Mix(seed ^ Mix(stream + 0x632BE59BD9B4E019ull))) {}

    std::uint64_t Next() {
        state_ += 0x9E3779B97F4A7C15ull;
        return Mix(state_);
    }
    // 0 to n-1 (n > 0), by the high half of a 128-bit product: no division, no rejection loop.
    std::uint32_t Below(std::uint32_t n) {
        return static_cast<std::uint32_t>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
    }
    // lo to hi, both included.
    int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<std::uint32_t>(hi - lo + 1))); }
    // [0, 1) with 53 bits.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double p) { return Unit() < p; }
    // Index into weights (not all zero), chosen in proportion to them.
    template <typename T>
    std::size_t Weighted(std::span<const T> weights) {
        double total = 0;
        for (const T& w : weights) total += static_cast<double>(w);
        double x = Unit() * total;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            x -= static_cast<double>(weights[i]);
            if (x < 0) return i;
        }
        return weights.size() - 1;
    }

    static std::uint64_t Mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

}  // namespace qv::sampledata
