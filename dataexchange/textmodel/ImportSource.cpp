/*
 * Decides whether a chosen text file can be imported and, if so, returns the column names on its
 * first line. ReadImportSource is the way in: it rules out the error file, opens the file,
 * collects bytes up to the first CR or LF, tests that line for other encodings and only then
 * splits it. A refusal comes back as a status with no names, and the ImportMsg functions supply
 * the CP932 texts to show. ImportSettings shares no state with the reading; it carries the choices
 * between runs through one section of the settings file.
 */
#include "dataexchange/textmodel/ImportSource.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <unistd.h>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"
#include "platform/IniFile.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace fs = std::filesystem;

int CountSeparators(std::string_view line) {
    int count = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t len = cp932::CharLength(line, i);
        if (len == 1) {
            // A doubled quote inside a quoted name toggles twice and so leaves the state as it
            // was. The line a,"b,c",d counts 2, since the middle comma is quoted.
            if (line[i] == '"') quoted = !quoted;
            else if (line[i] == ',' && !quoted) ++count;
        }
        i += len;
    }
    return count;
}

std::vector<std::string> SplitColumnNames(std::string_view line) {
    // There is one more name than there are commas, so even an empty line asks for one column.
    const auto count = static_cast<std::size_t>(CountSeparators(line)) + 1;
    return SplitText(line, count, kSplitCsvKeepQuotes, 0, ",");
}

bool LooksLikeUtf8(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return true;
    bool beyondAscii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        // Shift-JIS text fails here at once: its lead bytes 0x81-0x9F and most of its half-width
        // kana are never the first byte of a UTF-8 character, so Japanese text in Shift-JIS is
        // not valid UTF-8. The other way round it often is valid Shift-JIS byte for byte (山田
        // in UTF-8 reads as three Shift-JIS characters), so that is no sign of Shift-JIS.
        std::size_t len = 0;
        if (!cp932::DecodeUtf8At(bytes, i, len)) return false;
        beyondAscii = true;
        i += len;
    }
    // Pure ASCII reads the same in both encodings, so it is not reported as UTF-8.
    return beyondAscii;
}

bool LooksLikeUtf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
    const std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
    const auto nul = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\0'));
    // Counting NULs catches UTF-16 without a mark: "A,B" takes 6 bytes, 3 of them NUL, and 3 * 4
    // >= 6. The first condition keeps out an empty line (0 < 0 fails) and one made of NULs alone.
    return nul < line.size() && nul * 4 >= line.size();
}

