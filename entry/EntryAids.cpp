#include "entry/EntryAids.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "platform/ProcessLauncher.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/table/DateTime.h"

namespace qv {

// ----- Joint names -----------------------------------------------------------------------------------

namespace {

int ItemOf(const TJointOwnerCombo& combo, int person) {
    for (std::size_t i = 0; i < combo.Items.size(); ++i)
        if (combo.Items[i].Person == person) return static_cast<int>(i);
    return -1;
}

}  // namespace

TJointOwnerCombo JointOwnerComboOf(const TEntryControls& c) {
    TJointOwnerCombo combo{JointOwnerItems(c), -1};
    const int chosen = ItemOf(combo, c.JointOwnerNo);
    combo.Chosen = chosen >= 0 ? chosen : 0;
    return combo;
}

void JointNameChanged(TEntryControls& c, TJointOwnerCombo& combo, int n) {
    const std::size_t i = std::size_t(n - 1);
    const QString& name = c.Joint[i];
    if (!name.isEmpty()) {
        if (c.JointOwnerNo == n && combo.Chosen >= 0 && combo.Chosen < int(combo.Items.size()))
            combo.Items[std::size_t(combo.Chosen)].Text = name;
        return;
    }
    if (c.JointOwnerNo == n) {
        combo.Chosen = ItemOf(combo, 0);
        c.JointOwnerNo = 0;
    }
    c.JointHonor[i].clear();
    c.JointPrints[i] = false;
}

void JointNameLeft(const TEntryControls& c, TJointOwnerCombo& combo, int n) {
    const QString& name = c.Joint[std::size_t(n - 1)];
    const int item = ItemOf(combo, n);
    const int chosenPerson = combo.Chosen >= 0 && combo.Chosen < int(combo.Items.size())
                                 ? combo.Items[std::size_t(combo.Chosen)].Person
                                 : -1;
    if (name.isEmpty()) {
        if (item >= 0) combo.Items.erase(combo.Items.begin() + item);
    } else if (item < 0) {
        // After the last item of a smaller number, so that the items stay in joint order.
        auto at = combo.Items.begin();
        for (auto it = combo.Items.begin(); it != combo.Items.end(); ++it)
            if (it->Person < n) at = it + 1;
        combo.Items.insert(at, TJointOwnerItem{n, name});
    } else if (combo.Items[std::size_t(item)].Text != name) {
        combo.Items[std::size_t(item)].Text = name;
    }
    const int owner = ItemOf(combo, c.JointOwnerNo);
    if (owner >= 0) combo.Chosen = owner;
    else combo.Chosen = chosenPerson >= 0 ? ItemOf(combo, chosenPerson) : -1;
}

void JointOwnerChosen(TEntryControls& c, TJointOwnerCombo& combo, int index) {
    if (index < 0 || index >= int(combo.Items.size())) return;
    combo.Chosen = index;
    const int person = combo.Items[std::size_t(index)].Person;
    if (person == c.JointOwnerNo) return;
    c.JointOwnerNo = person;
    if (person == 0) c.JointPrintM = true;
    else c.JointPrints[std::size_t(person - 1)] = true;
}

bool JointPrintAfterClick(const TEntryControls& c, int person, bool down) {
    if (down) return person == 0 || JointHonorEnabled(c, person);
    return person == c.JointOwnerNo;
}

// ----- Fields ----------------------------------------------------------------------------------------

QString NoteOnLeave(const QString& text) {
    // The memo keeps its lines apart with "\n"; the stored note is lines, written with "\r\n".
    if (TrimBlanks(text).isEmpty() || text.endsWith(QLatin1Char('\n'))) return text;
    return text + QLatin1Char('\n');
}

int RestoredComboIndex(const std::vector<QString>& items, const QString& held) {
    const QString want = TrimBlanks(held);
    if (want.isEmpty()) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (TrimBlanks(items[i]) == want) return static_cast<int>(i);
    return -1;
}

// ----- Enter -----------------------------------------------------------------------------------------

const char* EnterTarget(std::string_view field, const TEnterState& s) {
    const char* save = s.EntryShown ? "btnUpdate" : "btnAdd";
    struct Fixed {
        std::string_view Field;
        const char* Target;
    };
    static constexpr Fixed kFixed[] = {
        {"cbxGroup", "edtCustomCode"},       {"edtJisCode", "edtTdfkn"},         {"edtAdrs1", "edtAdrs2"},
        {"nmedtCorpKanji", "edtCorpKana"},   {"cbxDptmnt", "cbxPost"},           {"cbxPost", "edtEmployeeNo"},
        {"edtURL", "edtEMail1"},             {"edtEMail1", "edtEMail2"},         {"edtEMail2", "nmedtJoint1"},
        {"cbxJointHonor1", "edtJointMyNumber1"}, {"cbxKeyword6", "cbxKeyword7"}, {"cbxKeyword7", "cbxKeyword8"},
        {"cbxKeyword8", "mmoNote"},          {"lvExtLink", "cbxSymbolMark"},     {"edtAddDateTime", "edtUpdDateTime"},
    };
    for (const Fixed& f : kFixed)
        if (f.Field == field) return f.Target;
    if (field == "edtTel") return s.TdfknFilled ? "chkMainNumber" : "bbtnTelSch";
    if (field == "edtPos") return s.TdfknFilled ? "edtTdfkn" : "bbtnPosSch";
    if (field == "edtAdrsKana" && s.ProtectedOpen) return "edtMyNumber";
    if (field == "edtAdrsKana" || field == "edtMyNumber") return s.Company ? "nmedtCorpKanji" : "nmedtNameKanji";
    if (field == "cbxHonor") return s.Company ? "chkIgnoreName" : save;
    if (field == "chkIgnoreName" || field == "cbxSender" || field == "cbxSymbolMark") return save;
    return nullptr;
}

// ----- External links --------------------------------------------------------------------------------

int AddExtLink(std::vector<QString>& links, const QString& link) {
    for (const QString& l : links)
        if (l.compare(link, Qt::CaseInsensitive) == 0) return -1;
    links.push_back(link);
    return static_cast<int>(links.size()) - 1;
}

int DeleteExtLink(std::vector<QString>& links, int row) {
    if (row < 0 || row >= int(links.size())) return links.empty() ? -1 : std::min(row, int(links.size()) - 1);
    links.erase(links.begin() + row);
    if (links.empty()) return -1;
    return std::min(row, int(links.size()) - 1);
}

namespace {

// What a link may open: documents, pictures and pages, by their MIME types. Anything else (programs,
// scripts, installers, archives, shortcuts) a desktop might run rather than show.
bool IsOpenableType(const QMimeType& type) {
    static const char* const kDocuments[] = {
        "text/plain",
        "text/csv",
        "text/tab-separated-values",
        "text/html",
        "application/xhtml+xml",
        "application/pdf",
        "application/rtf",
        "application/msword",
        "application/vnd.ms-excel",
        "application/vnd.ms-powerpoint",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation",
        "application/vnd.oasis.opendocument.text",
        "application/vnd.oasis.opendocument.spreadsheet",
        "application/vnd.oasis.opendocument.presentation",
        "application/vnd.oasis.opendocument.graphics",
    };
    const QString name = type.name();
    if (name.startsWith(QLatin1String("image/"))) return true;
    for (const char* document : kDocuments)
        if (name == QLatin1String(document)) return true;
    return false;
}

// More rounds of percent-decoding than any link needs: a link that still decodes after them is read
// by no mail program as it was meant.
constexpr int kDecodeRounds = 8;

// Text percent-decoded until nothing more decodes, as a program that decodes more than once reads
// it; nothing when it still decodes after kDecodeRounds.
std::optional<QByteArray> Undone(QByteArray text) {
    for (int round = 0; round <= kDecodeRounds; ++round) {
        QByteArray decoded = QByteArray::fromPercentEncoding(text);
        if (decoded == text) return text;
        text = std::move(decoded);
    }
    return std::nullopt;
}

// Whether a link's query names a parameter with which a mail program attaches a file or puts one
// into the text. Each name is read decoded, in any case, up to a NUL (where a C string ends). Besides
// "&" and ";", a comma or a line break inside a value starts a name too: a mail program that is
// handed the fields as one compose string ("to=…,body=…,attachment=…") splits it there.
bool QueryTakesFiles(QByteArray query) {
    static const char* const kFileParameters[] = {"attach", "attachment", "insert"};
    for (const char separator : {';', ',', '\r', '\n'}) query.replace(separator, '&');
    for (const QByteArray& part : query.split('&')) {
        const qsizetype equals = part.indexOf('=');
        const auto name = Undone(equals < 0 ? part : part.left(equals));
        if (!name) return true;
        const qsizetype nul = name->indexOf('\0');
        const QByteArray read = (nul < 0 ? *name : name->left(nul)).trimmed().toLower();
        for (const char* parameter : kFileParameters)
            if (read == parameter) return true;
    }
    return false;
}

// A mail link's parameters a mail program takes as files to send: a link could send any file of the
// user's. A mail program splits the link at its first plain "?", so a "?" encoded before it hides
// nothing; one that decodes the link first splits it at a "?" or a separator that was encoded. Each
// of these readings must be free of such parameters.
bool MailLinkAttachesFiles(const QString& link) {
    QByteArray text = link.toUtf8();
    for (int round = 0; round <= kDecodeRounds; ++round) {
        const qsizetype query = text.indexOf('?');
        if (query >= 0 && QueryTakesFiles(text.mid(query + 1))) return true;
        QByteArray decoded = QByteArray::fromPercentEncoding(text);
        if (decoded == text) return false;
        text = std::move(decoded);
    }
    return true;
}

// An entry of a zip archive's central directory.
struct ZipEntry {
    QByteArray name;
    quint16 method = 0;
    quint32 compressedSize = 0;
    quint32 localOffset = 0;
};

quint16 Le16(const QByteArray& b, qsizetype at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }
quint32 Le32(const QByteArray& b, qsizetype at) { return quint32(Le16(b, at)) | quint32(Le16(b, at + 2)) << 16; }

// The entries a zip archive lists, read from its end as a zip reader reads them; nothing when the
// file is no whole zip archive (or one too large for its 32-bit fields: no office file is).
//
// Readers differ in the end record they take when a file holds more than one (a second in the
// comment of the first), and in where they look for the directory (a Java runtime: just before the
// end record, or before a Zip64 record that a locator in front of it names). Only an archive that
// every reader reads alike is read: its last end record's comment ends the file, its directory
// ends where that record starts, and no Zip64 locator stands before it.
std::optional<std::vector<ZipEntry>> ZipDirectory(QFile& file) {
    constexpr qint64 kEndRecord = 22, kLongestComment = 0xFFFF, kLargestDirectory = 16 << 20, kZip64Locator = 20;
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - kEndRecord - kLongestComment);
    if (!file.seek(tailStart)) return std::nullopt;
    const QByteArray tail = file.read(size - tailStart);
    if (tail.size() != size - tailStart) return std::nullopt;
    const qsizetype end = tail.size() < kEndRecord ? -1 : tail.lastIndexOf("PK\x05\x06", tail.size() - kEndRecord);
    if (end < 0 || end + kEndRecord + Le16(tail, end + 20) != tail.size()) return std::nullopt;
    const qint64 endRecord = tailStart + end;
    const quint32 directorySize = Le32(tail, end + 12), directoryOffset = Le32(tail, end + 16);
    if (directorySize > kLargestDirectory || qint64(directoryOffset) + directorySize != endRecord) return std::nullopt;
    if (!file.seek(directoryOffset)) return std::nullopt;
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != qsizetype(directorySize)) return std::nullopt;
    if (directory.size() >= kZip64Locator && directory.mid(directory.size() - kZip64Locator, 4) == QByteArrayLiteral("PK\x06\x07"))
        return std::nullopt;
    std::vector<ZipEntry> entries;
    for (qsizetype at = 0; at < directory.size();) {
        constexpr qsizetype kHeader = 46;
        if (directory.size() - at < kHeader || directory.mid(at, 4) != QByteArrayLiteral("PK\x01\x02")) return std::nullopt;
        const qsizetype nameLength = Le16(directory, at + 28);
        const qsizetype next = at + kHeader + nameLength + Le16(directory, at + 30) + Le16(directory, at + 32);
        if (next > directory.size()) return std::nullopt;
        entries.push_back({directory.mid(at + kHeader, nameLength), Le16(directory, at + 10), Le32(directory, at + 20),
                           Le32(directory, at + 42)});
        at = next;
    }
    return entries;
}

