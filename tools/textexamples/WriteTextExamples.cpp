// WriteTextExamples <program folder>: writes the example sentences the text dialog offers, in
// Common/Text/: Index.rbf, one line per class ("name,file" with the file relative to Common), and
// one file per class: the number of examples, then per example the number of its lines and the
// lines, the first of them its heading. All CP932 with CR LF.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/tempfiles/TempFiles.h"

namespace {

struct Example {
    std::vector<const char*> lines;
};
struct Class {
    const char* name;
    const char* file;
    std::vector<Example> examples;
};

const Class kClasses[] = {
    {"年賀状",
     "Nenga.txt",
     {{{"謹賀新年", "旧年中は大変お世話になりました", "本年もどうぞよろしくお願い申し上げます"}},
      {{"あけましておめでとうございます", "皆様のご健康とご多幸をお祈りいたします"}},
      {{"賀正", "昨年中のご厚情に深く感謝いたします", "本年も変わらぬお付き合いのほど", "よろしくお願いいたします"}},
      {{"新春のお慶びを申し上げます", "穏やかな新年をお迎えのことと存じます"}}}},
    {"寒中見舞い",
     "Kanchu.txt",
     {{{"寒中お見舞い申し上げます", "厳しい寒さが続きますが", "お風邪など召されませぬようご自愛ください"}},
      {{"寒中お伺い申し上げます", "ご丁寧な年賀状をありがとうございました"}}}},
    {"暑中見舞い",
     "Shochu.txt",
     {{{"暑中お見舞い申し上げます", "猛暑の折 皆様いかがお過ごしでしょうか", "どうぞお体を大切にお過ごしください"}},
      {{"暑中お伺い申し上げます", "おかげさまで私どもは元気に過ごしております"}}}},
    {"残暑見舞い",
     "Zansho.txt",
     {{{"残暑お見舞い申し上げます", "立秋とは名ばかりの暑さが続いております", "くれぐれもご自愛ください"}}}},
    {"引越し・転居のお知らせ",
     "Tenkyo.txt",
     {{{"転居のお知らせ", "このたび下記へ転居いたしました", "お近くにお越しの節はぜひお立ち寄りください"}},
      {{"引越しのごあいさつ", "新しい住まいにも少しずつ慣れてまいりました", "今後ともよろしくお願いいたします"}}}},
    {"住所変更のお知らせ",
     "Jusho.txt",
     {{{"住所変更のお知らせ", "住居表示の変更により住所が下記のとおり変わりました", "お手数ですがお控えくださいますようお願いいたします"}},
      {{"事務所移転のお知らせ", "このたび事務所を下記へ移転いたしました", "電話番号に変更はございません"}}}},
    {"結婚・出産のお知らせ",
     "Oshirase.txt",
     {{{"結婚のご報告", "このたび私たちは結婚いたしました", "未熟なふたりですが今後ともよろしくお願いいたします"}},
      {{"誕生のお知らせ", "このたび家族が一人増えました", "温かく見守っていただければ幸いです"}}}},
    {"喪中・年賀欠礼",
     "Mochu.txt",
     {{{"喪中につき年末年始のご挨拶を", "ご遠慮申し上げます", "本年中に賜りましたご厚情に深く御礼申し上げます"}}}},
};

std::string Sjis(const char* utf8) { return qv::cp932::FromUtf8(utf8).value(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: WriteTextExamples <program folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Common" / "Text";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string index;
    for (const Class& c : kClasses) {
        index += Sjis(c.name) + ",Text\\" + c.file + "\r\n";
        std::string body = std::to_string(c.examples.size()) + "\r\n";
        for (const Example& e : c.examples) {
            body += std::to_string(e.lines.size()) + "\r\n";
            for (const char* line : e.lines) body += Sjis(line) + "\r\n";
        }
        if (!qv::tempfiles::ReplaceFile(folder / c.file, body)) {
            std::fprintf(stderr, "WriteTextExamples: cannot write %s\n", (folder / c.file).c_str());
            return 1;
        }
    }
    if (!qv::tempfiles::ReplaceFile(folder / "Index.rbf", index)) {
        std::fprintf(stderr, "WriteTextExamples: cannot write %s\n", (folder / "Index.rbf").c_str());
        return 1;
    }
    return 0;
}
