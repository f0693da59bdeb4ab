/*
 * Searches the web for a name by building an address for one of four services and passing it to
 * the desktop to open. The dialog takes the word and the service; Search checks the word, reads
 * the hosts from the settings, has WebSearchUrl put the address together and stores the service
 * for next time. One service number runs through it all: it is the list row, the index into Hosts,
 * the case in WebSearchUrl and the stored Engine value.
 */
#include "entry/WebSch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/EnterKey.h"
#include "platform/AppInfo.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessLauncher.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {
constexpr const char* kWebSearchSection = "WEB SEARCH";
// A name moved here must move in Hosts and in the cases of WebSearchUrl too, and stored Engine
// values would then mean another service.
constexpr std::array<const char*, 4> kEngineNames = {"goo", "Yahoo! JAPAN", "Excite", "インフォシーク"};

// Takes the byte unsigned, since a negative char would index before digits. 0x8C gives "%8C".
void PutHex(std::string& out, unsigned char b) {
    static const char* digits = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
}

int ReadEngine(const IniFile& ini) {
    const int engine = ini.ReadInteger(kWebSearchSection, "Engine", 0);
    return engine >= 0 && engine <= 3 ? engine : 0;
}
}  // namespace

std::string EncodeSjisForm(std::string_view cp932) {
    std::string out;
    for (char ch : cp932) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes are judged one by one, not as characters: the CP932 katakana ア is 0x83 0x41 and
        // becomes "%83A", its second byte passing as a letter.
        if (b == ' ') out.push_back('+');
        else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' || b == '-' ||
                 b == '.' || b == '@' || b == '_')
            out.push_back(static_cast<char>(b));
        else PutHex(out, b);
    }
    return out;
}

std::string EncodeUtf8Every(const QString& text) {
    std::string out;
    for (char ch : text.toUtf8()) PutHex(out, static_cast<unsigned char>(ch));
    return out;
}

TWebSearchHosts ReadWebSearchHosts() {
    TWebSearchHosts h;
    const IniFile ini(SettingsFilePath());
    for (std::size_t i = 0; i < h.Hosts.size(); ++i) {
        const std::string stored = ini.ReadString(kWebSearchSection, "Host" + std::to_string(i), "");
        // An empty setting counts as none and leaves the default host of the struct.
        if (!stored.empty()) h.Hosts[i] = stored;
    }
    h.PartnerCode = ini.ReadString(kWebSearchSection, "PartnerCode", "");
    return h;
}

std::string WebSearchUrl(int engine, const QString& word, const TWebSearchHosts& hosts) {
    // Stands before the Hosts access, which has no range check of its own; it also leaves only 3
    // for the default case.
    if (engine < 0 || engine > 3) return {};
    const QString w = word.trimmed();
    const std::string host = "http://" + hosts.Hosts[std::size_t(engine)];
    switch (engine) {
    case 0:
        return host + "/web.jsp?from=" + hosts.PartnerCode + "&PT=" + hosts.PartnerCode + "&IE=SJIS&MT=" +
               EncodeSjisForm(ToCp932(w));
    case 1:
        return host + "/search?ei=SJIS&p=" + EncodeSjisForm(ToCp932(w));
    case 2:
        return host + "/search.gw?target=combined&look=excite_jp&lang=jp&search=" + EncodeSjisForm(ToCp932(w));
    default:
        return host + "/Web?col=OW&svx=101102&qt=" + EncodeUtf8Every(w);
    }
}

TWebSearch::TWebSearch(QWidget* owner) : QDialog(owner) {
    setObjectName("WebSearch");
    setWindowTitle(QString::fromUtf8("Web検索"));
    setProperty("helpContext", kHelpContext);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("検索名称"), this));
    edtWord = new QLineEdit(this);
    edtWord->setObjectName("edtWord");
    row->addWidget(edtWord);
    top->addLayout(row);
    lstEngine = new QListWidget(this);
    lstEngine->setObjectName("lstEngine");
    lstEngine->setAccessibleName(QString::fromUtf8("検索サイト"));
    for (const char* name : kEngineNames) lstEngine->addItem(QString::fromUtf8(name));
    lstEngine->setCurrentRow(ReadEngine(IniFile(SettingsFilePath())));
    top->addWidget(lstEngine);
    auto* buttons = new QHBoxLayout;
    btnSearch = new QPushButton(QString::fromUtf8("検索"), this);
    btnSearch->setObjectName("btnSearch");
    auto* btnClose = new QPushButton(QString::fromUtf8("閉じる"), this);
    btnClose->setObjectName("btnClose");
    // Push buttons in a dialog are auto-default; with this one switched off, Enter elsewhere in
    // the dialog is left to btnSearch.
    btnClose->setAutoDefault(false);
    edtWord->installEventFilter(this);
    lstEngine->installEventFilter(this);
    buttons->addStretch();
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnClose);
    top->addLayout(buttons);
    connect(btnSearch, &QPushButton::clicked, this, [this] {
        if (Search()) accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TWebSearch::SetWord(const QString& text) {
    // The cut counts CP932 bytes, so 112 holds 56 double-byte characters.
    edtWord->setText(CutToCp932Bytes(text, 112));
    edtWord->end(false);
}

bool TWebSearch::Search() {
    // trimmed also removes full-width blanks, so a word of nothing else counts as empty.
    if (edtWord->text().trimmed().isEmpty()) {
        ShowMsgBoxPos(this, text::Sjis("検索名称を入力してください  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        edtWord->setFocus();
        return false;
    }
    // currentRow is -1 when the list has no current row; the first service then serves.
    const int engine = std::max(0, lstEngine->currentRow());
    ProcessLauncher::Current().OpenWithDesktop(WebSearchUrl(engine, edtWord->text(), ReadWebSearchHosts()));
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kWebSearchSection, "Engine", engine);
    ini.UpdateFile();
    return true;
}

bool TWebSearch::eventFilter(QObject* watched, QEvent* event) {
    // Enter used here does not reach the dialog's default button, so the search does not start
    // before the user has come to btnSearch.
    if (IsEnterKey(event) && (watched == edtWord || watched == lstEngine)) {
        (watched == edtWord ? static_cast<QWidget*>(lstEngine) : btnSearch)->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