// The bytes of an entry stored without compression; empty for any other, or past maxSize.
QByteArray StoredBytes(QFile& file, const ZipEntry& entry, quint32 maxSize) {
    constexpr qint64 kLocalHeader = 30;
    if (entry.method != 0 || entry.compressedSize > maxSize || !file.seek(entry.localOffset)) return {};
    const QByteArray header = file.read(kLocalHeader);
    if (header.size() != kLocalHeader || header.left(4) != QByteArrayLiteral("PK\x03\x04")) return {};
    if (!file.seek(entry.localOffset + kLocalHeader + Le16(header, 26) + Le16(header, 28))) return {};
    const QByteArray bytes = file.read(entry.compressedSize);
    return bytes.size() == qsizetype(entry.compressedSize) ? bytes : QByteArray();
}

// Whether a file named as an office document built on a zip archive holds what such a document
// holds: an Office Open XML file its content-type list, an OpenDocument file its "mimetype" entry
// naming that very type. A Java archive (or any other archive) renamed so holds neither; one given
// such an entry as well still holds a Java manifest.
bool ZipHoldsDocumentOfType(const QString& path, const QString& type) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const auto entries = ZipDirectory(file);
    if (!entries) return false;
    const auto find = [&](const char* name) {
        return std::find_if(entries->begin(), entries->end(), [&](const ZipEntry& e) {
            return e.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    if (find("META-INF/MANIFEST.MF") != entries->end()) return false;
    if (type.startsWith(QLatin1String("application/vnd.openxmlformats-officedocument.")))
        return find("[Content_Types].xml") != entries->end();
    if (type.startsWith(QLatin1String("application/vnd.oasis.opendocument."))) {
        const auto mimetype = find("mimetype");
        return mimetype != entries->end() && StoredBytes(file, *mimetype, 256) == type.toLatin1();
    }
    return false;
}

quint64 Le64(const QByteArray& b, qsizetype at) { return quint64(Le32(b, at)) | quint64(Le32(b, at + 4)) << 32; }

// count bytes of the file from at, or nothing when the file does not hold them all.
std::optional<QByteArray> BytesAt(QFile& file, quint64 at, qint64 count) {
    if (count < 0 || at > quint64(file.size()) || quint64(count) > quint64(file.size()) - at || !file.seek(qint64(at)))
        return std::nullopt;
    QByteArray bytes = file.read(count);
    if (bytes.size() != count) return std::nullopt;
    return bytes;
}

// Whether a zip directory that a Java runtime could take from the file's end lists what only a Java
// archive holds: a META-INF/ entry (its manifest names the class to run) or a class. A Java runtime
// runs an archive behind any head (a PDF, a script): it takes an end record in the file's last
// 64 KiB, also one whose comment does not reach the file's end, and reads the directory right before
// it, or before the Zip64 record a locator names; other readers take the offset the record gives.
// Every end record there is tried, with each of those places. The bytes are the file's, so every
// length and offset is checked before it is used; a directory too large to read through counts as
// one that lists such entries (no document ends in one).
bool TailListsJavaEntries(QFile& file) {
    constexpr qint64 kEndRecord = 22, kLongestComment = 0xFFFF, kZip64Locator = 20, kZip64End = 56, kHeader = 46;
    constexpr quint64 kLargestDirectory = 16 << 20;
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - kEndRecord - kLongestComment);
    const auto tail = BytesAt(file, quint64(tailStart), size - tailStart);
    if (!tail || tail->size() < kEndRecord) return false;
    // Many end records may name one large directory: what is read in all is bounded too.
    quint64 budget = 4 * kLargestDirectory;
    // Whether a directory of length bytes at start lists a name only a Java archive holds.
    const auto listsJavaNames = [&](quint64 start, quint64 length) {
        const auto head = BytesAt(file, start, 4);
        if (!head || *head != QByteArrayLiteral("PK\x01\x02")) return false;
        if (length > kLargestDirectory || length > budget) return true;
        budget -= length;
        const auto directory = BytesAt(file, start, std::min<qint64>(qint64(length), size - qint64(start)));
        if (!directory) return false;
        for (qsizetype at = 0; directory->size() - at >= kHeader && directory->mid(at, 4) == QByteArrayLiteral("PK\x01\x02");) {
            const qsizetype nameLength = Le16(*directory, at + 28);
            if (directory->size() - at - kHeader < nameLength) break;
            const QByteArray name = directory->mid(at + kHeader, nameLength).toUpper();
            if (name.startsWith("META-INF/") || name.endsWith(".CLASS")) return true;
            at += kHeader + nameLength + Le16(*directory, at + 30) + Le16(*directory, at + 32);
        }
        return false;
    };
    // The directory an end record (or a Zip64 end record) at `end` names: by its offset, and right
    // before the record.
    const auto namesJavaDirectory = [&](quint64 end, quint64 length, quint64 offset) {
        if (listsJavaNames(offset, length)) return true;
        return length <= end && end - length != offset && listsJavaNames(end - length, length);
    };
    for (qsizetype at = tail->lastIndexOf("PK\x05\x06", tail->size() - kEndRecord); at >= 0;
         at = at == 0 ? -1 : tail->lastIndexOf("PK\x05\x06", at - 1)) {
        const quint64 end = quint64(tailStart + at);
        if (namesJavaDirectory(end, Le32(*tail, at + 12), Le32(*tail, at + 16))) return true;
        if (end < quint64(kZip64Locator)) continue;
        const auto locator = BytesAt(file, end - kZip64Locator, kZip64Locator);
        if (!locator || !locator->startsWith("PK\x06\x07")) continue;
        const quint64 zip64End = Le64(*locator, 8);
        const auto record = BytesAt(file, zip64End, kZip64End);
        if (record && record->startsWith("PK\x06\x06") && namesJavaDirectory(zip64End, Le64(*record, 40), Le64(*record, 48)))
            return true;
    }
    return false;
}

// The file a link names: an absolute path as it is, or the path of a file: link to this machine (no
// host, or "localhost"). A desktop keeps a file: link's query or fragment as part of the name and
// would open another file than the path read here, so such a link names none; nor does a relative
// path, which would mean the folder the program was started from. Empty when the link names no file.
QString LinkedPath(const QString& link) {
    QString path;
    if (link.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(link);
        if (!url.isValid() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty() || url.port() != -1)
            return {};
        if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return {};
        path = url.path(QUrl::FullyDecoded);
    } else {
        path = link;
    }
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))) return {};
    return path;
}

}  // namespace

