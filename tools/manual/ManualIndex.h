// The order of the manual's index: its terms by their readings in the order of the Japanese
// syllabary (五十音順), as Japanese indexes sort, a word of kanji by the reading that
// text/index-readings.tsv gives it.
#pragma once

#include <QString>

#include <filesystem>
#include <map>
#include <vector>

namespace qv::manual {

// Word (kanji, with a kana ending where that decides the reading) -> reading in hiragana.
using IndexReadings = std::map<QString, QString>;

// Reads the table ("word<TAB>reading" a line, "#" a comment); a broken line throws
// ManualTextError naming it.
IndexReadings ReadIndexReadings(const std::filesystem::path& file);

// The reading of a term: at each kanji the longest word of the table that starts there gives its
// reading, katakana read as hiragana, other characters as they are; marks and blanks before the
// first letter do not count. Throws std::runtime_error naming the term and the kanji that has no
// reading.
QString IndexReading(const QString& term, const IndexReadings& readings);

// How a term is read, piece by piece: each word of the table found in it (at, length in the term
// as IndexTerm gives it) with its reading, and every other character as it reads (katakana as
// hiragana, the rest as it is).
struct IndexReadingPart {
    qsizetype at = 0, length = 0;
    QString reading;
    bool fromTable = false;
};
std::vector<IndexReadingPart> IndexReadingParts(const QString& term, const IndexReadings& readings);

// A term as the index prints it: without blanks round it.
QString IndexTerm(const QString& term);

// Whether a comes before b in the index: by reading, the Japanese collation deciding (hiragana and
// katakana alike, a long vowel mark as its vowel), then by the term itself.
bool IndexBefore(const QString& a, const QString& b, const IndexReadings& readings);

}  // namespace qv::manual
