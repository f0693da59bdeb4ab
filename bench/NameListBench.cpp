// The name list of the name-and-address search on a Category.DB of 100,000 names: kind あ行 loaded
// and shown in the dialog's list (target 100 ms), and the largest kana row for comparison.
#include <QApplication>

#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "search/CtgryLst.h"
#include "app/books/DBInfo.h"
#include "search/SearchNames.h"
#include "platform/table/Table.h"

using namespace qv;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Scratch scratch("qv-namelist");
    const auto file = scratch.path / kCategoryTableName;
    table::Table::Create(file, CategoryTableDef(), kBuiltInTablePassword);
    table::Table t(file);
    t.Open(kBuiltInTablePassword);
    {
        // Readings spread over the ten kana rows, a tenth of them あ行.
        table::Transaction tx(t);
        for (int i = 0; i < 100000; ++i) {
            const unsigned char first = static_cast<unsigned char>(0xB1 + (i % 44));
            std::string kana(1, char(first));
            kana += char(0xB1 + (i / 44) % 40);
            kana += char(0xB1 + (i / 1760) % 40);
            t.Append();
            t.SetInteger("RecNo", i);
            t.SetBoolean("Original", i % 50 == 0);
            t.SetString("Kana", kana);
            t.SetString("Kanji", "name" + std::to_string(i));
            t.Post();
        }
        tx.Commit();
    }
    int rows = 0;
    const bench::Figure load = bench::Time([&] { rows = int(LoadNameKind(t, 0).size()); });
    std::printf("load あ行 (%d of 100,000 names): %.1f ms (cpu %.1f)\n", rows, load.wall, load.cpu);

    TCategoryList dialog(nullptr, &t);
    const bench::Figure shown = bench::Time([&] {
        dialog.SetKind(0);
        dialog.show();
        QApplication::processEvents();
    });
    std::printf("あ行 shown in the name list: %.1f ms (cpu %.1f), target 100 ms\n", shown.wall, shown.cpu);
    const bench::Figure last = bench::Time([&] {
        dialog.SetKind(9);
        QApplication::processEvents();
    });
    std::printf("わ行 shown (%zu names): %.1f ms (cpu %.1f)\n", dialog.Rows().size(), last.wall, last.cpu);
    return 0;
}
