// The web search dialog "Web検索": a name searched with one of four search services in the
// desktop's browser.
//
// Settings, section WEB SEARCH of the settings file: Engine (the service last used, 0-3),
// Host0-Host3 (each service's host) and PartnerCode (the first service's partner code).
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <string>
#include <string_view>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

// Each byte of a CP932 text: a blank as "+", letters, digits and "*-.@_" as they are, every other
// byte as "%" and two upper-case hex digits.
std::string EncodeSjisForm(std::string_view cp932);
// Every byte of the UTF-8 form as "%" and two upper-case hex digits, letters and blanks too.
std::string EncodeUtf8Every(const QString& text);

struct TWebSearchHosts {
    std::array<std::string, 4> Hosts{"search.goo.ne.jp", "search.yahoo.co.jp", "www.excite.co.jp", "www.infoseek.co.jp"};
    std::string PartnerCode;
};
// The settings, with the services' public hosts where none is stored.
TWebSearchHosts ReadWebSearchHosts();

// The search address of service engine (0-3) for word (trimmed here); empty for another engine.
// Plain HTTP, as the services were linked: the word leaves the machine unencrypted.
std::string WebSearchUrl(int engine, const QString& word, const TWebSearchHosts& hosts);

class TWebSearch : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 53;
    explicit TWebSearch(QWidget* owner);
    void SetWord(const QString& text);
    // The search button: false after the empty-word message.
    bool Search();

protected:
    // Enter goes from the word to the service list and from the list to 検索.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edtWord = nullptr;
    QListWidget* lstEngine = nullptr;
    QPushButton* btnSearch = nullptr;
};

}  // namespace qv
