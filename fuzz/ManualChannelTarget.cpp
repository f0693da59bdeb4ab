// The manual viewer's channel, which any program of the user can connect to: bytes gathered into
// lines as the viewer and the program gather them (in pieces of varied sizes, as a socket hands them
// over), each line read, a line read written again the same, and a SHOW's frame given to the viewer
// window's placing over it, on screens of several places and sizes.
#include <cstdlib>
#include <string>
#include <vector>

#include <QMargins>
#include <QRect>

#include "app/help/ManualChannel.h"
#include "app/help/ManualViewer.h"
#include "fuzz/ChannelLines.h"
#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;
namespace mv = qv::manualviewer;

using qv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = qv::fuzz::LinesInPieces(qv::fuzz::Bytes(data, size));
    const QMargins frame(4, 30, 4, 4);
    for (const std::string& line : lines) {
        const mv::Message m = mv::ParseLine(line);
        switch (m.command) {
            case mv::Command::Show: {
                std::string again = mv::ShowLine(m.file, m.page, m.opener);
                if (!again.empty()) {
                    again.pop_back();
                    const mv::Message read = mv::ParseLine(again);
                    Check(read.command == mv::Command::Show && read.page == m.page && read.opener == m.opener &&
                          read.file == m.file);
                }
                for (const QRect& screen : qv::fuzz::kChannelScreens) {
                    const QRect client = qv::ManualViewerGeometry(QSize(820, 900), m.opener, screen, frame);
                    Check(screen.contains(client.marginsAdded(frame)));
                }
                break;
            }
            case mv::Command::At: {
                std::string again = mv::AtLine(m.page, m.count);
                again.pop_back();
                const mv::Message read = mv::ParseLine(again);
                Check(read.page == m.page && read.count == m.count);
                break;
            }
            default: break;
        }
    }
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    WriteSeed(folder, "show.txt",
              mv::ShowLine("/opt/操作 ガイド/Quvarn215.pdf", 39, QRect(-1366, 20, 640, 480)) +
                  mv::ShowLine("/m.pdf", 0, {}) + mv::PageLine() + mv::NextLine() + mv::CloseLine());
    WriteSeed(folder, "answers.txt", mv::AtLine(40, 256) + mv::FailedLine(3));
    // Frames at the edges of int: past them (refused), and just within them, where half a step
    // over the frame leaves int.
    WriteSeed(folder, "show-right-past-int.txt", "SHOW 0 2147483647 0 2 2 /x\n");
    WriteSeed(folder, "show-bottom-past-int.txt", "SHOW 0 0 2147483600 10 100 /x\n");
    WriteSeed(folder, "show-at-left-edge.txt", "SHOW 0 -2147483648 -2147483648 2 2 /x\n");
    WriteSeed(folder, "show-at-right-edge.txt", "SHOW 0 2147483000 0 600 100 /x\n");
}
