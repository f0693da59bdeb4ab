// Reading a customer barcode back from a picture, as a scanner would: each bar's extent gives its
// kind, the kinds give the code characters, and those the postal code and the address number.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

namespace qv::testing {

// The kinds ('1' long, '2' upper, '3' lower, '4' timing) of the bars inside area of image, read
// across (vertical: downwards, the upper half on the right). Ink is anything darker than half.
inline std::string ReadBarKinds(const QImage& image, QRect area, bool vertical = false) {
    area = area.intersected(image.rect());
    auto dark = [&](int along, int across) {
        const int x = vertical ? area.right() - across : area.left() + along;
        const int y = vertical ? area.top() + along : area.top() + across;
        return qGray(image.pixel(x, y)) < 128;
    };
    const int length = vertical ? area.height() : area.width(), depth = vertical ? area.width() : area.height();
    struct Bar {
        int top, bottom;
    };
    std::vector<Bar> bars;
    bool inBar = false;
    for (int a = 0; a < length; ++a) {
        int top = -1, bottom = -1;
        for (int c = 0; c < depth; ++c)
            if (dark(a, c)) {
                if (top < 0) top = c;
                bottom = c;
            }
        if (top < 0) {
            inBar = false;
            continue;
        }
        if (!inBar) bars.push_back({top, bottom});
        bars.back().top = std::min(bars.back().top, top);
        bars.back().bottom = std::max(bars.back().bottom, bottom);
        inBar = true;
    }
    if (bars.empty()) return {};
    int top = depth, bottom = 0;
    for (const Bar& b : bars) {
        top = std::min(top, b.top);
        bottom = std::max(bottom, b.bottom);
    }
    const int slack = std::max(1, (bottom - top) / 6);
    std::string kinds;
    for (const Bar& b : bars) {
        const bool up = b.top <= top + slack, down = b.bottom >= bottom - slack;
        kinds += up && down ? '1' : up ? '2' : down ? '3' : '4';
    }
    return kinds;
}

// The postal code and address number that bar kinds spell ("1000005" + "1-9-1"), check character
// verified; "?" with the reason when they do not read.
inline std::string DecodeBarKinds(const std::string& kinds) {
    static const char* const kTable[19] = {"144", "114", "132", "312", "123", "141", "321", "213", "231", "411",
                                           "414", "324", "342", "234", "432", "243", "423", "441", "111"};
    if (kinds.size() != 67 || kinds.substr(0, 2) != "13" || kinds.substr(65) != "31") return "? frame " + kinds;
    std::vector<int> values;
    for (int i = 0; i < 21; ++i) {
        const std::string bars = kinds.substr(2 + 3 * std::size_t(i), 3);
        const auto at = std::find(std::begin(kTable), std::end(kTable), bars);
        if (at == std::end(kTable)) return "? code " + bars;
        values.push_back(int(at - std::begin(kTable)));
    }
    int sum = 0;
    for (int v : values) sum += v;
    if (sum % 19 != 0) return "? check";
    std::string text;
    for (int i = 0; i < 20; ++i) {
        const int v = values[std::size_t(i)];
        if (v <= 9) text += char('0' + v);
        else if (v == 10) text += '-';
        else if (v >= 11 && v <= 13 && i + 1 < 20 && values[std::size_t(i) + 1] <= 9) {
            text += char('A' + (v - 11) * 10 + values[std::size_t(++i)]);
        } else if (v == 14) break;  // the padding
        else return "? control";
    }
    return text;
}

}  // namespace qv::testing