namespace {

std::string FoldAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

bool IsImportErrorFile(const fs::path& file, const std::string& dataPath) {
    const fs::path errorFile = fs::path(dataPath) / kImportErrorFileName;
    // Paths are UTF-8: folding ASCII letters alone never touches a multi-byte character.
    if (FoldAscii(file.string()) == FoldAscii(errorFile.string())) return true;
    // Another path to the same file (a link, "..") is refused as well; the folder may hold the
    // error file in any letter case.
    std::error_code ec;
    // A file that does not exist cannot be another path to the error file. The error file's own
    // path was already refused by name above, whether or not it exists yet.
    if (!fs::exists(file, ec)) return false;
    const std::string wanted = FoldAscii(kImportErrorFileName);
    for (fs::directory_iterator it(fs::path(dataPath), ec), end; !ec && it != end; it.increment(ec)) {
        if (FoldAscii(it->path().filename().string()) != wanted) continue;
        // Kept apart from ec, which ends the loop: an entry that cannot be compared is passed over
        // and the walk goes on.
        std::error_code same;
        if (fs::equivalent(file, it->path(), same) && !same) return true;
    }
    return false;
}

static ImportSourceRead ImportSourceReadFailure(ImportSourceRead::Status status) {
    ImportSourceRead r;
    r.status = status;
    return r;
}

ImportSourceRead ReadImportSource(const fs::path& file, const std::string& dataPath) {
    if (IsImportErrorFile(file, dataPath)) return ImportSourceReadFailure(ImportSourceRead::ErrorFile);
    int fd = -1;
    switch (OpenRegularForReading(file, fd)) {
    case ReadOpen::Missing: return ImportSourceReadFailure(ImportSourceRead::Missing);
    case ReadOpen::Unreadable: return ImportSourceReadFailure(ImportSourceRead::Unreadable);
    case ReadOpen::Opened: break;
    }
    std::string line;  // the first line: the column names
    bool any = false;
    bool tooLong = false;
    const bool read = ReadChunks(fd, [&](std::string_view chunk) {
        any = true;
        const std::size_t end = chunk.find_first_of("\r\n");
        // Takes at most one byte beyond the limit, enough to tell a line of exactly
        // kMaxImportLineBytes, which is accepted, from a longer one. The subtraction cannot wrap,
        // because the callback asks to stop as soon as that extra byte is in.
        line.append(chunk.substr(0, std::min(end, kMaxImportLineBytes + 1 - line.size())));
        tooLong = line.size() > kMaxImportLineBytes;
        return end == std::string_view::npos && !tooLong;
    });
    ::close(fd);
    if (!read) return ImportSourceReadFailure(ImportSourceRead::Unreadable);
    // An empty line alone does not mean an empty file: one that begins with a line end also leaves
    // line empty, but it has set any and goes on.
    if (!any) return ImportSourceReadFailure(ImportSourceRead::Empty);
    if (tooLong) return ImportSourceReadFailure(ImportSourceRead::LineTooLong);
    // Unmarked UTF-16 of Latin text is all bytes below 0x80, which LooksLikeUtf8 takes for ASCII,
    // so it needs this test of its own.
    if (LooksLikeUtf16(line)) return ImportSourceReadFailure(ImportSourceRead::Utf16);
    if (LooksLikeUtf8(line)) return ImportSourceReadFailure(ImportSourceRead::NotShiftJis);
    ImportSourceRead r;
    r.status = ImportSourceRead::Ok;
    r.names = SplitColumnNames(line);
    return r;
}

std::string ImportMsgFileMissing() { return text::Sjis("指定したテキストファイルが見つかりません  "); }

std::string ImportMsgErrorFile() {
    return text::Sjis("指定したテキストファイルは  \r\nエラー時に出力するファイルと同じため  \r\n入力ファイルとして指定できません  ");
}

std::string ImportMsgEmptyFile() { return text::Sjis("指定したテキストファイルには内容がありませんでした  "); }

std::string ImportMsgNotShiftJis() {
    return text::Sjis("指定したテキストファイルはShift-JIS形式ではありません  \r\n"
                      "Shift-JIS形式で保存したファイルを指定してください  ");
}

std::string ImportMsgUtf16() {
    return text::Sjis("指定したテキストファイルはUTF-16形式で保存されています  \r\n"
                      "Shift-JIS形式で保存したファイルを指定してください  ");
}

std::string ImportMsgLineTooLong(std::size_t line) {
    // The digits are ASCII, so they join the CP932 pieces without conversion.
    return text::Sjis("指定したテキストファイルの") + std::to_string(line) +
           text::Sjis("行目は長すぎるため取り込めません  \r\n１行は") + std::to_string(kMaxImportLineBytes) +
           text::Sjis("バイトまでです  ");
}

ImportSettings ImportSettings::Load(const IniFile& ini) {
    ImportSettings s;
    s.file = cp932::ToUtf8Lossy(ini.ReadString(kImportSection, "File", ""));
    // Only 1 selects update mode; a missing key or another number gives false. MatchingItem and
    // SetCorpType are read the same way.
    s.updateMode = ini.ReadInteger(kImportSection, "ImportType", 0) == 1;
    s.matchByCustomCode = ini.ReadInteger(kImportSection, "MatchingItem", 0) == 1;
    s.skipRecord = ini.ReadBool(kImportSection, "SkipRecord", false);
    s.notAutoSupplement = ini.ReadBool(kImportSection, "NotAutoSupplement", false);
    s.setCorp = ini.ReadBool(kImportSection, "SetCorp", false);
    s.setCorpNoName = ini.ReadInteger(kImportSection, "SetCorpType", 0) == 1;
    s.priorityClass = ini.ReadBool(kImportSection, "PriorityClass", true);
    return s;
}

void ImportSettings::Save(IniFile& ini) const {
    // A path the CP932 file cannot hold is not remembered rather than remembered wrong.
    ini.WriteString(kImportSection, "File", cp932::FromUtf8(file).value_or(std::string()));
    ini.WriteInteger(kImportSection, "ImportType", updateMode ? 1 : 0);
    ini.WriteInteger(kImportSection, "MatchingItem", matchByCustomCode ? 1 : 0);
    ini.WriteBool(kImportSection, "SkipRecord", skipRecord);
    ini.WriteBool(kImportSection, "NotAutoSupplement", notAutoSupplement);
    ini.WriteBool(kImportSection, "SetCorp", setCorp);
    // Written even when setCorp is off, so the choice is still there when it is turned on again.
    ini.WriteInteger(kImportSection, "SetCorpType", setCorpNoName ? 1 : 0);
    ini.WriteBool(kImportSection, "PriorityClass", priorityClass);
}

}  // namespace qv
