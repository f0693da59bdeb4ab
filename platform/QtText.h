// CP932 at the edge of Qt: widgets and Qt calls take QString, the domain keeps CP932 bytes.
#pragma once

#include <QString>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// CP932 → QString; invalid sequences show as U+FFFD (display only).
QString FromCp932(std::string_view s);
// QString → CP932; characters CP932 lacks become '?' (use TryToCp932 where text is stored).
std::string ToCp932(const QString& s);
// QString → CP932; false when a character is not in CP932.
bool TryToCp932(const QString& s, std::string& out);
// A path as a message shows it: characters CP932 lacks become '?'.
std::string PathToCp932(const std::filesystem::path& p);
// The longest start of text that takes at most maxBytes CP932 bytes, never cutting a character (a
// character that CP932 lacks counts one byte, as the "?" it would become).
QString CutToCp932Bytes(const QString& text, std::size_t maxBytes);
// Blanks and control characters off both ends, as TrimBlanks does to CP932 bytes.
QString TrimBlanks(const QString& s);

}  // namespace qv
