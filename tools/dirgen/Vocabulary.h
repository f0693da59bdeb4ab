// The words company names are made of, each with its reading, as CP932 text.
//
// Readings are half-width katakana with small kana written large (ｼﾖｳｼﾞ), as the directory spells
// them. Some brand words hold small kana (トップ, ジャパン) so that names exercise the search's
// folding of small kana.
#pragma once

#include <string>
#include <vector>

#include "platform/text/WidthConvert.h"

namespace qv::dirgen {

struct Word {
    std::string text;  // CP932, double-byte
    std::string kana;  // CP932, half-width
};

struct Vocabulary {
    std::vector<Word> surnames;    // 山田
    std::vector<Word> placeWords;  // 東洋, 関東
    std::vector<Word> brands;      // サンライズ
    std::vector<Word> trades;      // 商事, 工業: the trade of a company outside the categories
    std::vector<Word> buildings;   // 第一ビル
    std::vector<Word> branches;    // 支店, 営業所
    std::vector<Word> categoryWords;  // parallel to Categories()
    Word rare;                     // kRareWord
};

// Built once; safe to call from any thread.
const Vocabulary& Words();

// Full-width digits of n ("１２").
using width::FullWidthNumber;

}  // namespace qv::dirgen
