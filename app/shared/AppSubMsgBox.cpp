/*
 * Builds CP932 message texts and shows them in modal boxes. The functions that show a message do
 * so through ShowMsgBoxPos, which fills a MsgBoxRequest, passes it to the current
 * MessageBoxService and waits for the answer. The text builders return plain strings, so a caller
 * can join several into one message. ShowOutputFailed chooses its message from the state the
 * TLineFile reports and falls back on ShowOutputBusy or ShowSaveFailed. Failed ini reads reach
 * ShowReadFailed through the callback set by InstallReadFailureReport, so that has to run before
 * the first read that should be reported.
 */
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/FieldText.h"
#include "app/shared/WorkArea.h"
#include "platform/NonCp932.h"

#include <cstdio>

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include "platform/AppInfo.h"
#include "platform/IniFile.h"
#include "app/shared/AppSubText.h"
#include "platform/LineFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

int ShowMsgBoxPos(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags, int mode,
                  int x, int y) {
    MsgBoxRequest request;
    request.owner = owner;
    request.text = text;
    request.caption = caption.empty() ? std::string(kProductTitle) : caption;
    request.flags = flags;
    request.placement = mode == kMsgBoxCenter   ? MsgBoxPlacement::CenterOnOwner
                        : mode == kMsgBoxSystem ? MsgBoxPlacement::System
                                                : MsgBoxPlacement::AtPoint;
    // Passed on whatever the mode is. A caller that asks for a point but leaves out x and y gets
    // the defaults, (0, 0).
    request.x = x;
    request.y = y;

    // The box is modal; when it closes, the window the user worked in gets the focus back even when
    // the window system handed it elsewhere meanwhile.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const int answer = MessageBoxService::Current().Show(request);
    // The QPointer becomes null if that window was destroyed while the box was open, so no
    // dangling pointer is used here. A window hidden in the meantime is not activated, and nothing
    // happens if no window was active before.
    if (active && active->isVisible()) ForceForegroundWindow(active);
    return answer;
}

std::string NonCp932Text(std::string_view fieldUtf8, const Cp932Gap& gap, bool stored) {
    char code[16];
    // The character cannot appear in a CP932 message, so its code point stands for it. At least
    // four hex digits are written: 0xE9 gives U+00E9, 0x1F600 gives U+1F600.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(gap.codePoint));
    return text::Sjis("「") + text::Sjis(fieldUtf8) + text::Sjis("」の") + std::to_string(gap.position) +
           text::Sjis("文字目（") + code +
           text::Sjis(stored ? "）は保存できない文字です  \r\nこの文字を変えてから保存してください  "
                             : "）は検索できない文字です  \r\nこの文字を変えてから検索してください  ");
}

std::string ReplacedValuesLine(std::int64_t values) {
    // An empty result lets callers append this line unconditionally. Otherwise it brings its own
    // leading line break.
    if (values <= 0) return {};
    return "\r\n" + text::Sjis("Shift-JISで書けない文字を含む値が ") + std::to_string(values) +
           text::Sjis(" 件あり、「?」に置き換えました  ");
}

bool CheckCp932Field(QWidget* owner, const QString& text, std::string_view fieldUtf8, bool stored) {
    const std::optional<Cp932Gap> gap = FirstNonCp932(text);
    if (!gap) return true;
    // Only the first unwritable character is reported, so a text with several is refused again
    // until the last one is changed. Moving the focus to the field is left to ShowRefusedField.
    ShowMsgBoxPos(owner, NonCp932Text(fieldUtf8, *gap, stored), kProductTitle, MB_OK | MB_ICONINFORMATION);
    return false;
}

