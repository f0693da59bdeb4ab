// The barcode and QR-code objects, timed:
//   1,000 customer barcodes (address number, bars and bitmap through Strobika.so)   <= 1 s
//   1,000 QR symbols of 100 bytes at the screen's resolution                        <= 1 s
// The barcodes use the postal data of the program folder's Dic/ when it is there (run.sh writes
// it); without it the whole address is read for its number. Prints the figures with their targets
// and ends with 1 when one is missed.
#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "printmodel/BarRect.h"
#include "bench/BenchSupport.h"
#include "platform/text/SjisLiteral.h"

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::bench;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const fs::path program = QCoreApplication::applicationDirPath().toStdString();
    Scratch scratch("qvbarcodebench");
    const BarcodeFolders folders{program, program / "Dic", scratch.path};
    const std::pair<const char*, const char*> addresses[] = {
        {"1000005", "東京都千代田区丸の内二丁目７番３号　東京ビル２１Ｆ"},
        {"5300057", "大阪府大阪市北区曽根崎２－５－１０　梅田パシフィックビルＢ１０２"},
        {"0600042", "北海道札幌市中央区大通西十丁目４番地１"},
        {"9800811", "宮城県仙台市青葉区一番町１－１－３０　南町通有楽館ビル８０３号"},
    };
    std::vector<std::string> texts;
    for (auto [postal, address] : addresses) texts.push_back(text::Sjis(address));

    TBarcodeRect bar;
    bar.MakeBarcode(addresses[0].first, texts[0], folders);  // loads the library and the postal data
    if (bar.Bitmap().IsEmpty()) {
        std::fprintf(stderr, "no barcode: is Strobika.so in %s?\n", program.c_str());
        return 1;
    }
    auto start = Clock::now();
    int made = 0;
    for (int i = 0; i < 1000; ++i) {
        bar.MakeBarcode(addresses[i % 4].first, texts[std::size_t(i % 4)], folders);
        made += !bar.Bitmap().IsEmpty();
    }
    const double barcodeMs = Ms(start);

    TQRCodeRect qr;
    start = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        std::string data = "https://example.jp/entry?id=" + std::to_string(i) + "&q=";
        data.resize(100, 'x');
        qr.SetText(data);
        qr.Prepare(false);
    }
    const double qrMs = Ms(start);

    std::printf("postal data: %s\n", fs::exists(program / "Dic" / "Mebrix.dat") ? "Dic/Mebrix.dat" : "none (whole addresses)");
    std::printf("1,000 customer barcodes (%d made)   %8.1f ms   (target <= 1000 ms)\n", made, barcodeMs);
    std::printf("1,000 QR symbols of 100 bytes      %8.1f ms   (target <= 1000 ms)\n", qrMs);
    return made == 1000 && barcodeMs <= 1000 && qrMs <= 1000 ? 0 : 1;
}