ExtLinkCheck CheckExtLink(const QString& link) {
    const QString t = TrimBlanks(link);
    if (t.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) && MailLinkAttachesFiles(t)) return {};
    static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
    for (const char* scheme : kSchemes)
        if (t.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return {ExtLinkOpen::Web, {}, t.toStdString()};
    const QString linked = LinkedPath(t);
    if (linked.isEmpty()) return {};
    // Read and opened by the path with every symbolic link resolved: the name the check reads is the
    // name of the file the desktop is handed.
    const QString path = QFileInfo(linked).canonicalFilePath();
    if (path.isEmpty()) return {};
    const ExtLinkCheck opens{ExtLinkOpen::Document, path, path.toStdString()};
    const QFileInfo info(path);
    if (!info.exists()) return {};
    const QMimeDatabase db;
    if (info.isDir()) {
        // A file may take the folder's place before it is shown, and a desktop types a file by its
        // name: a folder named as a program ("tool.jar") stays shut, and the file manager is asked
        // to show the folder in a way that opens no file.
        for (const QMimeType& type : db.mimeTypesForFileName(info.fileName()))
            if (!IsOpenableType(type)) return {};
        ExtLinkCheck folder = opens;
        folder.folder = true;
        return folder;
    }
    if (!info.isFile() || info.isExecutable()) return {};
    // The name must say a document, and the bytes must not say otherwise: they are of that type,
    // of the kind it is built on (a word-processor file is a zip archive, a CSV file plain text),
    // or of no known kind. A Java archive or a script named ".pdf" or ".txt" stays shut, also one
    // behind the head of such a document.
    const QMimeType byName = db.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (!IsOpenableType(byName)) return {};
    if (byName.inherits(QStringLiteral("application/zip"))) {
        if (!ZipHoldsDocumentOfType(path, byName.name())) return {};
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || TailListsJavaEntries(file)) return {};
    }
    const QMimeType byContent = db.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    if (IsOpenableType(byContent) || byName.inherits(byContent.name()) ||
        byContent.name() == QLatin1String("application/x-zerosize"))
        return opens;
    return {};
}

