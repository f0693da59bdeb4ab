/*
 * Settles which file an output goes to and how it is opened, and hands both back as one
 * OutputFileChoice. The caller picks one of the destination descriptions, which supplies the
 * filters, extension rule, default name and existing-file question. ChooseDestinationFile then
 * runs in fixed steps: the question about the remembered file, the save dialog, the missing
 * folders, the question about an existing file. A step that is refused ends the run with the kind
 * still Cancelled and the remembered path untouched.
 */
#include "entry/DestFile.h"

#include <system_error>

#include <QWidget>

#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
using text::Sjis;

namespace {

int Ask(QWidget* form, const std::string& text, unsigned flags) { return ShowMsgBoxPos(form, text, "", flags); }

// filterIndex counts from 1, and an index outside the extension list falls back to the first one.
// With the text destination, "list" and filter 2 give "list.csv", while "list.dat" keeps its own
// extension. With replaceExtension set, "book.txt" becomes "book.exe" whatever the filter.
std::filesystem::path WithExtension(std::filesystem::path file, int filterIndex, const DestinationType& type) {
    if (type.extensions.empty()) return file;
    const std::size_t i = filterIndex >= 1 && static_cast<std::size_t>(filterIndex) <= type.extensions.size()
                              ? static_cast<std::size_t>(filterIndex - 1)
                              : 0;
    const std::string ext = type.extensions[type.replaceExtension ? 0 : i].toStdString();
    if (type.replaceExtension)
        file.replace_extension(ext);
    else if (!file.has_extension())
        file += ext;
    return file;
}

}  // namespace

const DestinationType& TextExportDestination() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The extensions stand in the order of the filters, because WithExtension uses the
    // filter's position to pick one.
    static const DestinationType type{{{QString::fromUtf8("テキストファイル (*.txt)"), "*.txt"},
                                       {QString::fromUtf8("ＣＳＶファイル (*.csv)"), "*.csv"},
                                       {QString::fromUtf8("すべてのファイル (*.*)"), "*.*"}},
                                      {".txt", ".csv", ".txt"},
                                      false,
                                      QString::fromUtf8("アドレス帳"),
                                      false};
    return type;
}

const DestinationType& SelfExtractingDestination() {
    static const DestinationType type{{{QString::fromUtf8("AES自己復元ファイル (*.exe)"), "*.exe"}},
                                      {".exe"},
                                      true,
                                      QString::fromUtf8("アドレス帳"),
                                      true};
    return type;
}

const DestinationType& MarkFileDestination() {
    static const DestinationType type{{{QString::fromUtf8("マークファイル (*.mri)"), "*.mri"},
                                       {QString::fromUtf8("すべてのファイル (*.*)"), "*.*"}},
                                      {".mri", ".mri"},
                                      false,
                                      QString::fromUtf8("Mark01.mri"),
                                      false};
    return type;
}

OutputFileChoice ChooseDestinationFile(QWidget* form, std::filesystem::path& remembered,
                                       const std::filesystem::path& dataFolder, ISaveDialog& dialog,
                                       const DestinationType& type) {
    OutputFileChoice choice;
    std::filesystem::path proposal = remembered;
    bool ask = true;
    std::error_code ec;
    if (!remembered.empty()) {
        // A remembered bare file name has an empty parent path, which is no directory, so it takes
        // the else branch like a path whose folder has gone.
        if (std::filesystem::is_directory(remembered.parent_path(), ec)) {
            const int answer = Ask(form,
                                   PathToCp932(remembered) + "  \r\n" + Sjis("へ出力します  ") + "\r\n\r\n" +
                                       Sjis("出力先を変更しますか？  "),
                                   MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
            if (answer == IDCANCEL) return choice;
            // Answering No skips the save dialog and keeps the remembered path, but the folder
            // check and the existing-file question below still apply to it.
            ask = answer == IDYES;
        } else {
            proposal = dataFolder / remembered.filename();
        }
    }
    std::filesystem::path file = proposal;
    if (ask) {
        SaveDialogRequest request;
        request.filters = type.filters;
        // The dialog opens on the proposal only if that file exists. Otherwise it starts in
        // dataFolder with the type's default name.
        if (!proposal.empty() && std::filesystem::exists(proposal, ec)) {
            request.folder = QString::fromStdString(proposal.parent_path().string());
            request.fileName = QString::fromStdString(proposal.filename().string());
        } else {
            request.folder = QString::fromStdString(dataFolder.string());
            request.fileName = type.defaultName;
        }
        if (form) request.at = form->frameGeometry().topLeft() + QPoint(15, 15);
        const auto answer = dialog.Run(form, request);
        if (!answer) return choice;
        const QString name = answer->file.trimmed();
        if (name.isEmpty()) return choice;
        file = std::filesystem::path(name.toStdString());
        file = WithExtension(file, answer->filterIndex, type);
    }
    const std::filesystem::path folder = file.parent_path();
    // An empty folder means a bare file name, for which there is nothing to create. Success is
    // judged by looking for the directory again, since create_directories also returns false when
    // nothing had to be made.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec)) {
            ShowMsgBoxPos(form, Sjis("フォルダーが作成できませんでした  "), "", MB_OK | MB_ICONHAND);
            return choice;
        }
    }
    if (std::filesystem::exists(file, ec) && type.overwriteOnly) {
        if (Ask(form, Sjis("既にあるファイルを指定しました  \r\n上書きしてもよろしいですか？  "),
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return choice;
        choice.kind = OutputFileChoice::Overwrite;
    } else if (std::filesystem::exists(file, ec)) {
        const int answer =
            Ask(form,
                Sjis("既にあるファイルを指定しました  \r\n上書きするなら「はい」  \r\n追加するなら「いいえ」  \r\n"
                     "中止するなら「キャンセル」  \r\nを選択してください  "),
                MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        // Yes overwrites and No appends. No is the default button, so pressing Enter keeps the
        // existing contents.
        if (answer == IDCANCEL) return choice;
        choice.kind = answer == IDYES ? OutputFileChoice::Overwrite : OutputFileChoice::Append;
    } else {
        choice.kind = OutputFileChoice::New;
    }
    // Reached only when every question was answered, so file and remembered change together with a
    // kind other than Cancelled.
    choice.file = file;
    remembered = file;
    return choice;
}

}  // namespace qv
