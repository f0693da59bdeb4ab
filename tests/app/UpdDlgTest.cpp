// The update client against a service on 127.0.0.1: the manifest's codes, the version and time
// decisions, the downloads with their checks, the hand-over file, the updater start, and the
// settings dialog's check with its messages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FileBytes.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "app/update/UpdDlg.h"
#include "outside/updater/UpdFiles.h"
#include "tests/app/UpdateFixture.h"

namespace qv::update_test {
namespace {

using text::Sjis;

// ----- Pure rules -------------------------------------------------------------------------------------

TEST(UpdateRules, IsNewerVersionComparesFourSignedNumbers) {
    struct Case {
        const char* newer;
        const char* old;
        bool expected;
    };
    const Case cases[] = {
        {"21.5.0.10", "21.5.0.3", true},  // numbers, not texts
        {"21.5", "21.5.0.0", false},      // missing parts are 0: equal is not newer
        {"21.5.0.0", "21.5", false},
        {"21.5.1", "21.5.0.9", true},
        {"21.4.99.99", "21.5.0.0", false},
        {"21.5.0.0.9", "21.5.0.0", false},  // a fifth part is ignored
        {"21.x.0.1", "21.0.0.0", true},     // a part that is no number is 0
        {"21.5.0.-1", "21.5.0.0", false},   // signed
        {"1", "", true},
        {"", "", false},
        {"99999999999.0", "1.0", false},  // outside the integers: 0
    };
    for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.newer, c.old), c.expected) << c.newer << " vs " << c.old;
}

TEST(UpdateRules, TheDomainIsAHostWithAnOptionalPortAndOnlyLoopbackGoesWithoutTls) {
    struct Case {
        const char* domain;
        bool valid;
        const char* scheme;
        int port;
    };
    // Without a port the scheme gives it, 443 for https and 80 for http. What follows the colon
    // must be a port: nothing, 0 and 70000 are refused instead of falling back on the default.
    // Brackets must be closed and hold an IPv6 address. A scheme, a path or a user name around the
    // host is refused too, because the setting is a host and not a URL.
    const Case cases[] = {
        {"update.kessa.example", true, "https", 443},
        {"update.kessa.example:8443", true, "https", 8443},
        {"127.0.0.1", true, "http", 80},
        {"127.0.0.1:8080", true, "http", 8080},
        {"[::1]:81", true, "http", 81},
        {"10.0.0.1:80", true, "https", 80},  // a port never makes plain HTTP
        {"", false, "", 0},
        {"http://update.kessa.example", false, "", 0},
        {"update.kessa.example/check", false, "", 0},
        {"user@update.kessa.example", false, "", 0},
        {"update.kessa.example:", false, "", 0},
        {"update.kessa.example:0", false, "", 0},
        {"update.kessa.example:70000", false, "", 0},
        {"update kessa", false, "", 0},
        {"[::1", false, "", 0},
        {"[nohost]:80", false, "", 0},
    };
    for (const Case& c : cases) {
        const std::optional<TUpdateHost> h = ParseUpdateDomain(c.domain);
        // A refused domain has no scheme or port, so the loop goes on after this check; the empty
        // text and 0 in those rows are fillers that are not compared.
        ASSERT_EQ(h.has_value(), c.valid) << c.domain;
        if (!h) continue;
        EXPECT_EQ(h->scheme.toStdString(), c.scheme) << c.domain;
        EXPECT_EQ(h->port, c.port) << c.domain;
    }
}

