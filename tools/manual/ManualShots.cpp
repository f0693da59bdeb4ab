// Photographs every window of the manual's page table off screen, as the program draws it over
// the demo data: one PNG per window view, and index.tsv (help context, file, the window's title; a
// title the window shows in another state has no file)
// for WriteManual, and texts.tsv (file, a text the window shows as photographed) for the tests
// that check the pictures that go into the manual, and facts.tsv (WindowFacts.h: the facts of every
// named control of each window, which the texts' references name). Run with QT_QPA_PLATFORM=offscreen and a screen of 1366 x 768 (configfile=); the
// stage (ManualWindows.h) puts home, data, settings and registry into STAGEFOLDER, made afresh.
// Usage: ManualShots SHOTFOLDER STAGEFOLDER PROGRAMFOLDER
#include <QApplication>
#include <QFile>
#include <QLatin1String>
#include <QtGlobal>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <fstream>
#include <filesystem>
#include <map>

#include "platform/QvApplication.h"
#include "tools/manual/ManualWindows.h"
#include "tools/manual/WindowFacts.h"

namespace {

QtMessageHandler gQtHandler = nullptr;

// The offscreen platform has no window manager to pass a window's size limits on to, or to raise a
// window, and says so for every window shown ("This plugin does not support
// propagateSizeHints()", "... raise()"): nothing is wrong with the pictures. The build runs this
// tool for ./run.sh, whose output is the user's to read; every other message goes on as Qt writes it.
void DropThePlatformsNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support "))) return;
    gQtHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
    gQtHandler = qInstallMessageHandler(DropThePlatformsNotes);
    qv::QvApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: ManualShots SHOTFOLDER STAGEFOLDER PROGRAMFOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path shots = argv[1];
    fs::create_directories(shots);
    QFile index(QString::fromStdString((shots / "index.tsv").string()));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "ManualShots: cannot write %s\n", (shots / "index.tsv").c_str());
        return 1;
    }
    QTextStream out(&index);
    out.setEncoding(QStringConverter::Utf8);
    QFile textsFile(QString::fromStdString((shots / "texts.tsv").string()));
    if (!textsFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "ManualShots: cannot write %s\n", (shots / "texts.tsv").c_str());
        return 1;
    }
    QTextStream texts(&textsFile);
    texts.setEncoding(QStringConverter::Utf8);
    int failed = 0;
    qv::manual::FactTable facts;
    qv::manual::AddProgramConstants(facts);
    try {
        qv::manual::ManualStage stage(argv[2], argv[3]);
        std::map<int, int> count;
        for (const qv::manual::WindowView& view : qv::manual::WindowViews()) {
            QWidget* w = qv::manual::ShowView(stage, view);
            if (!w) {
                std::fprintf(stderr, "ManualShots: %s (help context %d) could not be opened\n", view.name, view.context);
                ++failed;
                continue;
            }
            const QString file = QStringLiteral("%1-%2.png").arg(view.context, 3, 10, QLatin1Char('0')).arg(++count[view.context]);
            if (!w->grab().save(QString::fromStdString((shots / file.toStdString()).string()))) {
                std::fprintf(stderr, "ManualShots: cannot write %s\n", qPrintable(file));
                ++failed;
            } else {
                out << view.context << '\t' << file << '\t' << w->windowTitle() << '\n';
                // The window's other titles: no picture of their own.
                for (const char* title : view.otherTitles) out << view.context << "\t\t" << QString::fromUtf8(title) << '\n';
                for (QString text : qv::manual::VisibleTexts(*w))
                    texts << file << '\t' << text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' ')) << '\n';
                // After the picture: measuring the fields types into them.
                qv::manual::AddWindowFacts(*w, view.context, facts);
            }
            qv::manual::CloseView(stage, w);
        }
        // A window photographed without what it loads shows an error, not its work: the build
        // runs this step only after everything the stage loads.
        for (const std::string& file : stage.MissingFromProgramFolder()) {
            std::fprintf(stderr, "ManualShots: the windows asked for %s, which is not there: make the picture step depend on it\n",
                         file.c_str());
            ++failed;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ManualShots: %s\n", e.what());
        return 1;
    }
    std::ofstream factsFile(shots / qv::manual::kFactsFile, std::ios::binary | std::ios::trunc);
    factsFile << facts.Tsv();
    if (!factsFile) {
        std::fprintf(stderr, "ManualShots: cannot write %s\n", (shots / qv::manual::kFactsFile).c_str());
        return 1;
    }
    return failed ? 1 : 0;
}