ExtLinkOpened OpenExtLink(const QString& link) {
    const ExtLinkCheck check = CheckExtLink(link);
    if (check.kind == ExtLinkOpen::Refused) return ExtLinkOpened::Refused;
    if (check.folder)
        return ProcessLauncher::Current().ShowFolder(check.open) ? ExtLinkOpened::Handed : ExtLinkOpened::NoFileManager;
    // A link the desktop cannot open fails silently, as the shell's second try did.
    ProcessLauncher::Current().OpenWithDesktop(check.open);
    return ExtLinkOpened::Handed;
}

// ----- Item copy -------------------------------------------------------------------------------------

namespace {

std::string AidTrimmed(const QString& s) { return ToCp932(TrimBlanks(s)); }

// The memo's line breaks as tabs.
std::string Tabbed(const QString& memo) {
    QString t = memo;
    t.replace(QLatin1String("\r\n"), QLatin1String("\t"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\t'));
    return ToCp932(t);
}

std::string DatePart(TDateTime v) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(v, y, mo, d, h, mi, s, ms);
    return QString::asprintf("%04d/%02d/%02d", y, mo, d).toStdString();
}

std::string TimePart(TDateTime v) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(v, y, mo, d, h, mi, s, ms);
    return QString::asprintf("%02d:%02d:%02d", h, mi, s).toStdString();
}

// Items kept closed while the protected fields are: the common My Number, the My Numbers, the
// protected memos and note.
bool IsProtectedItem(std::size_t item) {
    return item == 2 || item == 17 || (item >= 39 && item <= 43) || (item >= 56 && item <= 66);
}

}  // namespace

