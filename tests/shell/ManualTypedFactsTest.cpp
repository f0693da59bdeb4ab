// The facts of the program stand in the manual's texts as references the build fills from the
// program ({{len:…}}, {{button:…}}, ...; tools/manual/ManualFacts.h), never typed: a typed fact
// reads right until the program changes, and no pattern over free text finds every wording of it.
// This reads the texts as written, references taken out, and fails naming the page on each fact of
// those kinds still typed: a number of characters, digits, entries, millimetres or percent; a
// quoted caption of a control of the page's windows (or of the window a {{NN}} of the sentence
// names); a button a step presses written bare before を押; a key; a window's title. The facts the
// program cannot give stand marked where they are ({{typed:words|why}}), and are counted and
// printed.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/shell/ManualPageReading.h"
#include "tests/support/TestFolders.h"
#include "tools/manual/ManualFacts.h"
#include "tools/manual/ManualText.h"

namespace qv::manual {
namespace typedfacts {
namespace {

namespace fs = std::filesystem;

QString U8(const std::string& s) { return QString::fromStdString(s); }
std::string Squeezed(const QString& s) { return WithoutBlanks(s.toStdString()); }

// 「a」 -> a
std::string Unquoted(const std::string& s) {
    const QString q = U8(s);
    return q.startsWith(QStringLiteral("「")) && q.endsWith(QStringLiteral("」")) ? Squeezed(q.mid(1, q.size() - 2)) : Squeezed(q);
}

// What the build's facts say the windows show: by context, the captions (labels, buttons, boxes,
// tabs) and the buttons' captions; every window's title.
struct Shown {
    std::map<int, std::set<std::string>> captions;
    std::set<std::string> buttons, titles;
    std::set<std::string> menus;  // every caption of a menu path
};

const Shown& WindowsShow() {
    static const Shown shown = [] {
        Shown s;
        for (const auto& [key, value] : BuiltFacts().All()) {
            const auto& [context, target, kind] = key;
            if (context == 0) continue;
            if (kind == "caption" || kind == "button") s.captions[context].insert(Unquoted(value));
            if (kind == "button") s.buttons.insert(Unquoted(value));
            if (kind == "title") s.titles.insert(Unquoted(value));
            if (kind == "menu")
                for (const QString& step : U8(value).split(QStringLiteral("→"))) s.menus.insert(Unquoted(step.toStdString()));
        }
        // The titles a window shows in its other states (index.tsv beside the pictures).
        std::ifstream index(test_folders::Program() / ".." / "manual" / "shots" / "index.tsv");
        for (std::string line; std::getline(index, line);)
            if (const auto tab = line.rfind('\t'); tab != std::string::npos) s.titles.insert(Squeezed(U8(line.substr(tab + 1))));
        s.titles.erase("");
        for (auto& [context, captions] : s.captions) captions.erase("");
        s.buttons.erase("");
        return s;
    }();
    return shown;
}

// Every message box's heading of every page, and each of its lines (a step may quote the first).
std::set<std::string> BoxHeadings(const fs::path& folder) {
    std::set<std::string> headings;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".md") continue;
        const ManualText text = ReadManualText(entry.path());
        for (const ManualEntry& e : text.Section("メッセージ").entries) {
            headings.insert(WithoutBlanks(e.name));
            for (const QString& part : U8(e.name).split(QLatin1Char(' '), Qt::SkipEmptyParts)) headings.insert(Squeezed(part));
        }
    }
    return headings;
}

struct Hit {
    int line;
    std::string kind, words;
};

struct Typed {
    int line;
    std::string words, why;
};

// The button's caption written bare right before を押: back over blanks, the longest run up to a
// mark or a blank that is a caption of buttons ("高度な設定方法に切り替えるを押", "ツールバーの絞り込み
// を押", "空のまま開くを押"; one letter only after a particle: "の次を押"); "ボタン" after it is no
// part of the caption. Empty when none is.
QString ButtonBefore(const QString& line, qsizetype at, const std::set<std::string>& buttons) {
    qsizetype end = at;
    while (end > 0 && (line[end - 1] == QLatin1Char(' ') || line[end - 1] == QChar(0x3000))) --end;
    static const QString marks = QStringLiteral(" 　、。「」（）〓");
    static const QString particles = QStringLiteral("のでにはとをが");
    qsizetype begin = end;
    while (begin > 0 && !marks.contains(line[begin - 1])) --begin;
    for (qsizetype from = begin; from < end; ++from) {
        // Inside a run of words, a caption of one letter only after a particle (のまま開く: 開く).
        if (from > begin && !particles.contains(line[from - 1]) && end - from < 2) continue;
        QString word = line.mid(from, end - from);
        if (word.endsWith(QStringLiteral("ボタン")) && word.size() > 3) word.chop(3);
        if (buttons.count(Squeezed(word))) return word;
    }
    return {};
}

std::vector<Hit> TypedFactsOf(const fs::path& file, int context, const std::set<std::string>& boxes, std::vector<Typed>& typed) {
    static const QRegularExpression reference(QStringLiteral("\\{\\{([^{}]*)\\}\\}"));
    static const QRegularExpression measure(
        QStringLiteral("(?<![0-9０-９])([0-9０-９]+(?:[,，][0-9０-９]{3})*)\\s*(文字|桁|件|mm|ｍｍ|%|％)"));
    static const QRegularExpression quoted(QStringLiteral("「([^「」]+)」"));
    static const QRegularExpression key(QStringLiteral(
        "(?<![A-Za-z])(?:(?:(?:Ctrl|Shift|Alt)\\s*[+＋]\\s*)+(?:[A-Za-z0-9]+|[^\\sA-Za-z0-9])|F(?:1[0-2]|[1-9])(?![0-9])|Esc|Enter|"
        "Tab|Delete|Del|Home|End|PageUp|PageDown|Insert|Backspace|BackSpace|Space)(?![A-Za-z])"));
    static const QRegularExpression page(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    const Shown& shown = WindowsShow();
    std::vector<Hit> hits;
    std::ifstream in(file);
    std::string raw;
    int number = 0;
    bool messages = false, menuList = false;
    while (std::getline(in, raw)) {
        ++number;
        if (raw.rfind("## ", 0) == 0) messages = raw == "## メッセージ";
        if (raw.rfind("#", 0) == 0) menuList = raw.rfind("### ", 0) == 0 && U8(raw).trimmed().endsWith(QStringLiteral("メニュー"));
        if (raw.rfind("#", 0) == 0) continue;  // the title and the headings: the tests read them against the windows
        QString written = U8(raw);
        // A menu's list names each command at its line's start, as the menu shows it: the index's
        // term, which the pages test reads against the menus.
        if (menuList && written.startsWith(QStringLiteral("- ")) && written.indexOf(QStringLiteral("：")) > 0)
            written = written.mid(written.indexOf(QStringLiteral("：")));
        // The contexts whose captions a quote of this line may be: the page's, and those its {{NN}} name.
        std::set<int> contexts = {context};
        for (auto p = page.globalMatch(written); p.hasNext();) contexts.insert(p.next().captured(1).toInt());
        QString line = written;
        for (auto r = reference.globalMatch(written); r.hasNext();) {
            const auto m = r.next();
            if (m.captured(1).startsWith(QStringLiteral("typed:"))) {
                const QString inner = m.captured(1).mid(6);
                const qsizetype bar = inner.indexOf(QLatin1Char('|'));
                typed.push_back({number, inner.left(bar).toStdString(), inner.mid(bar + 1).toStdString()});
            }
        }
        line.replace(reference, QStringLiteral("〓"));
        for (auto m = measure.globalMatch(line); m.hasNext();) {
            const auto found = m.next();
            // "1件だけ選んで", "2件以上": how many the user picks, no limit of the program.
            if (found.captured(2) == QStringLiteral("件") && QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("１"), QStringLiteral("２")}.contains(found.captured(1))) continue;
            hits.push_back({number, "measure", found.captured(0).toStdString()});
        }
        for (auto k = key.globalMatch(line); k.hasNext();) hits.push_back({number, "key", k.next().captured(0).toStdString()});
        for (auto q = quoted.globalMatch(line); q.hasNext();) {
            const auto found = q.next();
            const std::string words = Squeezed(found.captured(1));
            if (boxes.count(words)) continue;  // a message box's text, which ManualMessages reads from the sources
            // A box's own buttons, which its entry explains (「はい」で保存し…).
            if (messages && (words == "はい" || words == "いいえ" || words == "キャンセル" || words == "OK")) continue;
            const bool menu = line.mid(found.capturedEnd(), 1) == QStringLiteral("→") ||
                              (found.capturedStart() > 0 && line.mid(found.capturedStart() - 1, 1) == QStringLiteral("→"));
            bool caption = false;
            for (int c : contexts)
                if (const auto cs = shown.captions.find(c); cs != shown.captions.end() && cs->second.count(words)) caption = true;
            if (menu && (caption || shown.titles.count(words) || shown.menus.count(words)))
                hits.push_back({number, "menu", found.captured(0).toStdString()});
            else if (caption)
                hits.push_back({number, "caption", found.captured(0).toStdString()});
            else if (shown.titles.count(words))
                hits.push_back({number, "title", found.captured(0).toStdString()});
        }
        for (qsizetype at = line.indexOf(QStringLiteral("を押")); at >= 0; at = line.indexOf(QStringLiteral("を押"), at + 2)) {
            if (const QString word = ButtonBefore(line, at, shown.buttons); !word.isEmpty())
                hits.push_back({number, "button", word.toStdString() + " を押"});
        }
    }
    return hits;
}

TEST(ManualTypedFacts, NoFactOfTheProgramIsTyped) {
    const fs::path folder = test_folders::Source() / "tools/manual/text";
    const std::set<std::string> boxes = BoxHeadings(folder);
    std::map<std::string, int> files;  // name -> help context (0: the first-start chapter)
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".md") files[entry.path().filename().string()] = ContextOfTextFile(entry.path());
    int total = 0;
    std::string list, marked;
    int typedCount = 0;
    for (const auto& [name, context] : files) {
        std::vector<Typed> typed;
        const std::vector<Hit> hits = TypedFactsOf(folder / name, context, boxes, typed);
        for (const Typed& t : typed) marked += "\n  " + name + ":" + std::to_string(t.line) + ": 「" + t.words + "」: " + t.why;
        typedCount += int(typed.size());
        if (hits.empty()) continue;
        total += int(hits.size());
        std::string these;
        for (const Hit& h : hits) these += "\n  " + name + ":" + std::to_string(h.line) + ": " + h.kind + ": " + h.words;
        list += "\n" + name + ": " + std::to_string(hits.size()) + these;
        ADD_FAILURE() << name << " types " << hits.size() << " fact(s) of the program; write each as a reference"
                      << " ({{KIND:TARGET}}, tools/manual/README.md):" << these;
    }
    std::cout << "Facts typed outside a reference: " << total << list << std::endl;
    std::cout << "Facts the program cannot give, marked where they stand: " << typedCount << marked << std::endl;
}

}  // namespace
}  // namespace typedfacts
}  // namespace qv::manual
