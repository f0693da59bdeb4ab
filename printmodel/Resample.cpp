/*
 * Scales a 24-bit picture to a virtual size and writes one rectangle of it. ResampleRect checks
 * its arguments, brings the bitmaps to 24 bits and hands over to a plain copy or to one of three
 * filters. A filter first works out which source columns feed the destination columns, then walks
 * the destination rows: source rows are filtered along x into a RowCache, and the cached rows are
 * mixed along y. Coordinates in part belong to the virtual picture, while origin belongs to the
 * destination, so positions are computed from part and bytes are written from origin.
 */
#include "printmodel/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qv {
namespace {

using i64 = std::int64_t;

// Where the virtual picture's pixels fall on one axis of the source, in 16.16: the centre of
// pixel d maps to (d + 0.5) x s - 0.5.
struct Axis {
    i64 start = 0, step = 0;
    Axis(int sourceSize, int size) {
        const double s = double(sourceSize) / size;
        // Adding 0.5 before truncating rounds the positive step to the nearest 1/65536. Reducing
        // 400 pixels to 100 gives s = 4, step = 262144 and start = 98304, so pixel 0 falls at 1.5,
        // the middle of source pixels 0 to 3, and pixel 1 at 5.5.
        step = i64(std::trunc(s * 65536 + 0.5));
        start = i64(std::trunc((s * 0.5 - 0.5) * 65536 + 0.5));
    }
    // When enlarging, start is negative, so the first positions lie before source pixel 0; near
    // the far end they can pass the last pixel. The tap functions have to handle both.
    i64 At(int d) const { return start + d * step; }
};

// Cubic convolution kernel: 1 at distance 0, and 0 at distances 1, 2 and beyond, so a position
// exactly on a source pixel returns that pixel. Between 1 and 2 it is negative (-0.125 at 1.5),
// which sharpens edges but lets results leave 0..255.
double Kernel(double t) {
    t = std::abs(t);
    if (t < 1) return 1 - 2 * t * t + t * t * t;
    if (t < 2) return 4 - 8 * t + 5 * t * t - t * t * t;
    return 0;
}

// Built once, on the first call, and shared afterwards. Row 0 is {0, 65536, 0, 0}, the pixel
// itself; row 128, halfway between two pixels, is {-8192, 40960, 40960, -8192}, which adds up to
// 65536.
const std::array<std::array<std::int32_t, 4>, 256>& BicubicTable() {
    static const auto table = [] {
        std::array<std::array<std::int32_t, 4>, 256> t{};
        for (int p = 0; p < 256; ++p) {
            const double u = p / 256.0;
            const double d[4] = {1 + u, u, 1 - u, 2 - u};
            for (int k = 0; k < 4; ++k) t[p][k] = std::int32_t(std::lround(Kernel(d[k]) * 65536));
        }
        return t;
    }();
    return table;
}

// The cast alone would wrap an overshoot, turning 260 into 4, a dark dot in a bright area.
std::uint8_t Clamp255(i64 v) { return std::uint8_t(std::clamp<i64>(v, 0, 255)); }

const std::uint8_t* Row(const Dib& d, int y) { return d.bits.data() + std::size_t(y) * d.Stride(); }
std::uint8_t* Row(Dib& d, int y) { return d.bits.data() + std::size_t(y) * d.Stride(); }

// Source rows filtered along x, kept for the next destination rows: index -> row.
template <class T>
class RowCache {
public:
    // Tag -1 marks an empty slot; it cannot match a row index, which is 0 or more.
    RowCache(int count, std::size_t length) : tags_(count, -1), rows_(count, std::vector<T>(length)) {}
    template <class Fill>
    const std::vector<T>& Get(int index, Fill fill) {
        // Rows whose indexes differ by less than the slot count land in different slots, so
        // references to a window of neighbouring rows stay valid together. A returned reference
        // holds its row until an index sharing its slot is fetched.
        const int slot = index % int(tags_.size());
        if (tags_[slot] != index) {
            fill(index, rows_[slot]);
            tags_[slot] = index;
        }
        return rows_[slot];
    }

private:
    std::vector<int> tags_;
    std::vector<std::vector<T>> rows_;
};

void Copy(const Dib& src, Dib& dst, TPoint origin, const TRect& part) {
    for (int y = part.Top; y < part.Bottom; ++y)
        std::memcpy(Row(dst, origin.Y + y - part.Top) + 3 * origin.X, Row(src, y) + 3 * part.Left, std::size_t(3) * part.Width());
}

void Bilinear(const Dib& src, Dib& dst, int width, int height, TPoint origin, const TRect& part) {
    const int sw = src.width, sh = src.height, w = part.Width();
    struct Tap {
        int i0, i1;
        i64 f;
    };
    // Splits a 16.16 position into two neighbours and the share of the second: 163840 (2.5) gives
    // pixels 2 and 3 with f = 32768. Before the first or from the last pixel on, both neighbours
    // are the edge pixel, so nothing outside the source is read.
    auto tap = [](i64 pos, int size) {
        if (pos < 0) return Tap{0, 0, 0};
        const int i = int(pos >> 16);
        if (i >= size - 1) return Tap{size - 1, size - 1, 0};
        return Tap{i, i + 1, pos & 0xFFFF};
    };
    const Axis ax(sw, width), ay(sh, height);
    std::vector<Tap> xs(w);
    for (int x = 0; x < w; ++x) xs[x] = tap(ax.At(part.Left + x), sw);
    RowCache<std::uint8_t> cache(2, std::size_t(3) * w);
    auto fill = [&](int index, std::vector<std::uint8_t>& out) {
        const std::uint8_t* s = Row(src, index);
        for (int x = 0; x < w; ++x) {
            const Tap& t = xs[x];
            // The two weights add up to 65536, so the result stays within 0..255 without a clamp;
            // 32768 is the half that rounds the shift.
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = std::uint8_t((s[3 * t.i0 + c] * (65536 - t.f) + s[3 * t.i1 + c] * t.f + 32768) >> 16);
        }
    };
    for (int y = part.Top; y < part.Bottom; ++y) {
        const Tap t = tap(ay.At(y), sh);
        // i0 and i1 are equal or consecutive, so with two slots fetching r1 cannot overwrite r0.
        // Going down the picture, a row already filtered for the line above is reused.
        const std::vector<std::uint8_t>& r0 = cache.Get(t.i0, fill);
        const std::vector<std::uint8_t>& r1 = cache.Get(t.i1, fill);
        std::uint8_t* d = Row(dst, origin.Y + y - part.Top) + 3 * origin.X;
        for (int k = 0; k < 3 * w; ++k) d[k] = std::uint8_t((r0[k] * (65536 - t.f) + r1[k] * t.f + 32768) >> 16);
    }
}

void Bicubic(const Dib& src, Dib& dst, int width, int height, TPoint origin, const TRect& part) {
    const int sw = src.width, sh = src.height, w = part.Width();
    const auto& table = BicubicTable();
    struct Tap {
        int i[4];
        const std::int32_t* weight;
    };
    // Takes the pixel before the position, the one at it and two after, with the fraction cut to
    // 256 phases. Position 163840 (2.5) uses pixels 1 to 4 and phase 128. Indexes outside the
    // source repeat the edge pixel: position -16383 has floor -1 and uses 0, 0, 0, 1.
    auto tap = [&](i64 pos, int size) {
        Tap t;
        const int i = int(pos >> 16);  // floor: the shift of a negative position rounds down
        for (int k = 0; k < 4; ++k) t.i[k] = std::clamp(i - 1 + k, 0, size - 1);
        t.weight = table[(pos & 0xFFFF) >> 8].data();
        return t;
    };
    const Axis ax(sw, width), ay(sh, height);
    std::vector<Tap> xs(w);
    for (int x = 0; x < w; ++x) xs[x] = tap(ax.At(part.Left + x), sw);
    // Rows filtered along x keep their full precision (value x 65536) for the pass along y.
    RowCache<std::int32_t> cache(4, std::size_t(3) * w);
    auto fill = [&](int index, std::vector<std::int32_t>& out) {
        const std::uint8_t* s = Row(src, index);
        for (int x = 0; x < w; ++x) {
            const Tap& t = xs[x];
            const std::uint8_t *p0 = s + 3 * t.i[0], *p1 = s + 3 * t.i[1], *p2 = s + 3 * t.i[2], *p3 = s + 3 * t.i[3];
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = p0[c] * t.weight[0] + p1[c] * t.weight[1] + p2[c] * t.weight[2] + p3[c] * t.weight[3];
        }
    };
    for (int y = part.Top; y < part.Bottom; ++y) {
        const Tap t = tap(ay.At(y), sh);
        const std::int32_t* r[4];
        // After clamping, the four indexes still lie within four consecutive rows, so the four
        // slots do not evict one another and the pointers stay valid for the whole line.
        for (int k = 0; k < 4; ++k) r[k] = cache.Get(t.i[k], fill).data();
        const i64 w0 = t.weight[0], w1 = t.weight[1], w2 = t.weight[2], w3 = t.weight[3];
        std::uint8_t* d = Row(dst, origin.Y + y - part.Top) + 3 * origin.X;
        // Both passes scale by 65536, so the sum is the value x 2^32; 1 << 31 is the rounding
        // half. The weights are widened to 64 bits because these products do not fit in 32.
        for (int k = 0; k < 3 * w; ++k)
            d[k] = Clamp255((r[0][k] * w0 + r[1][k] * w1 + r[2][k] * w2 + r[3][k] * w3 + (i64(1) << 31)) >> 32);
    }
}

// The source pixels a destination pixel covers on one axis, each weighted by its covered part in
// 1/256.
struct Span {
    int first = 0;
    std::vector<std::int32_t> weights;
};
// Works with pixel edges, not centres: pixel d covers d x step up to (d + 1) x step, so the axis
// start is unused. Reducing 5 pixels to 2 has a step of 2.5: pixel 0 gets source 0, 1, 2 with
// weights 256, 256, 128, and pixel 1 gets 2, 3, 4 with 128, 256, 256.
std::vector<Span> Spans(int sourceSize, int size, int from, int to) {
    const Axis axis(sourceSize, size);
    const i64 end = i64(sourceSize) << 16;
    std::vector<Span> spans(to - from);
    for (int d = from; d < to; ++d) {
        // The step is rounded, so the last edge may pass the source; cutting at end keeps the
        // indexes inside it.
        const i64 a = std::min(d * axis.step, end), b = std::min((d + 1) * axis.step, end);
        Span& s = spans[d - from];
        s.first = int(a >> 16);
        for (i64 i = a >> 16; (i << 16) < b; ++i) {
            const i64 covered = std::min(b, (i + 1) << 16) - std::max(a, i << 16);
            s.weights.push_back(std::int32_t((covered + 128) >> 8));
        }
        if (s.weights.empty()) {  // a destination pixel past the rounded end repeats the last one
            s.first = sourceSize - 1;
            s.weights.push_back(256);
        }
    }
    return spans;
}

void AreaAverage(const Dib& src, Dib& dst, int width, int height, TPoint origin, const TRect& part) {
    const int w = part.Width();
    const std::vector<Span> xs = Spans(src.width, width, part.Left, part.Right);
    const std::vector<Span> ys = Spans(src.height, height, part.Top, part.Bottom);
    // Multiplying by these inverses replaces a division by the covered length. For 5 to 2, invX is
    // 26214: a grey of 100 sums to 64000 along x, and the scaling gives 25600, which is 100 x 256.
    const i64 invX = i64(std::trunc(65536.0 * width / src.width + 0.5)), invY = i64(std::trunc(65536.0 * height / src.height + 0.5));
    // A row averaged along x: value x 256.
    RowCache<std::int32_t> cache(2, std::size_t(3) * w);
    auto fill = [&](int index, std::vector<std::int32_t>& out) {
        const std::uint8_t* s = Row(src, index);
        for (int x = 0; x < w; ++x) {
            const Span& span = xs[x];
            i64 sum[3] = {0, 0, 0};
            const std::uint8_t* p = s + 3 * span.first;
            for (std::int32_t weight : span.weights) {
                sum[0] += p[0] * weight;
                sum[1] += p[1] * weight;
                sum[2] += p[2] * weight;
                p += 3;
            }
            for (int c = 0; c < 3; ++c) out[3 * x + c] = std::int32_t((sum[c] * invX + 32768) >> 16);
        }
    };
    std::vector<i64> sum(std::size_t(3) * w);
    for (int y = 0; y < part.Height(); ++y) {
        const Span& span = ys[y];
        std::fill(sum.begin(), sum.end(), 0);
        for (std::size_t j = 0; j < span.weights.size(); ++j) {
            // Spans may be longer than two rows; that is fine because r is used up before the next
            // Get. The second slot pays off at borders: in the 5 to 2 case source row 2 ends one
            // span and starts the next.
            const std::vector<std::int32_t>& r = cache.Get(span.first + int(j), fill);
            const i64 weight = span.weights[j];
            for (int k = 0; k < 3 * w; ++k) sum[k] += r[k] * weight;
        }
        // Here y counts from the top of part, because ys was built starting at part.Top.
        std::uint8_t* d = Row(dst, origin.Y + y) + 3 * origin.X;
        // The first shift applies the inverse and leaves value x 65536; the second brings it back
        // to a byte. Both round.
        for (int k = 0; k < 3 * w; ++k) d[k] = Clamp255((((sum[k] * invY + 32768) >> 16) + 32768) >> 16);
    }
}

}  // namespace

