/*
 * Shows the product news in a dialog and keeps them in a small cache file between runs. Connect
 * asks the update client whether the service can be reached; ShowNews then loads the cache,
 * fetches only when the service's date is later than the cached one, and falls back to the welcome
 * text. newsDate_ and the box's text belong together: the destructor writes both back through
 * SaveCache, and an empty date means nothing is written. The controls are built late, so whatever
 * touches the box must run after BuildControls or test mmoInfo for null.
 */
#include "app/news/Info.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "platform/text/Cp932.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"
#include "app/update/UpdDlg.h"
#include "platform/WaitCursor.h"
#include "platform/InputMethod.h"

namespace qv {
namespace fs = std::filesystem;
using text::Sjis;

namespace {

// Kept with CR LF because BuildControls splits it there to measure the lines and NewsCacheBytes
// compares it with ShownText, which joins lines the same way.
constexpr const char* kWelcome =
    "Tovana2017 Ver.21.5 Omnar をお買い上げいただきましてありがとうございます。\r\n\r\n"
    "本製品は通常、検索に製品ディスクを使用しますので、挿入したままお使いください。\r\n\r\n"
    "詳しい使い方は、画面上部のメニューから\r\n"
    "　　［ヘルプ］－［Tovana2017 Ver.21.5 Omnar 操作ガイド］\r\n"
    "をクリックするか、キーボードの ［Ｆ１］キーを押してください。";
constexpr const char* kMsgNewsFailed = "お知らせ情報の取得がおこなえません  \r\n\r\n";

// The date at the head of the cache, in bytes.
constexpr std::size_t kNewsDateBytes = 10;
// More than any news text; the rest of a larger file is not read.
constexpr std::size_t kMaxCacheBytes = 4u << 20;

// The box holds lines; the program's texts and the cache separate them with CR LF.
void SetBoxText(QPlainTextEdit* box, QString text) {
    // The pair goes first: replacing lone CRs first would turn each CR LF into two line feeds and
    // double the spacing.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    box->setPlainText(text);  // plain text: news never become markup
}

fs::path CacheFile() { return fs::path(G().gUserPath) / "info" / "info.dat"; }

}  // namespace

std::string InfoWelcomeText() { return Sjis(kWelcome); }

TNewsCache ReadNewsCache(const fs::path& file) {
    TNewsCache cache;
    int fd = -1;
    const ReadOpen opened = OpenRegularForReading(file, fd);
    if (opened != ReadOpen::Opened) {
        // Only Unreadable sets the flag; any other failure to open leaves an empty cache that
        // SaveCache may later write.
        cache.unreadable = opened == ReadOpen::Unreadable;
        return cache;
    }
    std::string bytes;
    const bool read = ReadChunks(fd, [&](std::string_view chunk) {
        bytes.append(chunk);
        return bytes.size() < kMaxCacheBytes;
    });
    ::close(fd);
    // The descriptor is closed before this test so that a failed read does not leak it, and the
    // bytes read so far are dropped.
    if (!read) {
        cache.unreadable = true;
        return cache;
    }
    if (bytes.size() < kNewsDateBytes) return cache;
    bytes.resize(std::min(bytes.find('\0'), bytes.size()));  // the text ends at a zero byte
    cache.date = cp932::CutBytes(bytes, kNewsDateBytes);
    const std::size_t lineEnd = bytes.find_first_of("\r\n");
    if (lineEnd == std::string::npos) return cache;
    // A CR LF is skipped as two bytes, a lone CR or LF as one. For "0123456789", CR LF, "A"
    // lineEnd is 10 and next 12, so the text is "A"; when the line end closes the file, next
    // equals the size and the text is empty.
    const std::size_t next = bytes.compare(lineEnd, 2, "\r\n") == 0 ? lineEnd + 2 : lineEnd + 1;
    cache.text = bytes.substr(next);
    return cache;
}

std::string NewsCacheBytes(const std::string& date, const std::string& shownText) {
    std::string out = date + "\r\n";
    if (!shownText.empty() && cp932::CompareBytesNoCase(shownText, InfoWelcomeText()) != 0) out += shownText;
    return out;
}

// ----- TInfoDialog ----------------------------------------------------------------------------------

TInfoDialog::TInfoDialog(QWidget* owner)
    : QDialog(owner),
      client_(std::make_unique<TUpdateDialog>()),
      infoCheck_(G().gInfoCheck),
      updateCheck_(G().gUpdateCheck) {
    setObjectName(QStringLiteral("InfoDialog"));
    setWindowTitle(QString::fromUtf8("お知らせ"));
    setProperty("helpContext", kHelpContext);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

// Made when the news are first put in or the dialog first shown: at most starts the dialog only
// connects, and its text box and switches cost some 7 ms that the user waits for.
void TInfoDialog::BuildControls() {
    // mmoInfo doubles as the mark that the controls exist, so later calls do nothing.
    if (mmoInfo) return;
    mmoInfo = new QPlainTextEdit(this);
    mmoInfo->setObjectName(QStringLiteral("mmoInfo"));
    mmoInfo->setAccessibleName(QString::fromUtf8("お知らせ"));
    SetReadOnly(*mmoInfo, true);
    mmoInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Wide enough for the welcome text's lines without wrapping, in the font in use.
    int textWidth = 0;
    for (const QString& line : FromCp932(InfoWelcomeText()).split(QLatin1String("\r\n")))
        textWidth = std::max(textWidth, mmoInfo->fontMetrics().horizontalAdvance(line));
    const int chrome = 2 * mmoInfo->frameWidth() + 2 * static_cast<int>(mmoInfo->document()->documentMargin()) +
                       mmoInfo->verticalScrollBar()->sizeHint().width() + 8;
    mmoInfo->setMinimumSize(std::max(460, textWidth + chrome), 260);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlCheck"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* note = new QLabel(QString::fromUtf8("起動時にインターネットに接続して、製品のお知らせ情報の取得や、最新のアップ\n"
                                              "デートが公開されているかの確認をおこなうことができます。"),
                            panel);
    chkInfo = new QCheckBox(QString::fromUtf8("起動時にお知らせ情報を取得し、お知らせを表示する"), panel);
    chkInfo->setObjectName(QStringLiteral("chkInfo"));
    // The check boxes take over from infoCheck_ and updateCheck_ here; from now on the getters
    // read the boxes.
    chkInfo->setChecked(infoCheck_);
    chkUpdate = new QCheckBox(QString::fromUtf8("起動時に最新アップデートの確認をする"), panel);
    chkUpdate->setObjectName(QStringLiteral("chkUpdate"));
    chkUpdate->setChecked(updateCheck_);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(note);
    panelLayout->addWidget(chkInfo);
    panelLayout->addWidget(chkUpdate);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mmoInfo, 1);
    layout->addWidget(panel);
    layout->addLayout(buttons);
}

