// How a My Number field shows its number: light red while the number is not a valid one, a card
// with the number's kind beside a valid one, and the digit count beside an invalid one. The
// settings dialog's common number and the entry editor's six fields show it alike.
#pragma once

#include <string>
#include <string_view>

class QPixmap;

namespace qv {

// A colour value with red in the low byte: light red.
inline constexpr int kInvalidMyNumberColor = 0xDFDFFF;

enum class MyNumberPicture { None, Individual, Corporate };

struct MyNumberStatus {
    bool valid = true;
    MyNumberPicture picture = MyNumberPicture::None;
    std::string countText;  // "11桁" (UTF-8), empty for an empty number
};

// Empty is valid; 12 digits are an individual number and 13 a corporate one, each with its check
// digit; anything else is invalid.
MyNumberStatus MyNumberStatusOf(std::string_view digits);

// The card of a valid number's kind; an empty picture for None.
QPixmap MyNumberPixmap(MyNumberPicture picture);

}  // namespace qv
