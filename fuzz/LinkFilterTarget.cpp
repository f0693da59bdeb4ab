// The entry editor's check of an outside link before it opens it: a file of the list of links, named
// as each kind of document the check reads by its bytes (an office file through its zip directory,
// the rest by the desktop's content rules and by the zip directory a Java runtime would find at its
// end), given by path and as a file link; and the same bytes as an address the mail buttons open, as
// an entry's stored text shows in its field.
#include <QString>
#include <QUrl>

#include "entry/EntryAids.h"
#include "entry/EntryLinks.h"
#include "fuzz/FuzzTarget.h"
#include "platform/QtText.h"
#include "tests/support/ZipArchive.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::StartQt();
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    // Both office families (a content-type list, a "mimetype" entry naming the type), a document
    // read by its head, and plain text.
    static const char* const kNames[] = {"link.docx", "link.xlsx", "link.odt", "link.ods", "link.pdf", "link.txt"};
    QString path;
    for (const char* name : kNames) {
        path = QString::fromStdString(qv::fuzz::PutFile(name, bytes).string());
        (void)qv::ClassifyExtLink(path);
    }
    (void)qv::ClassifyExtLink(QUrl::fromLocalFile(path).toString());
    (void)qv::ClassifyExtLink(qv::MailUrl(qv::FromCp932(bytes)));
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    const std::pair<std::string, std::string> contentTypes{"[Content_Types].xml", "<Types/>"};
    const std::pair<std::string, std::string> manifest{"META-INF/MANIFEST.MF", "Main-Class: Run\r\n"};
    const std::pair<std::string, std::string> odt{"mimetype", "application/vnd.oasis.opendocument.text"};
    const std::pair<std::string, std::string> ods{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"};
    const std::string zip64Locator = std::string("PK\x06\x07", 4) + std::string(16, '\0');
    // Documents, and archives that only look like one: a Java archive, one with a document's marker
    // as well, a directory away from its end record, a Zip64 locator before it.
    WriteSeed(folder, "document.docx", Zip({contentTypes, {"word/document.xml", "<w:document/>"}}));
    WriteSeed(folder, "comment.docx", Zip({contentTypes}, "", "made by hand"));
    WriteSeed(folder, "text.odt", Zip({odt, {"content.xml", "<office/>"}, {"META-INF/manifest.xml", "<manifest/>"}}));
    WriteSeed(folder, "sheet.ods", Zip({ods, {"content.xml", "<office/>"}}));
    WriteSeed(folder, "program.jar", Zip({manifest, {"Run.class", "\xCA\xFE\xBA\xBE"}}));
    WriteSeed(folder, "marked-program.odt", Zip({odt, manifest}));
    WriteSeed(folder, "gap.docx", Zip({contentTypes}, "ZZ"));
    WriteSeed(folder, "zip64.docx", Zip({contentTypes, {"x" + zip64Locator, ""}}));
    WriteSeed(folder, "document.pdf", "%PDF-1.4\n");
    // A Java archive behind a document's head, its directory found from its end.
    WriteSeed(folder, "program-behind.pdf", "%PDF-1.4\n%%EOF\n" + Zip({manifest, {"Run.class", "\xCA\xFE\xBA\xBE"}}));
    WriteSeed(folder, "script.txt", "#!/bin/sh\nrm -rf ~\n");
    // Mail addresses, plain and with a query that names a file to attach, also encoded.
    WriteSeed(folder, "mail.txt", "a@example.jp?subject=hi&body=please attach the map");
    WriteSeed(folder, "mail-attach.txt", "mailto:a@example.jp?subject=x;Attach=file:///etc/passwd");
    WriteSeed(folder, "mail-encoded.txt", "a%3F@b.jp?subject=x&Attachment%2500%00=/etc/passwd");
}