void ShowRefusedField(QWidget* field) {
    // Climbs from the field to its window and brings forward every tab page that contains it,
    // nested tabs included. QTabWidget keeps its pages in an inner stacked widget, which is why
    // the tab widget is looked for two parents up. The focus comes last, once the field's page is
    // showing. field must not be null.
    for (QWidget* page = field; page && page->parentWidget(); page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
            tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    field->setFocus();
}

std::string NoRoomText() { return text::Sjis("空き容量が足りません  "); }

std::string SaveFailedText(const std::filesystem::path& file) {
    return text::Sjis("保存できませんでした  \r\n") + PathToCp932(file) + "  ";
}

void ShowSaveFailed(QWidget* owner, const std::filesystem::path& file) {
    ShowMsgBoxPos(owner, SaveFailedText(file), kProductTitle, MB_OK | MB_ICONERROR);
}

void ShowOutputBusy(QWidget* owner, const std::filesystem::path& file) {
    const std::string path = PathToCp932(file);
    ShowMsgBoxPos(owner, path + text::Sjis(" には他の出力が書き込み中です  \r\n終わってからもう一度出力してください  "),
                  kProductTitle, MB_OK | MB_ICONWARNING);
}

std::string KeptCopyLine(const std::filesystem::path& kept) {
    if (kept.empty()) return {};
    return text::Sjis("\r\n出力前の内容は次のファイルに残してあります  \r\n") + PathToCp932(kept) + "  ";
}

void ShowOutputFailed(QWidget* owner, const std::filesystem::path& file, const TLineFile& out) {
    const std::string path = PathToCp932(file) + "  \r\n";
    // A specific problem gets one box and returns, so it takes precedence over Busy(). Only None
    // leaves the switch and reaches the general messages below.
    switch (out.LastProblem()) {
        case TLineFile::Problem::NoRoomForCopy:
            ShowMsgBoxPos(owner,
                          path + text::Sjis("上書きする前の内容を控えておく空き容量が足りないため、上書きしませんでした  \r\n"
                                            "ファイルは元のままです。空き容量を増やすか、追加で出力してください  "),
                          kProductTitle, MB_OK | MB_ICONERROR);
            return;
        case TLineFile::Problem::LeftAsIs:
            ShowMsgBoxPos(owner,
                          path + text::Sjis("出力に失敗しましたが、出力中にほかのプログラムもこのファイルに書き込んだため、"
                                            "書きかけの出力を取り除かずにそのままにしました  ") +
                              KeptCopyLine(out.KeptCopy()),
                          kProductTitle, MB_OK | MB_ICONWARNING);
            return;
        case TLineFile::Problem::NotPutBack:
            ShowMsgBoxPos(owner,
                          path + text::Sjis("出力に失敗し、元の内容に戻せませんでした  \r\n次回の起動時にもう一度元に戻します  ") +
                              KeptCopyLine(out.KeptCopy()),
                          kProductTitle, MB_OK | MB_ICONERROR);
            return;
        // RunStart() is printed as the length of the old contents: with 1200, the message says the
        // first 1200 bytes are the old contents and the rest is the unfinished output.
        case TLineFile::Problem::NotTakenOut:
            ShowMsgBoxPos(owner,
                          path + text::Sjis("出力に失敗しましたが、このファイルは追加しかできないため、書きかけの出力を取り除けませんでした  \r\n"
                                            "先頭の ") +
                              std::to_string(static_cast<long long>(out.RunStart())) +
                              text::Sjis(" バイトが出力前の内容で、その後ろが書きかけの出力です  "),
                          kProductTitle, MB_OK | MB_ICONWARNING);
            return;
        case TLineFile::Problem::NoRoom:
            ShowMsgBoxPos(owner, SaveFailedText(file) + "\r\n" + NoRoomText(), kProductTitle, MB_OK | MB_ICONERROR);
            return;
        case TLineFile::Problem::None: break;
    }
    if (out.Busy()) ShowOutputBusy(owner, file);
    else ShowSaveFailed(owner, file);
}

void ShowReadFailed(const std::filesystem::path& file) {
    const std::string path = PathToCp932(file);
    ShowMsgBoxPos(nullptr, path + text::Sjis(" が読み込めません  "), kProductTitle, MB_OK | MB_ICONERROR, kMsgBoxSystem);
}

void InstallReadFailureReport() { IniFile::SetReadFailureReport(&ShowReadFailed); }

}  // namespace qv
