// The image tool's channel, which any program of the user can connect to: bytes gathered into lines
// as the tool and the program gather them (in pieces of varied sizes, as a socket hands them over),
// each line read, a line read written again the same, and a SELECT's frame placed as the tool places
// its window beside it, on screens of several places and sizes.
#include <cstdlib>
#include <string>
#include <vector>

#include <QRect>

#include "fuzz/ChannelLines.h"
#include "fuzz/FuzzTarget.h"
#include "outside/Feldrin/ImageToolProtocol.h"

namespace fs = std::filesystem;
namespace it = qv::imagetool;

using qv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = qv::fuzz::LinesInPieces(qv::fuzz::Bytes(data, size));
    const QSize sizes[] = {{300, 260}, {4000, 3000}};
    for (const std::string& line : lines) {
        const it::Message m = it::ParseLine(line);
        switch (m.command) {
            case it::Command::Select: {
                std::string again = it::SelectLine(m.opener);
                again.pop_back();
                Check(it::ParseLine(again).opener == m.opener);
                for (const QRect& screen : qv::fuzz::kChannelScreens)
                    for (const QSize& window : sizes) {
                        const QRect placed(it::PlaceBeside(window, m.opener, screen), window);
                        if (window.width() <= screen.width() && window.height() <= screen.height())
                            Check(screen.contains(placed));
                        else
                            Check(placed.topLeft() == screen.topLeft() || screen.contains(placed.topLeft()));
                    }
                break;
            }
            case it::Command::Path: {
                std::string again = it::PathLine(m.path);
                if (!again.empty()) {
                    again.pop_back();
                    Check(it::ParseLine(again).path == m.path);
                }
                break;
            }
            default: break;
        }
    }
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    WriteSeed(folder, "select.txt", it::SelectLine() + it::SelectLine(QRect(10, -20, 300, 400)));
    WriteSeed(folder, "path-close.txt", it::PathLine("/home/u/写真/a b.jpg") + it::CloseLine());
    // Frames at the edges of int: past them (refused), and just within them, where a step beside
    // the frame leaves int.
    WriteSeed(folder, "select-right-past-int.txt", "SELECT 2147483600 0 100 100\n");
    WriteSeed(folder, "select-bottom-past-int.txt", "SELECT 0 2147483600 10 100\n");
    WriteSeed(folder, "select-at-right-edge.txt", "SELECT 2147483400 0 100 100\n");
    WriteSeed(folder, "select-at-left-edge.txt", "SELECT -2147483648 -2147483648 2 2\n");
    WriteSeed(folder, "select-pixel-at-int-max.txt", "SELECT 2147483647 2147483647 1 1\n");
}