TInfoDialog::~TInfoDialog() { SaveCache(); }

bool TInfoDialog::Connect(bool silent) {
    bool reachable = false;
    bool connected = false;
    {
        // The block ends the wait cursor before a message box can open.
        WaitCursor wait;
        reachable = client_->CanConnect();
        connected = reachable && client_->Connect();
    }
    if (!reachable) {
        if (!silent) ShowMsgBoxPos(this, client_->ErrorText(), kProductTitle, MB_ICONWARNING, kMsgBoxCenter);
        return false;
    }
    if (connected) return true;
    if (!silent)
        ShowMsgBoxPos(this, ConnectFailureText(kMsgNewsFailed, *client_), kProductTitle, MB_ICONINFORMATION,
                      kMsgBoxCenter);
    return false;
}

void TInfoDialog::LoadCache() {
    const TNewsCache cache = ReadNewsCache(CacheFile());
    cacheUnreadable_ = cache.unreadable;
    newsDate_ = cache.date;
    SetBoxText(mmoInfo, FromCp932(cache.text));
}

void TInfoDialog::ShowNews(bool firstStart) {
    BuildControls();
    const QString welcome = FromCp932(InfoWelcomeText());
    if (firstStart) {
        SetBoxText(mmoInfo, welcome);
        return;
    }
    LoadCache();
    const std::string& infoDate = client_->InfoDate();
    bool fetched = false;
    // Dates are compared as text. With no cached date, newsDate_ is empty and a non-empty service
    // date counts as later, so the news are fetched.
    if (cp932::CompareBytesNoCase(infoDate, newsDate_) > 0) {
        WaitCursor wait;
        fetched = client_->FetchNews();
    }
    if (fetched) {
        QStringList lines;
        for (const std::string& line : client_->NewsLines()) lines.push_back(FromCp932(line));
        SetBoxText(mmoInfo, lines.join(u'\n'));
        // The date moves on only once the new text is in the box. After a failed fetch the old
        // pair stays, and a later run can fetch again.
        newsDate_ = infoDate;
    }
    // Text without a date, or a date without text, is not shown as news.
    if (mmoInfo->toPlainText().isEmpty() || newsDate_.empty()) SetBoxText(mmoInfo, welcome);
}

std::string TInfoDialog::ShownText() const {
    if (!mmoInfo) return {};
    return ToCp932(mmoInfo->toPlainText().split(u'\n').join(QLatin1String("\r\n")));
}

// A dialog that only connected has an empty date, so its end leaves the cached news alone.
void TInfoDialog::SaveCache() {
    // A cache that could not be read is the user's to look at, not ours to replace.
    if (newsDate_.empty() || cacheUnreadable_) return;
    const fs::path file = CacheFile();
    if (!folders::CreatePrivateFolder(file.parent_path())) return;
    const std::string bytes = NewsCacheBytes(newsDate_, ShownText());
    tempfiles::ReplaceFile(file, bytes);
}

void TInfoDialog::setVisible(bool visible) {
    // show() and exec() both come through here; hiding must not build anything.
    if (visible) BuildControls();
    QDialog::setVisible(visible);
}

void TInfoDialog::ShowModalOver(QWidget* owner) {
    // adjustSize and the centring need the controls' sizes, which setVisible inside exec would
    // supply too late.
    BuildControls();
    adjustSize();
    CenterFormOnOwner(this, owner);
    exec();
}

bool TInfoDialog::GetInfoCheck() const { return chkInfo ? chkInfo->isChecked() : infoCheck_; }

bool TInfoDialog::GetUpdateCheck() const { return chkUpdate ? chkUpdate->isChecked() : updateCheck_; }

void TInfoDialog::ApplyUpdate() {
    if (!client_->FindUpdates()) return;
    // The offer is placed over the owner, since this dialog may never have been shown.
    closeForUpdate_ = OfferUpdate(*client_, parentWidget());
}

QWidget* MakeInfoDialog(QWidget* listWindow) { return new TInfoDialog(listWindow); }

}  // namespace qv
