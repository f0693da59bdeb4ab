// qv-paperdialogs KIND [PNG]: opens the paper dialog of KIND (layout, label, card or design) over
// the program folder's shipped papers and the data folder's custom papers, as the editors will; with
// PNG it saves a picture of the dialog once shown and ends (for screenshots without a desktop).
#include <cstring>

#include <QApplication>
#include <QTimer>

#include "printdialogs/core/LblFmt.h"
#include "printdialogs/core/LytFmt.h"
#include "printdialogs/NewDesignDialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || (std::strcmp(argv[1], "layout") && std::strcmp(argv[1], "label") && std::strcmp(argv[1], "card") &&
                     std::strcmp(argv[1], "design"))) {
        std::fprintf(stderr, "usage: qv-paperdialogs layout|label|card|design [PNG]\n");
        return 2;
    }
    std::unique_ptr<QDialog> dialog;
    if (!std::strcmp(argv[1], "layout")) {
        auto d = std::make_unique<qv::TNewLayoutDialog>(nullptr);
        d->SetFormatId(0);
        dialog = std::move(d);
    } else if (!std::strcmp(argv[1], "design")) {
        auto d = std::make_unique<qv::TNewDesignDialog>(nullptr);
        d->SetPaperIndex(0);
        dialog = std::move(d);
    } else {
        auto d = std::make_unique<qv::TNewLabelDialog>(nullptr);
        d->SetPaperKind(std::strcmp(argv[1], "card") ? qv::pkLabel : qv::pkCard);
        d->SetFormatId(d->GetPaper(0, d->PaperFormat) ? 0 : 0);
        dialog = std::move(d);
    }
    if (argc > 2) {
        const QString file = QString::fromLocal8Bit(argv[2]);
        QTimer::singleShot(800, dialog.get(), [&dialog, file] {
            dialog->grab().save(file);
            dialog->done(QDialog::Accepted);
        });
    }
    dialog->exec();
    return 0;
}