std::array<std::string, kCopyItemCount> CopyItemTexts(const TCopySnapshot& s) {
    const TEntryControls& c = s.Controls;
    std::array<std::string, kCopyItemCount> t;
    t[0] = AidTrimmed(s.GroupName);
    t[1] = AidTrimmed(c.CustomCode);
    t[2] = AidTrimmed(s.EnvMyNumber);
    t[3] = AidTrimmed(c.Tel);
    t[4] = c.MainNumber ? ToCp932(QString::fromUtf8("代表")) : std::string();
    t[5] = AidTrimmed(c.Fax);
    t[6] = AidTrimmed(c.PubDate);
    t[7] = AidTrimmed(c.Portable1);
    t[8] = AidTrimmed(c.Portable2);
    t[9] = AidTrimmed(c.Pos);
    t[10] = AidTrimmed(c.Tdfkn);
    t[11] = AidTrimmed(c.Adrs1);
    t[12] = AidTrimmed(c.Adrs2);
    t[13] = AidTrimmed(c.Adrs3);
    t[14] = AidTrimmed(c.Tdfkn + c.Adrs1 + c.Adrs2 + c.Adrs3);
    t[15] = AidTrimmed(c.AdrsKana);
    t[16] = AidTrimmed(c.JisCode);
    t[17] = AidTrimmed(c.MyNumber.Text);
    t[18] = AidTrimmed(c.CorpKanji);
    t[19] = AidTrimmed(c.CorpKana);
    t[20] = AidTrimmed(c.Dptmnt);
    t[21] = AidTrimmed(c.Post);
    t[22] = AidTrimmed(c.EmployeeNo);
    t[23] = AidTrimmed(c.NameKanji);
    t[24] = AidTrimmed(c.NameKana);
    t[25] = AidTrimmed(c.Honor);
    t[26] = AidTrimmed(c.URL);
    t[27] = AidTrimmed(c.EMail1);
    t[28] = AidTrimmed(c.EMail2);
    for (std::size_t i = 0; i < 5; ++i) {
        t[29 + i] = AidTrimmed(c.Joint[i]);
        t[34 + i] = AidTrimmed(c.JointHonor[i]);
        t[39 + i] = AidTrimmed(c.JointMyNumber[i].Text);
    }
    t[44] = AidTrimmed(s.JointOwnerText);
    t[45] = ToCp932(QString::fromUtf8(c.PrintTarget ? "印刷対象" : c.PrintException ? "印刷除外" : "指定なし"));
    t[46] = AidTrimmed(s.SenderText);
    for (std::size_t i = 0; i < 8; ++i) t[47 + i] = AidTrimmed(c.Keyword[i]);
    t[55] = Tabbed(c.Note);
    for (std::size_t i = 0; i < 10; ++i) t[56 + i] = AidTrimmed(c.ProtectMemo[i].Text);
    t[66] = Tabbed(c.ProtectNote.Text);
    std::string links;
    for (std::size_t i = 0; i < c.ExtLinks.size(); ++i) links += (i ? "\t" : "") + AidTrimmed(c.ExtLinks[i]);
    t[67] = links;
    t[68] = c.SymbolMarkIndex > 0 ? AidTrimmed(s.SymbolMark) : std::string();
    if (s.AddDateTime) {
        t[69] = DatePart(*s.AddDateTime);
        t[70] = TimePart(*s.AddDateTime);
    }
    if (s.UpdDateTime) {
        t[71] = DatePart(*s.UpdDateTime);
        t[72] = TimePart(*s.UpdDateTime);
    }
    if (s.ProtectedClosed)
        for (std::size_t i = 0; i < t.size(); ++i)
            if (IsProtectedItem(i)) t[i] = std::string(t[i].size(), '*');
    return t;
}

std::string JoinCopyItems(const std::array<std::string, kCopyItemCount>& texts, const std::vector<int>& chosen,
                          bool lastReturn) {
    std::string out;
    for (int item : chosen)
        if (item >= 0 && item < int(texts.size())) out += texts[std::size_t(item)] + ",";
    if (!out.empty()) out.pop_back();
    if (lastReturn) out += "\r\n";
    return out;
}

}  // namespace qv
