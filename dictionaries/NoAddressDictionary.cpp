/*
 * Builds and shows the notice that the address dictionaries are absent. The machine is reached
 * only through the two functions of AddressMasterPackageCheck, so the list of missing packages can
 * be worked out from other answers too. TellNoAddressDictionary chains the steps: machine check,
 * missing packages, UTF-8 text, message box.
 */
#include "dictionaries/NoAddressDictionary.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessLauncher.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

AddressMasterPackageCheck MachinePackageCheck() {
    AddressMasterPackageCheck check;
    check.installed = [](const std::string& package) {
        // Found where the launcher looks for programs, not through the user's PATH.
        const std::filesystem::path program = ResolveProgram("dpkg-query");
        if (program.empty()) return false;
        QProcess query;
        query.start(QString::fromStdString(program.string()),
                    {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QString::fromStdString(package)});
        // Blocks the calling thread for up to five seconds per package. A query that cannot start
        // or hangs counts as not installed; after the kill, the short wait lets the process end
        // before query is destroyed.
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished(1000);
            return false;
        }
        // The exit code alone is not enough: dpkg also knows packages that were removed but left
        // their configuration files, and answers for them with another status.
        return query.exitCode() == 0 && query.readAllStandardOutput().contains("install ok installed");
    };
    check.found = [](const std::string& command) {
        const QString name = QString::fromStdString(command);
        return !ResolveProgram(command).empty() || !QStandardPaths::findExecutable(name).isEmpty();
    };
    return check;
}

std::vector<std::string> MissingAddressMasterPackages(const AddressMasterPackageCheck& check) {
    std::vector<std::string> missing;
    for (const char* package : {"mecab-ipadic", "mecab-ipadic-utf8", "libmecab-dev"})
        if (!check.installed(package)) missing.emplace_back(package);
    // Another npm (nodejs's own, a user's) builds them as well as Debian's.
    if (!check.found("npm") && !check.installed("npm")) missing.emplace_back("npm");
    return missing;
}

std::string NoAddressDictionaryText(const std::vector<std::string>& missing) {
    std::string text =
        "住所辞書がインストールされていません。\r\n"
        "\r\n"
        "地域（都道府県・市区町村・町域）の一覧が空のため、\r\n"
        "地域を指定した絞り込みはできません。検索は全国が対象です。\r\n"
        "\r\n"
        "住所辞書を追加するには、このプログラムを終了してから\r\n"
        "端末で ./run.sh を実行してください。";
    if (missing.empty()) return text + "\r\n郵便番号データをインターネットから取得して作成します。";
    std::string names;
    // The separator goes before every name but the first: mecab-ipadic and npm become
    // "mecab-ipadic、npm".
    for (const std::string& p : missing) names += (names.empty() ? "" : "、") + p;
    return text + "足りないパッケージ\r\n（" + names + "）を入れ、\r\n郵便番号データをインターネットから取得して作成します。";
}

void TellNoAddressDictionary(QWidget* owner) {
    // The text is composed in UTF-8 and converted to CP932 only here, for the message box.
    ShowMsgBoxPos(owner, text::Sjis(NoAddressDictionaryText(MissingAddressMasterPackages(MachinePackageCheck())).c_str()),
                  "", MB_OK | MB_ICONINFORMATION);
}

}  // namespace qv
