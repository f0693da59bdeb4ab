/*
 * Turns an error code and its subject into the message that a TableError carries, and sorts the
 * codes into refusals of a single row and all other failures. The constructor has Compose look the
 * code up in kMessages and hands the finished text to std::runtime_error, so what() returns it
 * ready made.
 */
#include "platform/table/TableError.h"

#include <array>
#include <string_view>

#include "platform/text/Cp932.h"
#include "platform/text/SjisLiteral.h"

namespace qv::table {
namespace {

// The views point at string literals, which last as long as the program.
struct MessageRow {
    TableErrorCode code;
    std::string_view before;  // UTF-8; the subject goes between the two parts
    std::string_view after;
};

// The texts are written here in UTF-8 and handed out in CP932.
constexpr std::array kMessages = {
    MessageRow{TableErrorCode::NotFound, "テーブル「", "」が見つかりません"},
    MessageRow{TableErrorCode::AlreadyExists, "テーブル「", "」は既に存在します"},
    MessageRow{TableErrorCode::Locked, "テーブル「", "」は他で使用中です"},
    MessageRow{TableErrorCode::Damaged, "テーブル「", "」が壊れています"},
    MessageRow{TableErrorCode::WrongPassword, "テーブル「", "」のパスワードが違います"},
    MessageRow{TableErrorCode::InvalidDefinition, "テーブルの定義が正しくありません：", ""},
    MessageRow{TableErrorCode::NotOpen, "テーブル「", "」が開かれていません"},
    MessageRow{TableErrorCode::AlreadyOpen, "テーブル「", "」は既に開かれています"},
    MessageRow{TableErrorCode::UnknownField, "項目「", "」が見つかりません"},
    MessageRow{TableErrorCode::UnknownIndex, "インデックス「", "」が見つかりません"},
    MessageRow{TableErrorCode::InvalidText, "項目「", "」に使用できない文字が含まれています"},
    MessageRow{TableErrorCode::TypeMismatch, "項目「", "」に設定できない値です"},
    MessageRow{TableErrorCode::ReadOnlyField, "項目「", "」は変更できません"},
    MessageRow{TableErrorCode::RequiredField, "項目「", "」には値が必要です"},
    MessageRow{TableErrorCode::KeyViolation, "キーが重複しています：", ""},
    MessageRow{TableErrorCode::NotEditing, "テーブル「", "」は編集中ではありません"},
    MessageRow{TableErrorCode::AlreadyEditing, "テーブル「", "」は編集中です"},
    MessageRow{TableErrorCode::NoCurrentRecord, "テーブル「", "」に現在のレコードがありません"},
    MessageRow{TableErrorCode::RecordDeleted, "レコードは他のユーザーが削除しました：", ""},
    MessageRow{TableErrorCode::NotExclusive, "テーブル「", "」を排他で開く必要があります"},
    MessageRow{TableErrorCode::TransactionState, "トランザクションの状態が正しくありません：", ""},
    MessageRow{TableErrorCode::Io, "テーブル「", "」の読み書きに失敗しました"},
};

using text::Sjis;

// Only the two fixed parts are converted; the subject goes in as it is and so must already be
// CP932. RequiredField with the subject "Name" gives 項目「Name」には値が必要です. A code without a row in
// kMessages yields the bare subject.
std::string Compose(TableErrorCode code, const std::string& subject) {
    for (const MessageRow& row : kMessages)
        if (row.code == code) return Sjis(row.before) + subject + Sjis(row.after);
    return subject;
}

}  // namespace

// The base class is initialised before the members, so the message is composed from the
// parameters, not from code_ and subject_.
TableError::TableError(TableErrorCode code, const std::string& subject, std::string detail)
    : std::runtime_error(Compose(code, subject)), code_(code), subject_(subject), detail_(std::move(detail)) {}

bool IsFieldCheck(const TableError& e) {
    switch (e.Code()) {
    case TableErrorCode::KeyViolation:
    case TableErrorCode::RequiredField:
    case TableErrorCode::InvalidText:
    case TableErrorCode::TypeMismatch:
    case TableErrorCode::RecordDeleted: return true;
    // A code added to the enum later lands here and ends a run of many rows unless it is listed
    // above.
    default: return false;
    }
}

}  // namespace qv::table