TEST(UpdateRules, NamesAndFoldersOfAnUpdateStayInsideTheProgramFolder) {
    // Just the exact names . and .. are special: ..x is an ordinary file name. Blanks inside and
    // letters outside ASCII are allowed, while both kinds of slash and a tab are not.
    for (const char* good : {"Zelmot17.so", "a b.dat", "データ.db", "..x"}) EXPECT_TRUE(IsSingleFileName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/etc", "a\tb"})
        EXPECT_FALSE(IsSingleFileName(QString::fromUtf8(bad))) << bad;
    // The empty folder stands for the program folder itself. Any other has to end in a slash or a
    // backslash, and the two may be mixed.
    for (const char* good : {"", "Dic/", "Dic\\", "a/b\\"}) EXPECT_TRUE(IsRelativeFolder(QString::fromUtf8(good))) << good;
    // Each part between the delimiters counts, not where the path ends up: a/../ would come back
    // to the start and is refused all the same, as are ./ and the empty part in a//.
    for (const char* bad : {"/", "/etc/", "Dic", "../", "a/../", "a//", "./", "\\\\server\\share\\"})
        EXPECT_FALSE(IsRelativeFolder(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(FolderWithSlashes(QStringLiteral("a\\b/")), QStringLiteral("a/b/"));
}

TEST(UpdateRules, ManifestCodes) {
    const std::string x = "<?xml version=\"1.0\"?>\r\n";
    const std::string head = x + "<update><app>Quvarn215</app>";
    const std::string file1 = FileXml("a.dat", 3);
    const std::string dl = "<dlpath>/dl/</dlpath>";
    // One listed file with a matching count and a download path, so what a case puts inside the
    // file element is the one thing that can fail.
    auto withFile = [&](const std::string& fileInner) {
        return head + "<count>1</count>" + dl + "<file>" + fileInner + "</file></update>";
    };
    // 40 nested elements, closed properly and followed by the root's end tag. The text is
    // well-formed, so the depth alone makes the parser refuse it, with the same code as broken
    // XML.
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<d>";
    for (int i = 0; i < 40; ++i) deep += "</d>";
    deep += "</update>";
    // All a file needs apart from its name. The size element must stay first and 14 characters
    // long: the size cases cut it off with ok.substr(14) and put their own in front, so a longer
    // size here would leave a stray piece in them.
    const std::string ok = "<size>3</size><datetime>2026/12/01 10:00:00</datetime><dlfile>a</dlfile><dlparam>a</dlparam>";
    // The same fields with a chosen download name. Cases about two files use it to keep the
    // downloads apart, so that a clash in the file names is not mistaken for the same download
    // listed twice.
    auto okDl = [](const std::string& dlfile) {
        return "<size>3</size><datetime>2026/12/01 10:00:00</datetime><dlfile>" + dlfile + "</dlfile><dlparam>a</dlparam>";
    };
    auto twoFiles = [&](const std::string& first, const std::string& second) {
        return head + "<count>2</count>" + dl + "<file>" + first + "</file><file>" + second + "</file></update>";
    };
    struct Case {
        const char* what;
        std::string text;
        int code;
    };
    const std::vector<Case> cases = {
        {"valid", head + "<count>1</count>" + dl + file1 + "</update>", kUpdManifestValid},
        {"app in other case, FILE in upper case",
         x + "<update><app>QUVARN215</app><count>1</count>" + dl + "<FILE><name>a</name>" + ok + "</FILE></update>",
         kUpdManifestValid},
        {"count 0", head + "<count>0</count></update>", kUpdNoUpdate},
        {"no count", head + dl + file1 + "</update>", kUpdNoUpdate},
        {"xml only on the second line", "\r\n" + head + "<count>0</count></update>", kManifestNoXmlLine},
        {"not well-formed", head + "<count>1</count>", kManifestNotXml},
        {"too deep", head + deep, kManifestNotXml},
        {"other root", x + "<updates><app>Quvarn215</app></updates>", kManifestWrongRoot},
        {"no app", x + "<update><count>0</count></update>", kManifestNoApp},
        {"other app", x + "<update><app>Quvarn214</app></update>", kManifestWrongApp},
        {"count not a number", head + "<count>1x</count></update>", kManifestBadCount},
        {"count 2, three files", head + "<count>2</count>" + dl + file1 + file1 + file1 + "</update>", kManifestFileCount},
        {"no dlpath", head + "<count>1</count>" + file1 + "</update>", kManifestNoDlPath},
        {"empty dlpath", head + "<count>1</count><dlpath> </dlpath>" + file1 + "</update>", kManifestEmptyDlPath},
        {"no name", withFile(ok), kManifestNoName},
        {"no size", withFile("<name>a</name><datetime>2026/12/01 10:00:00</datetime><dlfile>a</dlfile><dlparam>a</dlparam>"),
         kManifestNoSize},
        {"size not a number", withFile("<name>a</name><size>3k</size>" + ok.substr(14)), kManifestBadSize},
        {"negative size", withFile("<name>a</name><size>-3</size>" + ok.substr(14)), kManifestBadSize},
        {"size over 32 bits", withFile("<name>a</name><size>4294967296</size>" + ok.substr(14)), kManifestBadSize},
        {"no datetime", withFile("<name>a</name><size>3</size><dlfile>a</dlfile><dlparam>a</dlparam>"), kManifestNoDateTime},
        {"no such day",
         withFile("<name>a</name><size>3</size><datetime>2026/02/30 10:00:00</datetime><dlfile>a</dlfile><dlparam>a</dlparam>"),
         kManifestBadDateTime},
        {"date without time",
         withFile("<name>a</name><size>3</size><datetime>2026/12/01</datetime><dlfile>a</dlfile><dlparam>a</dlparam>"),
         kManifestBadDateTime},
        {"no dlfile", withFile("<name>a</name><size>3</size><datetime>2026/12/01 10:00:00</datetime><dlparam>a</dlparam>"),
         kManifestNoDlFile},
        {"no dlparam", withFile("<name>a</name><size>3</size><datetime>2026/12/01 10:00:00</datetime><dlfile>a</dlfile>"),
         kManifestNoDlParam},
        {"name climbs out", withFile("<name>../a</name>" + ok), kManifestBadName},
        {"name is a path", withFile("<name>lib/a</name>" + ok), kManifestBadName},
        {"absolute path", withFile("<name>a</name><path>/etc/</path>" + ok), kManifestBadPath},
        {"path climbs out", withFile("<name>a</name><path>Dic\\..\\..\\</path>" + ok), kManifestBadPath},
        {"path without delimiter", withFile("<name>a</name><path>Dic</path>" + ok), kManifestBadPath},
        {"dlfile climbs out",
         withFile("<name>a</name><size>3</size><datetime>2026/12/01 10:00:00</datetime><dlfile>..\\..\\a</dlfile>"
                  "<dlparam>a</dlparam>"),
         kManifestBadDlFile},
        {"short sha256", withFile("<name>a</name>" + ok + "<sha256>abc</sha256>"), kManifestBadSha256},
        {"sha256 in upper case", withFile("<name>a</name><path>Dic\\</path>" + ok + "<sha256>" + std::string(64, 'A') + "</sha256>"),
         kUpdManifestValid},
        // One file or one download listed twice, as the file system names it.
        {"same file twice", head + "<count>2</count>" + dl + file1 + file1 + "</update>", kManifestFileTwice},
        {"same file, other delimiter and case",
         twoFiles("<name>a.dat</name><path>Dic\\</path>" + ok, "<name>A.DAT</name><path>dic/</path>" + okDl("b")),
         kManifestFileTwice},
        {"same file beyond the name's width",
         twoFiles("<name>" + std::string(128, 'n') + "1</name>" + ok, "<name>" + std::string(128, 'n') + "2</name>" + okDl("b")),
         kManifestFileTwice},
        {"same download for two files", twoFiles("<name>a</name>" + ok, "<name>b</name>" + okDl("A")), kManifestFileTwice},
        {"same name in two folders", twoFiles("<name>a</name>" + ok, "<name>a</name><path>Dic\\</path>" + okDl("b")),
         kUpdManifestValid},
        // The updater's copies and kept files take names of their own beside their files: no listed
        // name may be one of them, in any case, nor a folder on the way.
        {"a name of the updater's own", twoFiles("<name>.x.ostrak</name>" + ok, "<name>x</name>" + okDl("b")), kManifestBadName},
        {"a name of the updater's own in upper case", withFile("<name>.x.new.OSTRAK</name>" + ok), kManifestBadName},
        {"a folder of the updater's own", withFile("<name>a</name><path>Dic\\.b.ostrak\\</path>" + ok), kManifestBadPath},
        {"ostrak within a name", withFile("<name>a.ostrak.dat</name>" + ok), kUpdManifestValid},
        // Nor once a file system has dropped their trailing dots and blanks; nor a download's name,
        // which would meet the updater's journal.
        {"a name of the updater's own with trailing dots and blanks", withFile("<name>x.ostrak. .</name>" + ok),
         kManifestBadName},
        {"a folder of the updater's own with a trailing blank", withFile("<name>a</name><path>b.OSTRAK \\</path>" + ok),
         kManifestBadPath},
        {"a download of the updater's own name",
         withFile("<name>a</name><size>3</size><datetime>2026/12/01 10:00:00</datetime><dlfile>journal.ostrak.</dlfile>"
                  "<dlparam>a</dlparam>"),
         kManifestBadDlFile},
        // A file whose name another file's folder takes cannot be put in place beside it.
        {"a file, then a folder of its name",
         twoFiles("<name>sub</name>" + ok, "<name>a</name><path>sub/</path>" + okDl("b")), kManifestFileAndFolder},
        {"a folder, then a file of its name, other case",
         twoFiles("<name>a</name><path>Sub\\</path>" + ok, "<name>SUB</name>" + okDl("b")), kManifestFileAndFolder},
        {"a file where a deeper folder goes",
         twoFiles("<name>c</name><path>a/b/</path>" + ok, "<name>b</name><path>a\\</path>" + okDl("b")), kManifestFileAndFolder},
        {"a name that only begins like a folder",
         twoFiles("<name>sub</name>" + ok, "<name>a</name><path>subx/</path>" + okDl("b")), kUpdManifestValid},
    };
    for (const Case& c : cases) {
        TUpdateDialog client;
        EXPECT_EQ(client.ParseManifest(QByteArray::fromStdString(c.text)), c.code) << c.what;
    }
}

TEST(UpdateRules, AValidManifestGivesItsFilesAndNewsDate) {
    TUpdateDialog client;
    // The two files show the accepted variety: a name with blanks around it, which are cut off, a
    // time written with dashes and a T, a size of 0, and a file without version, path or jpname.
    const std::string text = ManifestXml(
        "<info><date>2026/12/05</date></info><count>2</count><dlpath>/dl/</dlpath>"
        "<file><name> Quvarn215 </name><jpname>本体</jpname><path>Dic\\</path><version>21.5.0.1</version><size>12</size>"
        "<datetime>2026-12-01T09:05:07</datetime><restart>true</restart><dlfile>q.new</dlfile><dlparam>q</dlparam></file>"
        "<file><name>b</name><size>0</size><datetime>2026/12/01 10:00:00</datetime><restart>1</restart>"
        "<dlfile>b</dlfile><dlparam>b</dlparam></file>");
    ASSERT_EQ(client.ParseManifest(QByteArray::fromStdString(text)), kUpdManifestValid);
    EXPECT_EQ(client.InfoDate(), "2026/12/05");
    EXPECT_EQ(client.DownloadPath(), "/dl/");
    ASSERT_EQ(client.Files().size(), 2u);
    const TUpdateFileInfo& f = client.Files()[0];
    EXPECT_EQ(f.Name, "Quvarn215");
    // The manifest is UTF-8, but the name is kept in Shift_JIS, so the expected text is converted
    // before the comparison.
    EXPECT_EQ(f.JpName, Sjis("本体"));
    EXPECT_EQ(f.Path, "Dic\\");
    EXPECT_EQ(f.Version, "21.5.0.1");
    EXPECT_EQ(f.Size, 12);
    EXPECT_EQ(f.DateTime, QDateTime(QDate(2026, 12, 1), QTime(9, 5, 7)));
    EXPECT_FALSE(f.Restart);  // only "1" asks for a restart
    EXPECT_TRUE(client.Files()[1].Restart);
}

// ----- Connect --------------------------------------------------------------------------------------

class UpdateClient : public UpdateFixture {};

TEST_F(UpdateClient, ConnectAsksForTheManifestAndTellsEachFailure) {
    const std::string invalid = ManifestXml("<count>2</count><dlpath>/dl/</dlpath>" + FileXml("a", 1) + FileXml("b", 1) +
                                            FileXml("c", 1));
    // Takes a valid entry and replaces the 5 characters of its a.new with a path that climbs out
    // of the folder. The position is looked up in a second, identical FileXml text, so both calls
    // need the same arguments.
    const std::string traversal = ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" +
                                              FileXml("a", 1).replace(FileXml("a", 1).find("a.new"), 5, "../../a"));
    struct Case {
        const char* what;
        TestUpdateService::Answer answer;
        bool connected;
        int code;
    };
    // The status comes before the content: the 500 row carries a well-formed manifest with count 0
    // and still fails with 500. An empty answer with 200 counts as no update. The redirect leads
    // back to the same port under the name localhost, which already counts as another host. Keep
    // the traversal row last, as the check of upderr.dat after the loop expects its text.
    const Case cases[] = {
        {"manifest with a file", {200, QByteArray::fromStdString(ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" + FileXml("a", 1)))},
         true, kUpdManifestValid},
        {"empty answer", {200, ""}, true, kUpdNoUpdate},
        {"no update", {200, QByteArray::fromStdString(ManifestXml("<count>0</count>"))}, true, kUpdNoUpdate},
        {"not found", {404, "<html>Not Found</html>"}, false, 404},
        {"server error", {500, QByteArray::fromStdString(ManifestXml("<count>0</count>"))}, false, 500},
        {"redirect to another host",
         {302, "", "Location: http://localhost:" + QByteArray::number(service.Port()) + "/check/quvarn215/\r\n"}, false,
         int(kNetRedirectFailed)},
        {"slow service", {200, QByteArray::fromStdString(ManifestXml("<count>0</count>")), {}, true}, false, kUpdTimedOut},
        {"invalid manifest", {200, QByteArray::fromStdString(invalid)}, false, kManifestFileCount},
        {"traversal name", {200, QByteArray::fromStdString(traversal)}, false, kManifestBadDlFile},
    };
    for (const Case& c : cases) {
        service.Set(kManifestPath, c.answer);
        TUpdateDialog client;
        client.SetStallLimit(std::chrono::milliseconds(200));
        ASSERT_EQ(client.Connect(), c.connected) << c.what;
        EXPECT_EQ(client.ErrorCode(), c.code) << c.what;
        if (!c.connected) {
            // Whatever the cause, the text is the same and the code alone tells the failures
            // apart. No files may remain from a refused manifest, or FindUpdates could go on with
            // them.
            EXPECT_EQ(client.ErrorText(), Sjis("接続できませんでした  ")) << c.what;
            EXPECT_TRUE(client.Files().empty()) << c.what;
        }
    }
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(service.Requests().empty());
    for (const TestUpdateService::Request& r : service.Requests()) {
        EXPECT_EQ(r.path, kManifestPath);  // the redirect was never followed
        EXPECT_EQ(r.agent, "Quvarn215");
    }
    // The last invalid manifest is kept for the maker, with its code above it.
    EXPECT_EQ(ReadFileBytes(UpdateFolder() / "upderr.dat"), "----------\r\n2110\r\n----------\r\n\r\n" + traversal);
}

TEST_F(UpdateClient, ARedirectWithinTheServiceIsFollowed) {
    service.Set(kManifestPath, {302, "", "Location: /moved/\r\n"});
    service.Set("/moved/", ManifestXml("<count>0</count>"));
    TUpdateDialog client;
    EXPECT_TRUE(client.Connect());
    EXPECT_EQ(client.ErrorCode(), kUpdNoUpdate);
}

TEST_F(UpdateClient, AServiceThatCannotBeReachedGivesTheMappedCodes) {
    struct Case {
        const char* what;
        std::string domain;
        int code;
    };
    quint16 closedPort = 0;
    {
        // Listening without a port lets the system pick a free one. The probe closes at the end of
        // this block, which leaves a number nobody is listening on for the first case.
        QTcpServer probe;
        probe.listen(QHostAddress(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // The second domain carries a scheme, which ParseUpdateDomain refuses, so it ends in the
    // invalid URL code and not in a connection failure.
    const Case cases[] = {
        {"nothing listens", "127.0.0.1:" + std::to_string(closedPort), kUpdCannotConnect},
        {"not a host", "http://127.0.0.1/", int(kNetInvalidUrl)},
    };
    for (const Case& c : cases) {
        G().gUpdateDomain = c.domain;
        TUpdateDialog client;
        EXPECT_FALSE(client.Connect()) << c.what;
        EXPECT_EQ(client.ErrorCode(), c.code) << c.what;
    }
}

// ----- Which files are older -------------------------------------------------------------------------

TEST_F(UpdateClient, FindUpdatesLetsTheVersionDecideThenTheTime) {
    // The same moment that FileXml writes as datetime. The day offsets in the cases are counted
    // from it, so if the two drifted apart, -1 and 1 would no longer mean older and newer.
    const QDateTime manifestTime(QDate(2026, 12, 1), QTime(10, 0));
    struct Case {
        const char* what;
        const char* name;
        bool exists;
        int localDaysFromManifest;  // the local file's time
        const char* version;
        bool marked;
    };
    // For the program a higher manifest version wins even against a local file that is a day
    // newer. 21.5 is not higher, so the other two program rows fall back on the time: a day older
    // is marked, a day newer is not.
    const Case cases[] = {
        {"missing locally", "gone.dat", false, 0, "", true},
        {"older local file", "old.dat", true, -1, "", true},
        {"newer local file", "new.dat", true, 1, "", false},
        {"program with a newer version", "Quvarn215", true, 1, "21.5.0.10", true},
        {"program, same version, older time", "Quvarn215", true, -1, "21.5", true},
        {"program, same version, newer time", "Quvarn215", true, 1, "21.5", false},
        // A file without version information: its time decides, or it would be offered for ever.
        {"file without a version, newer time", "data.dat", true, 1, "9.0.0.0", false},
    };
    for (const Case& c : cases) {
        const fs::path local = fs::path(G().gExePath) / c.name;
        // Several rows share the name Quvarn215, so the file of the row before has to go first;
        // for the missing file this also makes sure that nothing is there. Removing a file that
        // does not exist is no error.
        fs::remove(local);
        if (c.exists) {
            QFile f(QString::fromStdString(local.string()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.flush();  // or the close stamps the file anew
            ASSERT_TRUE(f.setFileTime(manifestTime.addDays(c.localDaysFromManifest), QFileDevice::FileModificationTime));
        }
        const std::string version = *c.version ? std::string("<version>") + c.version + "</version>" : "";
        service.Set(kManifestPath, ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" +
                                               FileXml(c.name, 1, version + "<restart>1</restart>")));
        TUpdateDialog client;
        ASSERT_TRUE(client.Connect()) << c.what;
        EXPECT_EQ(client.FindUpdates(), c.marked) << c.what;
        EXPECT_EQ(client.Files()[0].NeedsUpdate, c.marked) << c.what;
        // Every row asks for a restart, so a difference would show here: a file that is up to date
        // must not cause one.
        EXPECT_EQ(client.NeedRestart(), c.marked) << c.what;
    }
}

TEST_F(UpdateClient, NoUpdateFindsNothing) {
    service.Set(kManifestPath, "");
    TUpdateDialog client;
    ASSERT_TRUE(client.Connect());
    EXPECT_FALSE(client.FindUpdates());
}

// ----- Downloads --------------------------------------------------------------------------------------

std::string Sha(const std::string& bytes) { return Sha256Hex(QByteArray::fromStdString(bytes)).toStdString(); }

TEST_F(UpdateClient, DownloadStoresTheMarkedFilesAndWritesTheHandOverFile) {
    service.Set(kManifestPath,
                ManifestXml("<count>3</count><dlpath>/dl/</dlpath>" + FileXml("one.dat", 5, "<sha256>" + Sha("first") + "</sha256>") +
                            FileXml("two.dat", 6, "<path>Dic\\</path><restart>1</restart>") + FileXml("same.dat", 1)));
    service.Set("/dl/one.dat/", "first");
    service.Set("/dl/two.dat/", "second");
    {
        QFile current(QString::fromStdString(G().gExePath + "same.dat"));  // newer than the manifest's
        ASSERT_TRUE(current.open(QIODevice::WriteOnly));
    }
    fs::create_directories(UpdateFolder());
    // A leftover hand-over file with a third section. The exact comparison below shows that it is
    // replaced as a whole; merged, it would still name a file from an earlier update.
    std::ofstream(UpdateFolder() / "updateinfo.dat") << "[FILE3]\r\nName=old\r\n";

    TUpdateDialog client;
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.FindUpdates());
    ASSERT_TRUE(client.DownloadUpdates());
    EXPECT_EQ(ReadFileBytes(UpdateFolder() / "one.dat.new"), "first");
    EXPECT_EQ(ReadFileBytes(UpdateFolder() / "two.dat.new"), "second");
    EXPECT_FALSE(fs::exists(UpdateFolder() / "same.dat.new"));
    EXPECT_FALSE(service.WasAsked("/app/"));  // the updater is the installed one, never a download

    const std::string exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    // Sections are numbered over the marked files, so same.dat has none. two.dat came without a
    // checksum and still gets a SHA256 line, worked out from the bytes that were downloaded. Path
    // is written even when it is empty and keeps its backslash.
    EXPECT_EQ(ReadFileBytes(UpdateFolder() / "updateinfo.dat"),
              "[APP]\r\nName=Tovana2017 Ver.21.5 Omnar\r\nExe=" + exe + "\r\nIdent=quvarn215\r\nRun=1\r\n\r\n"
              "[FILE1]\r\nName=one.dat\r\nSize=5\r\nDateTime=2026/12/01 10:00:00\r\nDLFile=one.dat.new\r\nPath=\r\n"
              "SHA256=" + Sha("first") + "\r\n\r\n"
              "[FILE2]\r\nName=two.dat\r\nSize=6\r\nDateTime=2026/12/01 10:00:00\r\nDLFile=two.dat.new\r\nPath=Dic\\\r\n"
              "SHA256=" + Sha("second") + "\r\n\r\n");
}

TEST_F(UpdateClient, ADownloadThatFailsItsRequestOrItsCheckIsNeverStored) {
    struct Case {
        const char* what;
        TestUpdateService::Answer answer;
        std::string sha;  // the manifest's, empty for none
    };
    // Apart from the two size rows, each body has the 5 bytes that the manifest promises, so the
    // checksum, the status or the delay is what makes the row fail and not the length.
    const Case cases[] = {
        {"shorter than its size", {200, "abc"}, ""},
        {"longer than its size", {200, "abcdefgh"}, ""},
        {"wrong checksum", {200, "abcde"}, Sha("abcdx")},
        {"not found", {404, "abcde"}, ""},
        {"server error", {500, "abcde"}, ""},
        {"slow", {200, "abcde", {}, true}, ""},
    };
    for (const Case& c : cases) {
        const std::string sha = c.sha.empty() ? "" : "<sha256>" + c.sha + "</sha256>";
        service.Set(kManifestPath, ManifestXml("<count>2</count><dlpath>/dl/</dlpath>" + FileXml("good.dat", 2) +
                                               FileXml("bad.dat", 5, sha)));
        service.Set("/dl/good.dat/", "ok");
        service.Set("/dl/bad.dat/", c.answer);
        // Clears the results of the row before; its good.dat.new would otherwise pass for this
        // row's.
        fs::remove_all(UpdateFolder());
        TUpdateDialog client;
        client.SetStallLimit(std::chrono::milliseconds(200));
        ASSERT_TRUE(client.Connect()) << c.what;
        ASSERT_TRUE(client.FindUpdates()) << c.what;
        EXPECT_FALSE(client.DownloadUpdates()) << c.what;
        EXPECT_FALSE(fs::exists(UpdateFolder() / "bad.dat.new")) << c.what;
        EXPECT_EQ(ReadFileBytes(UpdateFolder() / "good.dat.new"), "ok") << c.what;  // stays
        // One failed file holds back the hand-over file, so no incomplete update is described to
        // the updater.
        EXPECT_FALSE(fs::exists(UpdateFolder() / "updateinfo.dat")) << c.what;
    }
}

// ----- The updater --------------------------------------------------------------------------------------

TEST_F(UpdateClient, StartUpdaterStartsTheInstalledUpdaterAndLogsAFailure) {
    service.Set(kManifestPath, ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" + FileXml("a.dat", 1)));
    struct Case {
        const char* what;
        bool restart;
        std::optional<ProcessResult> result;  // none: started and, when waited for, ended with 0
        int expected;
        std::string log;  // runapp.log, empty for none
    };
    // With no queued result the fake launcher reports a start that worked. A start that fails is
    // logged as 2, not as the -1 of the result; an updater that ran but ended with 4 is logged
    // with that 4. Both give kUpdaterNotStarted, so the log is what tells them apart.
    const Case cases[] = {
        {"waits for the end", false, std::nullopt, kUpdaterStarted, ""},
        {"restart: no wait", true, std::nullopt, kUpdaterStarted, ""},
        {"not there", false, ProcessResult{false, false, -1, "no such file"}, kUpdaterNotStarted, "2\r\n"},
        // Unlike the old updater's start, a failed start is told also when the program was to end.
        {"not there, restart", true, ProcessResult{false, false, -1, "no such file"}, kUpdaterNotStarted, "2\r\n"},
        {"refused the update", false, ProcessResult{true, true, 4, ""}, kUpdaterNotStarted, "4\r\n"},
    };
    for (const Case& c : cases) {
        // A runapp.log from the row before would be read as this row's, so the folder goes first.
        fs::remove_all(UpdateFolder());
        TUpdateDialog client;
        service.Set(kManifestPath, ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" +
                                               FileXml("a.dat", 1, c.restart ? "<restart>1</restart>" : "")));
        ASSERT_TRUE(client.Connect());
        ASSERT_TRUE(client.FindUpdates());
        FakeProcessLauncher launcher;
        if (c.result) launcher.QueueResult(*c.result);
        EXPECT_EQ(client.StartUpdater(), c.expected) << c.what;
        ASSERT_EQ(launcher.Runs().size(), 1u) << c.what;
        const FakeProcessLauncher::RunCall& run = launcher.Runs()[0];
        EXPECT_EQ(run.program, fs::path(G().gExePath) / "Ostrak") << c.what;
        EXPECT_EQ(run.args, (std::vector<std::string>{"-auto", G().gUserPath + "update/"})) << c.what;
        // With a restart the program itself is about to end, so it must not wait for the updater;
        // otherwise it waits, and that is how the 4 above can reach the log.
        EXPECT_EQ(run.wait.has_value(), !c.restart) << c.what;
        EXPECT_EQ(ReadFileBytes(UpdateFolder() / "runapp.log"), c.log) << c.what;
    }
}

// ----- The settings dialog's check ------------------------------------------------------------------------

constexpr const char* kHints =
    "\r\n\r\n次の内容を確認をしてみてください  \r\n・インターネットに接続できる状態か  \r\n"
    "・セキュリティソフトなどで接続の制限をかけていないか  ";
// Asked when a marked file wants a restart. The two blanks before the line breaks and the
// full-width blank that starts the continued lines are part of the expected text.
constexpr const char* kAskRestart =
    "最新のアップデートが見つかりました  \r\nこのアップデートを適用してもよろしいですか？  \r\n\r\n"
    "※自動的にアプリケーションが再起動されます  \r\n\r\n"
    "※Windows 10 / 8 / 7 / Vista の場合、アップデートの途中で  \r\n"
    "　ユーザーアカウント制御（UAC）のダイアログが表示される  \r\n　ことがあります  ";
// The same question without the line about the automatic restart, asked when no marked file wants
// one. The two have to be changed together.
constexpr const char* kAsk =
    "最新のアップデートが見つかりました  \r\nこのアップデートを適用してもよろしいですか？  \r\n\r\n"
    "※Windows 10 / 8 / 7 / Vista の場合、アップデートの途中で  \r\n"
    "　ユーザーアカウント制御（UAC）のダイアログが表示される  \r\n　ことがあります  ";
constexpr const char* kDownloadFailed =
    "アップデートファイルがダウンロードできませんでした  \r\n接続先が混み合っている可能性があります  \r\n\r\n"
    "しばらくしてからお試しいただくか  \r\nDornevalのWebサイトから直接ダウンロードしてください  ";
constexpr const char* kStartFailed =
    "アップデートプログラムが起動できませんでした  \r\n\r\n再度アップデートの確認をお試しいただくか  \r\n"
    "DornevalのWebサイトから直接ダウンロードしてください  ";

TEST_F(UpdateClient, TheSettingsCheckTellsEachOutcome) {
    // The same file, once with and once without a restart. This decides both which question is
    // asked and whether the settings dialog is told to close.
    const std::string one = ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" + FileXml("a.dat", 2, "<restart>1</restart>"));
    const std::string plain = ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" + FileXml("a.dat", 2));
    struct Box {
        std::string text;
        unsigned flags;
        int answer;
    };
    struct Case {
        const char* what;
        bool reachable;
        TestUpdateService::Answer manifest;
        TestUpdateService::Answer download;
        std::optional<ProcessResult> start;
        std::vector<Box> boxes;
        bool closeForUpdate;
        std::size_t starts;
    };
    // The code in brackets and the hints follow it: the row with a 500 answer expects (500), while
    // an HTML page with status 200 expects (2000), as its text is read as a manifest and refused.
    const std::string failed = "アップデートの確認がおこなえません  \r\n\r\n接続できませんでした  ";
    // The rows get one step further each time: no internet, no manifest, nothing new, declined,
    // failed download, failed start, done. The updater is not started before the downloads are in,
    // so starts is 0 up to there. CheckForUpdate returns true in one row alone, after a successful
    // start with a restart; without a restart the program goes on running.
    const Case cases[] = {
        {"no internet", false, {200, ""}, {}, std::nullopt,
         {{"インターネットに接続できない環境です  ", MB_ICONWARNING, IDOK}}, false, 0},
        {"service error", true, {500, "oops"}, {}, std::nullopt,
         {{failed + "(500)  " + kHints, MB_ICONINFORMATION, IDOK}}, false, 0},
        {"invalid manifest", true, {200, "<html>maintenance</html>"}, {}, std::nullopt,
         {{failed + "(2000)  " + kHints, MB_ICONINFORMATION, IDOK}}, false, 0},
        {"up to date", true, {200, QByteArray::fromStdString(ManifestXml("<count>0</count>"))}, {}, std::nullopt,
         {{"最新のプログラムを使用しています  ", MB_ICONINFORMATION, IDOK}}, false, 0},
        {"declined", true, {200, QByteArray::fromStdString(one)}, {200, "ok"}, std::nullopt,
         {{kAskRestart, MB_YESNO | MB_ICONQUESTION, IDNO}}, false, 0},
        {"download fails", true, {200, QByteArray::fromStdString(one)}, {404, "no"}, std::nullopt,
         {{kAskRestart, MB_YESNO | MB_ICONQUESTION, IDYES}, {kDownloadFailed, MB_ICONWARNING, IDOK}}, false, 0},
        {"updater missing", true, {200, QByteArray::fromStdString(one)}, {200, "ok"}, ProcessResult{false, false, -1, "gone"},
         {{kAskRestart, MB_YESNO | MB_ICONQUESTION, IDYES}, {kStartFailed, MB_ICONERROR, IDOK}}, false, 1},
        {"updated with a restart", true, {200, QByteArray::fromStdString(one)}, {200, "ok"}, std::nullopt,
         {{kAskRestart, MB_YESNO | MB_ICONQUESTION, IDYES}}, true, 1},
        {"updated while running", true, {200, QByteArray::fromStdString(plain)}, {200, "ok"}, std::nullopt,
         {{kAsk, MB_YESNO | MB_ICONQUESTION, IDYES}}, false, 1},
    };
    QWidget settings;
    for (const Case& c : cases) {
        reachable = c.reachable;
        service.Set(kManifestPath, c.manifest);
        service.Set("/dl/a.dat/", c.download);
        FakeProcessLauncher launcher;
        if (c.start) launcher.QueueResult(*c.start);
        // Made anew in each row so that its requests start at 0, and filled before the call,
        // because CheckForUpdate gets its answers while it runs.
        ScriptedMessageBox boxes;
        for (const Box& b : c.boxes) boxes.QueueAnswer(b.answer);
        EXPECT_EQ(CheckForUpdate(&settings), c.closeForUpdate) << c.what;
        // Has to stop the test: the loop below runs over the expected boxes and would read past
        // the recorded ones if fewer were shown.
        ASSERT_EQ(boxes.Count(), c.boxes.size()) << c.what;
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_TRUE(boxes.TextIs(i, c.boxes[i].text)) << c.what;
            EXPECT_TRUE(boxes.FlagsAre(i, c.boxes[i].flags)) << c.what;
            EXPECT_TRUE(boxes.CaptionIs(i, "Tovana2017 Ver.21.5 Omnar")) << c.what;
            EXPECT_EQ(boxes.Requests()[i].owner, &settings) << c.what;
        }
        EXPECT_EQ(launcher.Runs().size(), c.starts) << c.what;
        // Whatever the outcome, the settings dialog must be usable again when the check returns.
        EXPECT_TRUE(settings.isEnabled()) << c.what;
    }
}

}  // namespace
}  // namespace qv::update_test
