// The entry editor's input aids without a screen: joint names, byte cuts, where Enter goes, the
// external links and what of them may open, and the text of the item copy.
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "entry/EntryAids.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/TempDir.h"
#include "tests/support/ReproFiles.h"
#include "tests/support/ZipArchive.h"

namespace {

using namespace qv;
using text::Sjis;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// ----- joint names -----------------------------------------------------------------------------------

struct JointFixture {
    TEntryControls c;
    TJointOwnerCombo combo;
    JointFixture() {
        c.Joint = {Q("花子"), Q("一郎"), QString(), QString(), QString()};
        c.JointHonor = {Q("様"), Q("様"), QString(), QString(), QString()};
        c.JointPrints = {true, true, false, false, false};
        c.JointOwnerNo = 2;
        combo = JointOwnerComboOf(c);
    }
    std::vector<int> Persons() const {
        std::vector<int> out;
        for (const auto& item : combo.Items) out.push_back(item.Person);
        return out;
    }
    int ChosenPerson() const { return combo.Chosen >= 0 ? combo.Items[std::size_t(combo.Chosen)].Person : -1; }
};

TEST(JointNames, EmptyingThePersonAddressedFallsBackToTheEntryItself) {
    JointFixture f;
    EXPECT_EQ(f.ChosenPerson(), 2);
    f.c.Joint[1].clear();
    JointNameChanged(f.c, f.combo, 2);
    EXPECT_EQ(f.c.JointOwnerNo, 0);
    EXPECT_EQ(f.ChosenPerson(), 0);
    EXPECT_TRUE(f.c.JointHonor[1].isEmpty());
    EXPECT_FALSE(f.c.JointPrints[1]);
    EXPECT_FALSE(JointHonorEnabled(f.c, 2));
    JointNameLeft(f.c, f.combo, 2);
    EXPECT_EQ(f.Persons(), (std::vector<int>{0, 1}));
    EXPECT_EQ(f.ChosenPerson(), 0);
}

TEST(JointNames, TheAddressedItemFollowsItsNameAndNewNamesKeepJointOrder) {
    JointFixture f;
    f.c.Joint[1] = Q("次郎");
    JointNameChanged(f.c, f.combo, 2);
    EXPECT_EQ(f.combo.Items[std::size_t(f.combo.Chosen)].Text, Q("次郎"));
    f.c.Joint[3] = Q("四郎");
    JointNameLeft(f.c, f.combo, 4);
    f.c.Joint[2] = Q("三郎");
    JointNameLeft(f.c, f.combo, 3);
    EXPECT_EQ(f.Persons(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(f.ChosenPerson(), 2);

    JointOwnerChosen(f.c, f.combo, 3);  // joint 3
    EXPECT_EQ(f.c.JointOwnerNo, 3);
    EXPECT_TRUE(f.c.JointPrints[2]);
}

TEST(JointNames, PrintButtons) {
    JointFixture f;
    struct Case {
        int person;
        bool down;
        bool after;
    } const cases[] = {
        {3, true, false},   // a joint without a name cannot be printed
        {1, true, true},    // with a name it can
        {1, false, false},  // and can be released
        {2, false, true},   // the person addressed stays printed
        {0, true, true},    // the entry's own button goes down freely
        {0, false, false},  // and up while someone else is addressed
    };
    for (const Case& c : cases)
        EXPECT_EQ(JointPrintAfterClick(f.c, c.person, c.down), c.after) << c.person << " " << c.down;
}

// ----- fields ----------------------------------------------------------------------------------------

TEST(EntryFields, TheNoteGetsItsLineBreakOnLeaving) {
    EXPECT_EQ(NoteOnLeave(Q("memo")), Q("memo\n"));
    EXPECT_EQ(NoteOnLeave(Q("memo\n")), Q("memo\n"));
    EXPECT_EQ(NoteOnLeave(Q("  ")), Q("  "));
    EXPECT_EQ(RestoredComboIndex({Q("a"), Q(" b ")}, Q("b")), 1);
    EXPECT_EQ(RestoredComboIndex({Q("a")}, Q("c")), -1);
    EXPECT_EQ(RestoredComboIndex({Q("")}, Q("  ")), -1);
}

TEST(EntryFields, TheNotesClosingLineBreakIsNoChange) {
    TAdrsRecord rec = DefaultEntryRecord();
    rec.Note.emplace();
    rec.Note->push_back("line");
    TMappingContext ctx;
    TEntryControls c;
    FillFromRecord(rec, ctx, c);
    c.Note = NoteOnLeave(c.Note);
    EXPECT_EQ(FirstDifference(c, rec, ctx), nullptr);
}

// ----- Enter -----------------------------------------------------------------------------------------

TEST(EntryEnter, TheFieldsThatGoElsewhere) {
    struct Case {
        const char* field;
        TEnterState state;
        const char* target;
    };
    const TEnterState plain{};
    const TEnterState filled{true, true, false, false};
    const TEnterState closedCorp{false, false, true, true};
    const Case cases[] = {
        {"cbxGroup", plain, "edtCustomCode"},
        {"edtTel", plain, "bbtnTelSch"},
        {"edtTel", filled, "chkMainNumber"},
        {"edtPos", plain, "bbtnPosSch"},
        {"edtPos", filled, "edtTdfkn"},
        {"edtAdrsKana", plain, "edtMyNumber"},
        {"edtAdrsKana", closedCorp, "nmedtCorpKanji"},
        {"edtMyNumber", plain, "nmedtNameKanji"},
        {"cbxHonor", plain, "btnAdd"},
        {"cbxHonor", closedCorp, "chkIgnoreName"},
        {"chkIgnoreName", closedCorp, "btnUpdate"},
        {"cbxSymbolMark", plain, "btnAdd"},
        {"edtEMail2", plain, "nmedtJoint1"},
        {"cbxKeyword8", plain, "mmoNote"},
        {"lvExtLink", plain, "cbxSymbolMark"},
        {"edtAddDateTime", plain, "edtUpdDateTime"},
        {"edtCustomCode", plain, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = EnterTarget(c.field, c.state);
        EXPECT_STREQ(got, c.target) << c.field;
    }
}

// ----- external links --------------------------------------------------------------------------------

TEST(ExtLinks, DuplicatesIgnoringCaseAndDeletion) {
    std::vector<QString> links;
    EXPECT_EQ(AddExtLink(links, Q("https://Example.jp/")), 0);
    EXPECT_EQ(AddExtLink(links, Q("HTTPS://example.JP/")), -1);
    EXPECT_EQ(AddExtLink(links, Q("/tmp/a.txt")), 1);
    EXPECT_EQ(AddExtLink(links, Q("/tmp/b.txt")), 2);
    EXPECT_EQ(DeleteExtLink(links, 1), 1);
    EXPECT_EQ(links, (std::vector<QString>{Q("https://Example.jp/"), Q("/tmp/b.txt")}));
    EXPECT_EQ(DeleteExtLink(links, 1), 0);  // the last row goes: the new last one
    EXPECT_EQ(DeleteExtLink(links, 0), -1);
    EXPECT_TRUE(CanAddExtLink(9));
    EXPECT_FALSE(CanAddExtLink(10));
}

TEST(ExtLinks, OnlyPagesAndDocumentsOpen) {
    TempDir tmp;
    const auto doc = tmp.WriteFile("report.txt", "text");
    const auto script = tmp.WriteFile("run.sh", "#!/bin/sh\necho hi\n");
    const auto program = tmp.WriteFile("tool.bin", "\x7f" "ELF\x02\x01\x01");
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    const auto desktop = tmp.WriteFile("app.desktop", "[Desktop Entry]\nExec=sh\n");
    const std::string zip("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10);
    const std::string jar = Zip({{"META-INF/MANIFEST.MF", "Main-Class: Run\r\n"}, {"Run.class", "\xCA\xFE\xBA\xBE"}});
    // Files a desktop would run or install rather than show, with the bytes such files begin with.
    const std::pair<const char*, std::string> shut[] = {
        {"tool.jar", zip + "META-INF/MANIFEST.MF"},
        {"run.bat", "@echo off\r\ndel *.*\r\n"},
        {"run.cmd", "@echo off\r\n"},
        {"setup.msi", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0')},
        {"link.lnk", std::string("L\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20)},
        {"pkg.deb", "!<arch>\ndebian-binary   "},
        {"site.url", "[InternetShortcut]\r\nURL=file:///usr/bin/xterm\r\n"},
        {"notes", "no name that says what it is"},
        // Names that say document over bytes that say program.
        {"manual.pdf", zip + "META-INF/MANIFEST.MF"},
        {"readme.txt", "#!/bin/sh\nrm -rf ~\n"},
        {"photo.jpg", "\x7f" "ELF\x02\x01\x01"},
        // Office names over archives that are no such document: a Java archive, one given the
        // marker of a document as well, an archive without the marker, a document of another
        // type, and the head of an archive without its directory.
        {"tool.docx", jar},
        {"tool.odt", jar},
        {"tool.xlsx", Zip({{"[Content_Types].xml", "<Types/>"}, {"META-INF/MANIFEST.MF", "Main-Class: Run\r\n"}})},
        {"tool2.odt", Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"META-INF/MANIFEST.MF", "Main-Class: Run\r\n"}})},
        {"bare.docx", Zip({{"word/document.xml", "<w:document/>"}})},
        {"sheet.ods", Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<office/>"}})},
        {"near.odt", Zip({{"mimetype", "application/vnd.oasis.opendocument.texts"}, {"content.xml", "<office/>"}})},
        {"cut.docx", zip + "[Content_Types].xml"},
        // A document's directory read from an end record that a Java runtime would not take: bytes
        // after it that its comment does not count, or between it and the directory it names, or
        // a Zip64 locator before it (a Java runtime then looks for the directory elsewhere).
        {"padded.docx", Zip({{"[Content_Types].xml", "<Types/>"}}) + "ZZ"},
        {"gap.docx", Zip({{"[Content_Types].xml", "<Types/>"}}, "ZZ")},
        {"zip64.docx", Zip({{"[Content_Types].xml", "<Types/>"},
                            {"x" + std::string("PK\x06\x07", 4) + std::string(16, '\0'), ""}})},
    };
    // Documents, pictures and pages: by name, and by bytes of that kind or the kind it is built on.
    const std::pair<const char*, std::string> open[] = {
        {"letter.docx", Zip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}})},
        {"TABLE.XLSX", Zip({{"[content_types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}})},
        {"letter.odt", Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<office/>"},
                            {"META-INF/manifest.xml", "<manifest/>"}})},
        {"sheet2.ods", Zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", "<office/>"}})},
        {"comment.docx", Zip({{"[Content_Types].xml", "<Types/>"}}, "", "made by hand")},
        {"list.csv", "a,b\r\n1,2\r\n"},
        {"page.html", "<html><body>x</body></html>"},
        {"picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"REPORT.PDF", "%PDF-1.4\n"},
        {"empty.txt", ""},
    };
    struct Case {
        QString link;
        ExtLinkOpen expected;
    } const cases[] = {
        {Q("https://example.jp/"), ExtLinkOpen::Web},
        {Q("HTTP://example.jp/"), ExtLinkOpen::Web},
        {Q("mailto:a@example.jp"), ExtLinkOpen::Web},
        {Q("mailto:a@example.jp?subject=hi&body=please attach the map"), ExtLinkOpen::Web},
        {Q("mailto:a@example.jp?cc=b@example.jp;subject=attachment"), ExtLinkOpen::Web},
        // A mail program would attach a file of the link's choosing.
        {Q("mailto:a@example.jp?attach=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("MAILTO:a@example.jp?subject=x&ATTACHMENT=~/.ssh/id_rsa"), ExtLinkOpen::Refused},
        {Q("mailto:a@example.jp?subject=x;Attach=file:///etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@example.jp?%61ttach=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@example.jp?%2561ttachment=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@example.jp?subject=x%26attach%3D/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@example.jp%3Fattach=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@example.jp? attach =/etc/passwd"), ExtLinkOpen::Refused},
        // A mail program splits at the first plain "?" and decodes each name: an encoded "?" before
        // it, a NUL after the name, or a file to insert into the text.
        {Q("mailto:a%3F@b.jp?attach=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:%3F?attachment=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp%253F?attach=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?attach%00=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?subject=x&Attachment%2500%00=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?insert=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?body=x;%49nsert=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a%3F@b.jp?subject=insert&body=attach"), ExtLinkOpen::Web},
        {Q("mailto:a@b.jp?inserted=x&attachments=y"), ExtLinkOpen::Web},
        // A mail program handed the fields as one compose string splits it at commas; a value's
        // line break starts a field too. Plain or encoded, once or twice.
        {Q("mailto:a@b.jp?body=x,attachment=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?body=x, Attach='/etc/passwd'"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?body=x%2Cattachment=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?subject=x%252cinsert=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?body=x%0Aattach=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?body=x%0D%0Ainsert=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?body=x\r\nattachment=/etc/passwd"), ExtLinkOpen::Refused},
        {Q("mailto:a@b.jp?subject=a, b&body=line 1%0D%0Aline 2,attachments=y%0Ainserted"), ExtLinkOpen::Web},
        {Q("ftp://example.jp/"), ExtLinkOpen::Refused},
        {QString::fromStdString(doc.string()), ExtLinkOpen::Document},
        {QString::fromStdString(tmp.path().string()), ExtLinkOpen::Document},
        {QString::fromStdString(script.string()), ExtLinkOpen::Refused},
        {QString::fromStdString(program.string()), ExtLinkOpen::Refused},
        {QString::fromStdString(desktop.string()), ExtLinkOpen::Refused},
        {QString::fromStdString((tmp.path() / "missing.txt").string()), ExtLinkOpen::Refused},
        {Q(""), ExtLinkOpen::Refused},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyExtLink(c.link), c.expected) << c.link.toStdString();
    for (const auto& [name, bytes] : shut)
        EXPECT_EQ(ClassifyExtLink(QString::fromStdString(tmp.WriteFile(name, bytes).string())), ExtLinkOpen::Refused)
            << name;
    for (const auto& [name, bytes] : open)
        EXPECT_EQ(ClassifyExtLink(QString::fromStdString(tmp.WriteFile(name, bytes).string())), ExtLinkOpen::Document)
            << name;
}

// A Java archive named as a document whose comment holds a second end record, naming a directory
// that lists only a document's marker; a Java runtime reads the real directory and its manifest.
TEST(ExtLinks, AJavaArchiveBehindAFalseEndRecordStaysShut) {
    const auto repro = ReproFile("link-jar-fake-end-record.docx");
    ASSERT_TRUE(std::filesystem::is_regular_file(repro)) << repro;
    EXPECT_EQ(ClassifyExtLink(QString::fromStdString(repro.string())), ExtLinkOpen::Refused);
}

// A Java archive behind the head of a document not built on zip (a PDF, a shell script named as
// text, a picture) is refused: a Java runtime reads the archive from the end, wherever it starts, and
// looks for its directory where the end record's offset or its length puts it, also behind a Zip64
// record. A file that merely ends in an archive of other things still opens.
TEST(ExtLinks, AJavaArchiveBehindADocumentStaysShut) {
    TempDir tmp;
    const std::string jar = Zip({{"META-INF/MANIFEST.MF", "Main-Class: Run\r\n"}, {"Run.class", "\xCA\xFE\xBA\xBE"}});
    const std::string classes = Zip({{"a/Run.CLASS", "\xCA\xFE\xBA\xBE"}});
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The archive's offsets counted from its own start (as appended), and moved past the head.
    const auto moved = [](const std::string& head, std::string zip) {
        const std::size_t end = zip.rfind("PK\x05\x06");
        std::uint32_t offset = 0;
        for (int i = 3; i >= 0; --i) offset = offset << 8 | std::uint8_t(zip[end + 16 + std::size_t(i)]);
        offset += std::uint32_t(head.size());
        for (int i = 0; i < 4; ++i) zip[end + 16 + std::size_t(i)] = char(offset >> (8 * i));
        return head + zip;
    };
    // The end record turned into a Zip64 one with its locator and an end record of 0xFFFFFFFF fields.
    const auto zip64 = [](const std::string& head, const std::string& zip) {
        const auto le = [](std::string& out, std::uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
        };
        const std::size_t end = zip.rfind("PK\x05\x06");
        const std::string& body = zip.substr(0, end);
        std::uint32_t length = 0;
        for (int i = 3; i >= 0; --i) length = length << 8 | std::uint8_t(zip[end + 12 + std::size_t(i)]);
        std::string out = head + body, record = "PK\x06\x06";
        const std::uint64_t recordAt = out.size();
        le(record, 44, 8), le(record, 45, 2), le(record, 45, 2), le(record, 0, 4), le(record, 0, 4);
        le(record, 2, 8), le(record, 2, 8), le(record, length, 8), le(record, 0xFFFF0000, 8);
        out += record + "PK\x06\x07";
        le(out, 0, 4), le(out, recordAt, 8), le(out, 1, 4);
        out += "PK\x05\x06";
        le(out, 0, 4), le(out, 0xFFFF, 2), le(out, 0xFFFF, 2), le(out, 0xFFFFFFFF, 4), le(out, 0xFFFFFFFF, 4), le(out, 0, 2);
        return out;
    };
    for (const char* name : {"link-pdf-jar-polyglot.pdf", "link-text-jar-polyglot.txt"}) {
        const auto repro = ReproFile(name);
        ASSERT_TRUE(std::filesystem::is_regular_file(repro)) << repro;
        EXPECT_EQ(ClassifyExtLink(QString::fromStdString(repro.string())), ExtLinkOpen::Refused) << name;
    }
    const std::pair<const char*, std::string> shut[] = {
        {"appended.pdf", "%PDF-1.4\n%%EOF\n" + jar},
        {"moved.pdf", moved("%PDF-1.4\n%%EOF\n", jar)},
        {"script.txt", "java -jar \"$0\"; exit\n" + jar},
        {"classes.txt", "text\n" + classes},
        {"photo.png", png + jar},
        {"commented.pdf", "%PDF-1.4\n" + Zip({{"META-INF/MANIFEST.MF", "x"}}, "", "comment")},
        {"zip64.pdf", zip64("%PDF-1.4\n", jar)},
    };
    for (const auto& [name, bytes] : shut)
        EXPECT_EQ(ClassifyExtLink(QString::fromStdString(tmp.WriteFile(name, bytes).string())), ExtLinkOpen::Refused)
            << name;
    const std::pair<const char*, std::string> open[] = {
        {"notes.pdf", "%PDF-1.4\n%%EOF\n" + Zip({{"notes.txt", "META-INF/ Run.class"}})},
        {"photo2.png", png + Zip({{"meta-inf.txt", "x"}, {"class", "x"}})},
        {"cut.pdf", "%PDF-1.4\n" + jar.substr(0, jar.size() - 4)},
        {"odd.txt", "PK\x05\x06 in a line of text, and PK\x01\x02 too\n"},
    };
    for (const auto& [name, bytes] : open)
        EXPECT_EQ(ClassifyExtLink(QString::fromStdString(tmp.WriteFile(name, bytes).string())), ExtLinkOpen::Document)
            << name;
}

// A folder's name is read as a file's would be: a desktop types what it is handed by its name, and a
// file may take the folder's place. A name that says a program stays shut; one that says nothing, or
// a document, opens, as a folder for the file manager.
TEST(ExtLinks, AFolderNamedAsAProgramStaysShut) {
    namespace fs = std::filesystem;
    TempDir tmp;
    const fs::path dir = fs::canonical(tmp.path());
    const std::pair<const char*, bool> folders[] = {
        {"資料", true},       {"letters.docx", true}, {"2024年度", true},    {"tool.jar ", true},
        {"tool.jar", false},  {"TOOL.JAR", false},    {"run.sh", false},     {"app.desktop", false},
        {"setup.exe", false}, {"pkg.deb", false},     {"site.url", false},   {"tool.jar.sh", false},
    };
    for (const auto& [name, opens] : folders) {
        fs::create_directory(dir / name);
        // As a file: link, which keeps the blank at the end of a name.
        const ExtLinkCheck check = CheckExtLink(QUrl::fromLocalFile(QString::fromStdString((dir / name).string())).toString(QUrl::FullyEncoded));
        EXPECT_EQ(check.kind, opens ? ExtLinkOpen::Document : ExtLinkOpen::Refused) << name;
        EXPECT_EQ(check.folder, opens) << name;
        EXPECT_EQ(check.open, opens ? (dir / name).string() : std::string()) << name;
    }
}

// A folder that passed the check and is then swapped for a Java archive of its name, before the
// link is handed over: the archive is never handed to the desktop to open; the file manager is asked
// to show the path, which opens no file. Without a file manager the editor hears so.
TEST(ExtLinks, AFolderSwappedForAFileAfterTheCheckIsNeverOpened) {
    namespace fs = std::filesystem;
    TempDir tmp;
    const fs::path folder = fs::canonical(tmp.path()) / "資料";
    const std::string jar = Zip({{"META-INF/MANIFEST.MF", "Main-Class: Run\r\n"}, {"Run.class", "\xCA\xFE\xBA\xBE"}});
    fs::create_directory(folder);
    FakeProcessLauncher launcher;
    launcher.beforeHandOver = [&] {
        fs::remove(folder);
        std::ofstream(folder, std::ios::binary) << jar;
    };
    EXPECT_EQ(OpenExtLink(QString::fromStdString(folder.string())), ExtLinkOpened::Handed);
    EXPECT_TRUE(fs::is_regular_file(folder));  // the swap took place
    EXPECT_TRUE(launcher.Opened().empty()) << launcher.Opened().front();
    EXPECT_EQ(launcher.ShownFolders(), std::vector<std::string>{folder.string()});

    launcher.beforeHandOver = nullptr;
    fs::remove(folder);
    fs::create_directory(folder);
    launcher.showResult = false;
    EXPECT_EQ(OpenExtLink(QString::fromStdString(folder.string())), ExtLinkOpened::NoFileManager);
    EXPECT_TRUE(launcher.Opened().empty());
}

// ----- item copy -------------------------------------------------------------------------------------

TEST(ItemCopy, ChosenItemsInCopyOrder) {
    TCopySnapshot s;
    s.Controls.Tel = Q(" 03-1234-5678 ");
    s.Controls.MainNumber = true;
    s.Controls.NameKanji = Q("山田");
    s.Controls.Note = Q("a\nb");
    s.Controls.ExtLinks = {Q("x"), Q("y")};
    s.Controls.PrintException = true;
    s.AddDateTime = 45000.5;  // 2023/03/15 12:00:00
    const auto t = CopyItemTexts(s);
    EXPECT_EQ(t[3], "03-1234-5678");
    EXPECT_EQ(t[4], Sjis("代表"));
    EXPECT_EQ(t[45], Sjis("印刷除外"));
    EXPECT_EQ(t[55], "a\tb");
    EXPECT_EQ(t[67], "x\ty");
    EXPECT_EQ(t[69], "2023/03/15");
    EXPECT_EQ(t[70], "12:00:00");
    EXPECT_EQ(t[71], "");
    EXPECT_EQ(JoinCopyItems(t, {23, 3, 4}, false), Sjis("山田,03-1234-5678,代表"));
    EXPECT_EQ(JoinCopyItems(t, {23}, true), Sjis("山田") + "\r\n");
    EXPECT_EQ(JoinCopyItems(t, {}, false), "");
    EXPECT_EQ(JoinCopyItems(t, {}, true), "\r\n");
}

TEST(ItemCopy, ClosedProtectedFieldsAreStars) {
    TCopySnapshot s;
    s.ProtectedClosed = true;
    s.Controls.MyNumber.Text = Q("123456789012");
    s.Controls.ProtectMemo[0].Text = Q("ab");
    s.Controls.CustomCode = Q("C1");
    const auto t = CopyItemTexts(s);
    EXPECT_EQ(t[17], std::string(12, '*'));
    EXPECT_EQ(t[56], "**");
    EXPECT_EQ(t[1], "C1");
}

}  // namespace
