// The news dialog "お知らせ": the maker's news for the product from the update service, cached in
// the user's info/info.dat, or the welcome text on the first start; under it the two switches of
// the start (fetch the news at start, check for updates at start). The list window makes it at start
// and for its help-menu command, each time for one use, and at start offers an update through it.
//
// info/info.dat (CP932): the date of the news shown (10 characters as the service gives it), CR LF,
// then the news text (lines separated by CR LF, no terminator). Written when the dialog goes, only
// when a date is known; the text part is left out when the box shows nothing or the welcome text.
// A cache that is there but cannot be read counts as no cache and is not written over.
#pragma once

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

#include "app/listwindow/ListWindowForms.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class TUpdateDialog;

// The welcome text (CP932).
std::string InfoWelcomeText();

// What the news cache holds: the date and the text ("" when the file is missing, shorter than 10
// bytes or unreadable; unreadable tells the writer to keep off the file).
struct TNewsCache {
    std::string date;  // CP932, up to 10 bytes
    std::string text;  // CP932, lines separated by CR LF
    bool unreadable = false;
};
TNewsCache ReadNewsCache(const std::filesystem::path& file);
// The cache's bytes for date and the shown text; the text part is left out when it is empty or is
// the welcome text (ignoring case).
std::string NewsCacheBytes(const std::string& date, const std::string& shownText);

class TInfoDialog : public QDialog, public IInfoDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 147;

    explicit TInfoDialog(QWidget* owner = nullptr);
    ~TInfoDialog() override;

    bool Connect(bool silent) override;
    void ShowNews(bool firstStart) override;
    void ShowModalOver(QWidget* owner) override;
    bool GetInfoCheck() const override;
    bool GetUpdateCheck() const override;
    void ApplyUpdate() override;
    bool CloseForUpdate() const override { return closeForUpdate_; }
    void setVisible(bool visible) override;

    // The date of the news shown, empty when none.
    const std::string& NewsDate() const { return newsDate_; }
    // The shown text (CP932, lines separated by CR LF).
    std::string ShownText() const;
    TUpdateDialog& Client() { return *client_; }
    // Writes the cache now (the dialog does it when it goes).
    void SaveCache();

    // Null until the news are put in or the dialog is shown.
    QPlainTextEdit* mmoInfo = nullptr;
    QCheckBox* chkInfo = nullptr;
    QCheckBox* chkUpdate = nullptr;
    QPushButton* btnOK = nullptr;

private:
    void BuildControls();
    void LoadCache();

    std::unique_ptr<TUpdateDialog> client_;
    std::string newsDate_;
    bool cacheUnreadable_ = false;
    bool closeForUpdate_ = false;
    // The switches' settings when the dialog was made, theirs until they are made.
    bool infoCheck_;
    bool updateCheck_;
};

// The maker of the list window's form factory.
QWidget* MakeInfoDialog(QWidget* listWindow);

}  // namespace qv
