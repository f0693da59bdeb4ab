#include "tools/manual/ManualIndex.h"

#include <QCollator>
#include <QFile>
#include <QLocale>

#include <stdexcept>

#include "tools/manual/ManualText.h"

namespace qv::manual {

namespace {

bool IsKanji(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || u == 0x3005 /* 々 */ || u == 0x30F6 /* ヶ */;
}

bool IsKana(const QString& s) {
    for (const QChar c : s)
        if (!(c.unicode() >= 0x3041 && c.unicode() <= 0x30FF)) return false;
    return !s.isEmpty();
}

const QCollator& Japanese() {
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Japanese, QLocale::Japan)};
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

}  // namespace

IndexReadings ReadIndexReadings(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) throw ManualTextError(path, 0, "cannot be read");
    IndexReadings readings;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n'));
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
        const QStringList f = text.split(QLatin1Char('\t'));
        if (f.size() != 2 || f[0].isEmpty() || !IsKanji(f[0][0]) || !IsKana(f[1]))
            throw ManualTextError(path, line, "a line is a word beginning with a kanji, a tab and its reading in kana");
        if (!readings.emplace(f[0], f[1]).second) throw ManualTextError(path, line, "the word has a reading already");
    }
    return readings;
}

QString IndexTerm(const QString& term) { return term.trimmed(); }

std::vector<IndexReadingPart> IndexReadingParts(const QString& term, const IndexReadings& readings) {
    const QString t = IndexTerm(term);
    qsizetype at = 0;
    while (at < t.size() && !t[at].isLetterOrNumber()) ++at;
    std::vector<IndexReadingPart> parts;
    while (at < t.size()) {
        const QChar c = t[at];
        if (!IsKanji(c)) {
            // Katakana as hiragana (the long vowel mark and the middle dot stay).
            const char16_t u = c.unicode();
            parts.push_back({at, 1, (u >= 0x30A1 && u <= 0x30F6) ? QString(QChar(char16_t(u - 0x60))) : QString(c), false});
            ++at;
            continue;
        }
        // The longest word of the table that starts here: the table is sorted, so the candidates
        // lie before the first word greater than the rest of the term.
        qsizetype best = 0;
        QString bestReading;
        for (auto it = readings.upper_bound(t.mid(at)); it != readings.begin();) {
            --it;
            if (it->first[0] != c) break;
            if (t.mid(at).startsWith(it->first) && it->first.size() > best) {
                best = it->first.size();
                bestReading = it->second;
            }
        }
        if (best == 0)
            throw std::runtime_error("the index term \"" + t.toStdString() + "\" has no reading for " + QString(c).toStdString() +
                                     ": add it to text/index-readings.tsv");
        parts.push_back({at, best, bestReading, true});
        at += best;
    }
    return parts;
}

QString IndexReading(const QString& term, const IndexReadings& readings) {
    QString reading;
    for (const IndexReadingPart& part : IndexReadingParts(term, readings)) reading += part.reading;
    return reading;
}

bool IndexBefore(const QString& a, const QString& b, const IndexReadings& readings) {
    const int byReading = Japanese().compare(IndexReading(a, readings), IndexReading(b, readings));
    if (byReading != 0) return byReading < 0;
    return Japanese().compare(IndexTerm(a), IndexTerm(b)) < 0;
}

}  // namespace qv::manual
