// The update service's manifest, checked as the update client checks what the service sent, and the
// files it lists compared with the program folder's as the client does before it downloads.
#include <QByteArray>

#include "fuzz/FuzzTarget.h"
#include "app/settings/Settings.h"
#include "app/update/UpdDlg.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::StartQt();
    static const bool folders = [] {
        fs::create_directories(qv::fuzz::ScratchDir() / "exe");
        qv::G().gExePath = (qv::fuzz::ScratchDir() / "exe").string() + "/";
        return true;
    }();
    (void)folders;
    qv::TUpdateDialog client;
    const int code = client.ParseManifest(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (code == qv::kUpdManifestValid) (void)client.FindUpdates();
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    // The service writes the manifest; the program has no writer of it. These are the shapes its
    // documentation gives (UpdDlg.h): no update, and an update of two files.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<update><app>Quvarn215</app>"
                             "<info><date>2026/12/01</date></info>";
    WriteSeed(folder, "none.xml", head + "<count>0</count></update>\r\n");
    WriteSeed(folder, "two.xml",
              head + "<count>2</count><dlpath>/dl/</dlpath>"
                     "<file><name>Zelmot17.so</name><jpname>検索ライブラリ</jpname><path></path><version>21.5.0.1</version>"
                     "<size>1234</size><datetime>2026/12/01 10:00:00</datetime><restart>1</restart>"
                     "<dlfile>Zelmot17.so</dlfile><dlparam>z17</dlparam>"
                     "<sha256>0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef</sha256></file>"
                     "<FILE><name>Mebrix.dat</name><path>Dic/</path><size>0</size>"
                     "<datetime>2026/12/01 10:00:00</datetime><dlfile>m.dat</dlfile><dlparam>m</dlparam></FILE>"
                     "</update>\r\n");
}