// Phases outside 0..255 take the nearest end of the table: 300 returns the weights of 255.
std::array<std::int32_t, 4> BicubicWeights(int phase) { return BicubicTable()[std::clamp(phase, 0, 255)]; }

void ResampleBitmap(Dib* source, Dib* dest, int width, ResampleMode mode, int height) {
    ResampleRect(source, dest, width, mode, TPoint{0, 0}, TRect{0, 0, width, height}, height);
}

void ResampleRect(Dib* source, Dib* dest, int width, ResampleMode mode, TPoint origin, TRect part, int height) {
    // All checks come before the first conversion, so a refused call leaves both bitmaps as they
    // were.
    if (!source || source->IsEmpty() || width <= 0 || height <= 0) return;
    if (part.IsEmpty() || part.Left < 0 || part.Top < 0 || part.Right > width || part.Bottom > height) return;
    if (origin.X < 0 || origin.Y < 0) return;
    if (dest && (dest->width < origin.X + part.Width() || dest->height < origin.Y + part.Height())) return;

    if (source->bitsPerPixel != 24) *source = To24Bit(*source);
    // Without dest the filter still reads source while it writes, so it needs a separate target.
    // That target holds just part, hence the origin of 0, 0; it replaces source once the filter is
    // done.
    Dib temporary;
    Dib* target = dest;
    if (!dest) {
        temporary = Dib::Make(part.Width(), part.Height(), 24);
        target = &temporary;
        origin = {0, 0};
    } else if (dest->bitsPerPixel != 24) {
        *dest = To24Bit(*dest);
    }

    // An unchanged size is copied whatever the mode. Area needs both sides strictly smaller: 100 x
    // 100 to 50 x 100 goes to Bicubic.
    if (width == source->width && height == source->height) Copy(*source, *target, origin, part);
    else if (mode == ResampleMode::Bilinear) Bilinear(*source, *target, width, height, origin, part);
    else if (mode == ResampleMode::Area && width < source->width && height < source->height)
        AreaAverage(*source, *target, width, height, origin, part);
    else Bicubic(*source, *target, width, height, origin, part);

    if (!dest) *source = std::move(temporary);
}

}  // namespace qv
