// The text rules that the name edits share: the reading of a composition in half-width katakana,
// the decision when a composition has become worth asking the name dictionary about, and the
// positions counted in CP932 bytes that the search forms work with.
#pragma once

#include <string>

#include <QString>

namespace qv {

// The reading in half-width form: hiragana (and the long-vowel mark and the two stops) through the
// name edits' own table, voiced hiragana into a kana and its mark, then every remaining full-width
// letter, digit and katakana to half width. Anything else (kanji) is kept.
QString ToHalfKana(const QString& wide);

// A CP932 text without its double-byte characters.
std::string DropDoubleByte(const std::string& cp932);

// Whether the reading (CP932, half-width) typed so far should be looked up now. pending says the
// reading ended in Latin letters last time (the romaji of a kana not finished yet); it is set,
// kept or left for the caller, who clears it after asking.
bool RomajiAsks(bool& pending, const std::string& reading);

// Positions in a text counted in characters and in CP932 bytes (a double-byte character counts
// twice). A byte position inside a character counts that character as reached.
int CharsToBytes(const QString& text, int chars);
int BytesToChars(const QString& text, int bytes);

}  // namespace qv
