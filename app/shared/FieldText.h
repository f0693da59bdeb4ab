// The one rule for a typed or pasted character that CP932, the text of every book and file, cannot
// hold: the field that is to be stored, or searched for, says which character it is and nothing is
// stored or searched until it is changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QString;
class QWidget;

namespace qv {

struct Cp932Gap;

// The message (CP932): the field's caption (UTF-8), the character's place and its code point (a
// CP932 message cannot show the character itself). stored: the field is stored, else searched for.
std::string NonCp932Text(std::string_view fieldUtf8, const Cp932Gap& gap, bool stored);
// When text holds such a character, says so over owner (information icon, product title) and
// returns false; true when CP932 holds the whole text.
bool CheckCp932Field(QWidget* owner, const QString& text, std::string_view fieldUtf8, bool stored);
// The line a text output adds to its completion message when values it wrote held characters that
// its Shift-JIS file cannot hold, each written as '?' (CP932, led by its line break); empty when
// no value did.
std::string ReplacedValuesLine(std::int64_t values);
// Turns every tab page that holds field to the front and gives it the focus: the refused field
// may lie on a page not shown.
void ShowRefusedField(QWidget* field);

}  // namespace qv
