/*
 * Asks the update service for a manifest, downloads the files that are out of date and hands them
 * to a separate updater program. CheckForUpdate takes one TUpdateDialog through CanConnect,
 * Connect and FindUpdates, and OfferUpdate goes on with DownloadUpdates and StartUpdater. The
 * order matters, because each step reads what the earlier ones left in errorCode_, files_,
 * downloadPath_ and needRestart_. The downloads and the ini file describing them lie in the update
 * folder, whose path the updater gets as an argument. FinishStoppedUpdate stands apart from this
 * and runs the updater again when the folder still holds a journal.
 */
#include "app/update/UpdDlg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QXmlStreamReader>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubSystem.h"
#include "platform/text/Cp932.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/NetworkState.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"
#include "outside/updater/UpdFiles.h"
#include "platform/WaitCursor.h"

namespace qv {
namespace fs = std::filesystem;
using text::Sjis;

namespace {

constexpr const char* kMsgNoInternet = "インターネットに接続できない環境です  ";
constexpr const char* kMsgCannotConnect = "接続できませんでした  ";
constexpr const char* kMsgCheckHints =
    "\r\n\r\n次の内容を確認をしてみてください  \r\n・インターネットに接続できる状態か  \r\n"
    "・セキュリティソフトなどで接続の制限をかけていないか  ";
constexpr const char* kMsgUpToDate = "最新のプログラムを使用しています  ";
constexpr const char* kMsgAskRestart =
    "最新のアップデートが見つかりました  \r\nこのアップデートを適用してもよろしいですか？  \r\n\r\n"
    "※自動的にアプリケーションが再起動されます  \r\n\r\n"
    "※Windows 10 / 8 / 7 / Vista の場合、アップデートの途中で  \r\n"
    "　ユーザーアカウント制御（UAC）のダイアログが表示される  \r\n　ことがあります  ";
constexpr const char* kMsgAsk =
    "最新のアップデートが見つかりました  \r\nこのアップデートを適用してもよろしいですか？  \r\n\r\n"
    "※Windows 10 / 8 / 7 / Vista の場合、アップデートの途中で  \r\n"
    "　ユーザーアカウント制御（UAC）のダイアログが表示される  \r\n　ことがあります  ";
constexpr const char* kMsgDownloadFailed =
    "アップデートファイルがダウンロードできませんでした  \r\n接続先が混み合っている可能性があります  \r\n\r\n"
    "しばらくしてからお試しいただくか  \r\nDornevalのWebサイトから直接ダウンロードしてください  ";
constexpr const char* kMsgStartFailed =
    "アップデートプログラムが起動できませんでした  \r\n\r\n再度アップデートの確認をお試しいただくか  \r\n"
    "DornevalのWebサイトから直接ダウンロードしてください  ";
constexpr const char* kMsgCancelled = "アップデートを中止しました  ";
constexpr const char* kMsgStoppedUpdate =
    "中断されたアップデートを完了できませんでした  \r\n\r\n再度アップデートの確認をお試しいただくか  \r\n"
    "DornevalのWebサイトから直接ダウンロードしてください  ";

// The longest manifest and news text taken; a service that sends more is not the update service.
constexpr qint64 kMaxTextAnswer = 1 << 20;
// How long the program waits for an updater that works while the program runs on.
constexpr std::chrono::minutes kUpdaterWaitLimit{10};
// Nesting deeper than this is no manifest.
constexpr int kMaxXmlDepth = 32;

// A static inside the function is built at the first call, so it can be used whatever the order in
// which other static objects are set up.
std::function<bool()>& ReachabilityProbe() {
    static std::function<bool()> probe;
    return probe;
}

bool IsLoopback(const QString& host) {
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// The system's proxy for the service, none for a service on this machine.
class UpdateProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        if (IsLoopback(query.peerHostName())) return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

// Reduces Qt's errors to a few system codes; one that is not listed becomes kNetCannotConnect. Get
// asks here only after it has dealt with HTTP statuses other than 200.
std::uint32_t SystemErrorOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return kNetTimeout;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return kNetNameNotResolved;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return kNetConnectionAborted;
    case QNetworkReply::SslHandshakeFailedError:
        return kNetSecurityError;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return kNetRedirectFailed;
    default:
        return kNetCannotConnect;
    }
}

// Gives three network errors their own update codes. The rest pass through, so an HTTP status such
// as 404 is shown to the user as that number.
int MapSystemError(std::uint32_t error) {
    switch (error) {
    case kNetTimeout: return kUpdTimedOut;
    case kNetNameNotResolved: return kUpdHostNotFound;
    case kNetCannotConnect: return kUpdCannotConnect;
    default: return static_cast<int>(error);
    }
}

std::string AsciiLower(std::string s) {
    // Only bytes outside double-byte characters: a trail byte may lie in A-Z.
    for (std::size_t i = 0; i < s.size(); i += cp932::CharLength(s, i))
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
    return s;
}

bool AllDigits(QStringView s) {
    // Compares with 0 to 9 directly because QChar::isDigit also accepts the digits of other
    // scripts. An empty text is not a number.
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A decimal integer as the program always read one: an optional sign and digits, in the int range.
std::optional<std::int64_t> DecimalInteger(QStringView s) {
    QStringView digits = s;
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+')) digits = digits.mid(1);
    // Ten digits are enough for the int range and cannot overflow toLongLong; an eleventh is
    // refused even when it is a leading zero. AllDigits also refuses the empty text and a lone
    // sign, so s.front() below has a character to read.
    if (!AllDigits(digits) || digits.size() > 10) return std::nullopt;
    // The sign is applied in 64 bits: -2147483648 is in range although 2147483648 would not fit in
    // an int.
    const std::int64_t value = digits.toLongLong() * (s.front() == u'-' ? -1 : 1);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

// "yyyy?MM?dd?HH?mm?ss": the separators are not looked at.
std::optional<QDateTime> ManifestDateTime(const QString& text) {
    // The seconds end at position 17 + 2 = 19. Longer text is accepted and the rest ignored.
    if (text.size() < 19) return std::nullopt;
    // Start and length of each field: "2024-03-05 10:20:30" gives 2024, 3, 5, 10, 20 and 30.
    const std::array<std::pair<int, int>, 6> fields = {{{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}}};
    std::array<int, 6> v{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QStringView part = QStringView(text).mid(fields[i].first, fields[i].second);
        if (!AllDigits(part)) return std::nullopt;
        v[i] = part.toInt();
    }
    const QDate date(v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5]);
    // Digits alone do not make a date: this refuses 30 February or hour 25.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // Without a time zone given, Qt takes this as local time.
    return QDateTime(date, time);
}

// A small tree of the manifest: element names, their text (all text inside, trimmed) and children.
struct XmlElement {
    QString name;
    QString text;
    std::vector<XmlElement> children;

    // The first child of that name wins and later ones are not seen; nullptr means there is none.
    // The pointer leads into children, so it holds only while the tree stays unchanged.
    const XmlElement* Child(QStringView childName) const {
        for (const XmlElement& c : children)
            if (c.name == childName) return &c;
        return nullptr;
    }
};

// Keeps the elements that are still open on a stack. An element that ends is moved into its
// parent, and the one that ends with the stack empty is the root.
std::optional<XmlElement> ParseXml(const QByteArray& bytes) {
    QXmlStreamReader reader(bytes);
    std::vector<XmlElement> open;
    std::optional<XmlElement> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Checked before the push, so 32 elements may be open at once and the next level
            // refuses the whole text.
            if (static_cast<int>(open.size()) >= kMaxXmlDepth) return std::nullopt;
            open.push_back({reader.name().toString(), {}, {}});
            break;
        case QXmlStreamReader::Characters:
            // White space before and after the root belongs to no element and is dropped.
            if (!open.empty()) open.back().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            // The reader reports an end only for an element it has started, so the stack cannot be
            // empty here.
            XmlElement done = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                root = std::move(done);
            } else {
                // The parent takes over the child's text at the place where the child stood:
                // <a>x<b>y</b>z</a> gives a the text "xyz".
                open.back().text += done.text;
                open.back().children.push_back(std::move(done));
            }
            break;
        }
        default:
            break;
        }
    }
    // The loop also ends at the first syntax error, so a text cut off in the middle is found here
    // and not taken for a whole tree.
    if (reader.hasError() || !root) return std::nullopt;
    // Element texts are read as the service's parser gave them: without surrounding white space.
    std::vector<XmlElement*> walk{&*root};
    while (!walk.empty()) {
        XmlElement* e = walk.back();
        walk.pop_back();
        // Trimmed only when the tree is complete: done earlier, white space at the edge of a child
        // would be missing inside its parent's text. The vectors no longer change here, so the
        // pointers in walk stay valid.
        e->text = e->text.trimmed();
        for (XmlElement& c : e->children) walk.push_back(&c);
    }
    return root;
}

// A manifest text in CP932, cut to width bytes without splitting a character.
std::string FieldText(const QString& text, std::size_t width) { return cp932::CutBytes(ToCp932(text), width); }

// A CP932 name from the manifest as a path piece.
std::string PathPiece(const std::string& cp932Text) { return FromCp932(cp932Text).toStdString(); }

// gUserPath is joined as it stands and has to end with a slash. The result ends with one too,
// because callers append file names or pass it on as a folder.
std::string UpdateFolder() { return G().gUserPath + kUpdateFolderName + "/"; }

fs::path LocalFileOf(const TUpdateFileInfo& f) {
    // Path and Name are kept in CP932, so both are turned back into Unicode before they join the
    // program folder's path.
    return fs::path(G().gExePath + FolderWithSlashes(FromCp932(f.Path)).toStdString() + PathPiece(f.Name));
}

bool SaveWhole(const fs::path& file, const QByteArray& bytes) {
    return tempfiles::ReplaceFile(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void Say(QWidget* owner, const std::string& text, unsigned flags) {
    ShowMsgBoxPos(owner, text, kProductTitle, flags, kMsgBoxCenter);
}

}  // namespace

// ----- Free functions -------------------------------------------------------------------------------

std::optional<TUpdateHost> ParseUpdateDomain(std::string_view domain) {
    // Takes a host with or without a port, an IPv6 address in brackets. "[::1]:8080" gives the
    // host ::1, the scheme http and the port 8080; a plain name alone gives https and 443.
    const QString text = QString::fromUtf8(domain.data(), static_cast<qsizetype>(domain.size()));
    QString host;
    QString port;
    if (text.startsWith(u'[')) {
        // An IPv6 address has colons of its own, so only the bracket tells where the port begins.
        const qsizetype close = text.indexOf(u']');
        if (close < 0) return std::nullopt;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) return std::nullopt;
            port = rest.mid(1);
            // "[::1]" without a port is accepted, but a colon with nothing after it is not.
            if (port.isEmpty()) return std::nullopt;
        }
        QHostAddress v6;
        if (!v6.setAddress(host) || v6.protocol() != QAbstractSocket::IPv6Protocol) return std::nullopt;
    } else {
        // Splits at the first colon. Any further colon ends up in port and fails the digit test
        // below, so an IPv6 address without brackets is refused.
        const qsizetype colon = text.indexOf(u':');
        host = colon < 0 ? text : text.left(colon);
        if (colon >= 0) {
            port = text.mid(colon + 1);
            if (port.isEmpty()) return std::nullopt;
        }
        if (host.isEmpty() || host.startsWith(u'.') || host.startsWith(u'-')) return std::nullopt;
        // With ASCII letters, digits, dots and hyphens alone, the host cannot bring a path, a user
        // name or a space into the URL.
        for (const QChar c : host) {
            const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                            c == u'.' || c == u'-';
            if (!ok) return std::nullopt;
        }
    }
    TUpdateHost h;
    h.host = host;
    // Plain http is for an address on this machine; any other host, the name localhost included,
    // gets https.
    h.scheme = IsLoopback(host) ? QStringLiteral("http") : QStringLiteral("https");
    h.port = h.scheme == QLatin1String("http") ? 80 : 443;
    if (!port.isEmpty()) {
        // Five digits keep toInt in range, and the test below then refuses 0 and 65536 to 99999.
        if (!AllDigits(port) || port.size() > 5) return std::nullopt;
        h.port = port.toInt();
        if (h.port < 1 || h.port > 65535) return std::nullopt;
    }
    return h;
}

bool IsNewerVersion(std::string_view newer, std::string_view old) {
    auto parts = [](std::string_view v) {
        std::array<std::int32_t, 4> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::size_t dot = v.find('.');
            const std::string_view part = v.substr(0, dot);
            const std::optional<std::int64_t> n =
                DecimalInteger(QString::fromLatin1(part.data(), static_cast<qsizetype>(part.size())));
            out[i] = n ? static_cast<std::int32_t>(*n) : 0;
            // Without this stop, npos + 1 would wrap to 0 and the last part would be read again:
            // 1.2 would become 1.2.2.2.
            if (dot == std::string_view::npos) break;
            v.remove_prefix(dot + 1);
        }
        return out;
    };
    return parts(newer) > parts(old);
}

std::string ProgramVersionText() {
    return std::to_string(QV_VERSION_MAJOR) + "." + std::to_string(QV_VERSION_MINOR) + "." +
           std::to_string(QV_VERSION_PATCH) + "." + std::to_string(QV_VERSION_TWEAK);
}

std::string GetFileVersionText(const fs::path& file) {
    const fs::path program = fs::path(G().gExePath) / kProgramName;
    // The version is that of the running program and is not read from the file. Any other path
    // gives an empty text, which FindUpdates takes as having no version to compare.
    return file.lexically_normal() == program.lexically_normal() ? ProgramVersionText() : std::string();
}

QByteArray UpdateErrorFileBytes(int code, const QByteArray& answer) {
    return QByteArray("----------\r\n") + QByteArray::number(code) + "\r\n----------\r\n\r\n" + answer;
}

// ----- TUpdateDialog --------------------------------------------------------------------------------

TUpdateDialog::TUpdateDialog() = default;

TUpdateDialog::~TUpdateDialog() { CloseSession(); }

// The probe is shared by all instances. An empty function brings back the check by
// InternetConnectionPossible.
void TUpdateDialog::SetReachabilityProbe(std::function<bool()> probe) { ReachabilityProbe() = std::move(probe); }

bool TUpdateDialog::CanConnect() {
    const std::function<bool()>& probe = ReachabilityProbe();
    if (probe ? probe() : InternetConnectionPossible()) return true;
    errorText_ = Sjis(kMsgNoInternet);
    return false;
}

// On success the session stays open for the downloads, also when the service has no update. On
// failure it is closed, and errorCode_, set by whichever step failed, is mapped to the code the
// user sees.
bool TUpdateDialog::Connect() {
    if (OpenSession() && FetchManifest()) return true;
    CloseSession();
    errorCode_ = MapSystemError(static_cast<std::uint32_t>(errorCode_));
    errorText_ = Sjis(kMsgCannotConnect);
    return false;
}

bool TUpdateDialog::OpenSession() {
    // Has to come before the parse, because it clears host_ as well.
    CloseSession();
    host_ = ParseUpdateDomain(G().gUpdateDomain);
    if (!host_) {
        errorCode_ = static_cast<int>(kNetInvalidUrl);
        return false;
    }
    session_ = std::make_unique<QNetworkAccessManager>();
    // The manager takes ownership of the factory.
    session_->setProxyFactory(new UpdateProxyFactory);
    // A redirect waits until the handler in Get emits redirectAllowed; without that signal it is
    // not followed.
    session_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    return true;
}

// Both go together: Get tests session_ alone and then reads host_.
void TUpdateDialog::CloseSession() {
    session_.reset();
    host_.reset();
}

// Waits for the whole answer in a local event loop. Returns 0 with the answer in body, or else an
// HTTP status or network code with body empty.
std::uint32_t TUpdateDialog::Get(const std::string& path, qint64 maxBytes, QByteArray& body) {
    body.clear();
    // Opens the session on demand, so FetchNews works without a Connect before it.
    if (!session_ && !OpenSession()) return static_cast<std::uint32_t>(errorCode_);
    QUrl url;
    url.setScheme(host_->scheme);
    url.setHost(host_->host);
    url.setPort(host_->port);
    url.setPath(QString::fromStdString(PathPiece(path)));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kProgramName));
    // Together with the next line this keeps the cache out of it, so an old manifest is not taken
    // for the present one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setMaximumRedirectsAllowed(5);

    QNetworkReply* reply = session_->get(request);
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    // The three flags keep the reason for an abort, since the reply itself reports each of them as
    // the same cancelled operation.
    bool stalled = false;
    bool offHost = false;
    bool tooLong = false;
    // The timer starts again whenever something arrives, so it limits the silence and not the
    // whole time: a slow but steady download goes on. The abort also emits finished, which ends
    // the loop.
    QObject::connect(&stall, &QTimer::timeout, reply, [&] {
        stalled = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        stall.start(stallLimit_);
        body += reply->readAll();
        // The last piece may take body past the limit before this is noticed; such a body is
        // emptied below.
        if (body.size() > maxBytes) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&] { stall.start(stallLimit_); });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
        // Only within the service: same scheme, host and port.
        const QUrl next = reply->url().resolved(target);
        if (next.scheme() == url.scheme() && next.host().compare(url.host(), Qt::CaseInsensitive) == 0 &&
            next.port(host_->port) == host_->port) {
            emit reply->redirectAllowed();
        } else {
            offHost = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    stall.start(stallLimit_);
    // For a reply that has already finished no further signal would come, and the loop would wait
    // for ever. User input is held back meanwhile, so a click cannot start something else in the
    // middle of the request.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    stall.stop();
    if (!tooLong && !stalled && !offHost) body += reply->readAll();

    std::uint32_t result = 0;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The flags come first because an abort leaves just a general error. The status comes before
    // Qt's error so that 404 is returned as 404, and an answer without any status counts as no
    // connection.
    if (stalled) result = kNetTimeout;
    else if (offHost) result = kNetRedirectFailed;
    else if (tooLong) result = kNetInternalError;
    else if (status.isValid() && status.toInt() != 200) result = static_cast<std::uint32_t>(status.toInt());
    else if (reply->error() != QNetworkReply::NoError) result = SystemErrorOf(reply->error());
    else if (!status.isValid()) result = kNetCannotConnect;
    reply->deleteLater();
    if (result != 0) body.clear();
    return result;
}

bool TUpdateDialog::FetchManifest() {
    const std::string path = AsciiLower(G().gUpdatePath + kProgramName) + "/";
    QByteArray body;
    if (const std::uint32_t error = Get(path, kMaxTextAnswer, body); error != 0) {
        errorCode_ = static_cast<int>(error);
        return false;
    }
    if (body.isEmpty()) {
        // An empty answer is a successful one: FindUpdates sees this code and returns false, and
        // the user is told that the program is up to date.
        errorCode_ = kUpdNoUpdate;
        return true;
    }
    const int code = ParseManifest(body);
    errorCode_ = code;
    if (code == kUpdManifestValid || code == kUpdNoUpdate) return true;
    // An invalid manifest is kept for the maker's support and reported as a failed connection.
    const fs::path folder = UpdateFolder();
    if (folders::CreatePrivateFolder(folder)) SaveWhole(folder / kUpdateErrorFileName, UpdateErrorFileBytes(code, body));
    return false;
}

// Returns kUpdManifestValid, kUpdNoUpdate or the code of the first fault found. The entries are
// gathered in a local list and stored at the very end, so after any other result files_ and
// downloadPath_ are empty.
int TUpdateDialog::ParseManifest(const QByteArray& text) {
    files_.clear();
    downloadPath_.clear();
    const qsizetype lineEnd = text.indexOf('\n');
    // The XML reader accepts a text without this declaration, so it is asked for here. Without a
    // line break the whole text is searched.
    if (!text.left(lineEnd < 0 ? text.size() : lineEnd).contains("<?xml")) return kManifestNoXmlLine;
    const std::optional<XmlElement> root = ParseXml(text);
    if (!root) return kManifestNotXml;
    if (root->name != QLatin1String("update")) return kManifestWrongRoot;
    const XmlElement* app = root->Child(u"app");
    if (!app) return kManifestNoApp;
    if (app->text.compare(QLatin1String(kProgramName), Qt::CaseInsensitive) != 0) return kManifestWrongApp;
    if (const XmlElement* info = root->Child(u"info"))
        if (const XmlElement* date = info->Child(u"date")) infoDate_ = ToCp932(date->text);

    // A missing count stays 0 and means no update, while one that is not a number is an error.
    std::int64_t count = 0;
    if (const XmlElement* c = root->Child(u"count")) {
        const std::optional<std::int64_t> n = DecimalInteger(c->text);
        if (!n) return kManifestBadCount;
        count = *n;
    }
    if (count == 0) return kUpdNoUpdate;
    std::vector<const XmlElement*> fileElements;
    for (const XmlElement& c : root->children)
        if (c.name.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) fileElements.push_back(&c);
    // A negative count cannot equal a size, so it is refused here as well.
    if (static_cast<std::int64_t>(fileElements.size()) != count) return kManifestFileCount;
    const XmlElement* dlpath = root->Child(u"dlpath");
    if (!dlpath) return kManifestNoDlPath;
    if (dlpath->text.isEmpty()) return kManifestEmptyDlPath;

    std::vector<TUpdateFileInfo> files;
    UpdateFileSet places;
    for (const XmlElement* e : fileElements) {
        TUpdateFileInfo f;
        auto text = [e](const char16_t* name) -> const QString* {
            const XmlElement* c = e->Child(name);
            return c ? &c->text : nullptr;
        };
        const QString* name = text(u"name");
        if (!name) return kManifestNoName;
        // Cut first and tested afterwards, so the name that passes the test is the one that is
        // stored.
        f.Name = FieldText(*name, 128);
        if (!IsUpdateFileName(FromCp932(f.Name))) return kManifestBadName;
        if (const QString* s = text(u"jpname")) f.JpName = FieldText(*s, 128);
        if (const QString* s = text(u"path")) f.Path = FieldText(*s, 128);
        if (!IsRelativeFolder(FromCp932(f.Path))) return kManifestBadPath;
        if (const QString* s = text(u"version")) f.Version = FieldText(*s, 24);
        const QString* size = text(u"size");
        if (!size) return kManifestNoSize;
        const std::optional<std::int64_t> n = DecimalInteger(*size);
        // DecimalInteger has already kept the value in the int range, so the cast below loses
        // nothing. Zero is allowed; a negative size could not serve as the byte limit for Get.
        if (!n || *n < 0) return kManifestBadSize;
        f.Size = static_cast<std::int32_t>(*n);
        const QString* dateTime = text(u"datetime");
        if (!dateTime) return kManifestNoDateTime;
        const std::optional<QDateTime> when = ManifestDateTime(*dateTime);
        if (!when) return kManifestBadDateTime;
        f.DateTime = *when;
        // Only the exact text "1" asks for a restart.
        if (const QString* s = text(u"restart")) f.Restart = *s == QLatin1String("1");
        const QString* dlfile = text(u"dlfile");
        if (!dlfile) return kManifestNoDlFile;
        f.DLFile = FieldText(*dlfile, 128);
        // The updater keeps its journal beside the downloads, under a name of its own.
        if (!IsUpdateFileName(FromCp932(f.DLFile))) return kManifestBadDlFile;
        const QString* dlparam = text(u"dlparam");
        if (!dlparam) return kManifestNoDlParam;
        f.DLParam = FieldText(*dlparam, 64);
        // The checksum is optional. It is stored in lower case because DownloadUpdates compares it
        // as plain text.
        if (const QString* s = text(u"sha256")) {
            if (!IsSha256Text(*s)) return kManifestBadSha256;
            f.Sha256 = s->toLower().toStdString();
        }
        // Compared as cut: names that differ only beyond their widths are one file.
        switch (places.Add(FromCp932(f.Path), FromCp932(f.Name), FromCp932(f.DLFile)).clash) {
        case UpdateFileSet::Clash::None:
            break;
        case UpdateFileSet::Clash::SameFile:
        case UpdateFileSet::Clash::SameDownload:
            return kManifestFileTwice;
        case UpdateFileSet::Clash::FileAndFolder:
            return kManifestFileAndFolder;
        }
        files.push_back(std::move(f));
    }
    downloadPath_ = ToCp932(dlpath->text);
    files_ = std::move(files);
    return kUpdManifestValid;
}

bool TUpdateDialog::FindUpdates() {
    if (errorCode_ == kUpdNoUpdate) return false;
    bool any = false;
    // A file is needed when its version is newer or, failing that, when its time is. A program
    // file of the same version can therefore still be offered because of a later time.
    for (TUpdateFileInfo& f : files_) {
        const fs::path local = LocalFileOf(f);
        // Only the program itself carries a version; for the other files the version step would
        // offer the same update at every start, so their time decides.
        const std::string localVersion = f.Version.empty() ? std::string() : GetFileVersionText(local);
        f.NeedsUpdate = !localVersion.empty() && IsNewerVersion(f.Version, localVersion);
        if (!f.NeedsUpdate) {
            // A missing file counts as the oldest.
            const QFileInfo info(QString::fromStdString(local.string()));
            // Equal times mean no update; the manifest's time has to be later.
            f.NeedsUpdate = !info.exists() || f.DateTime > info.lastModified();
        }
        // Set but not cleared here: one needed file that asks for a restart decides for the whole
        // update.
        if (f.NeedsUpdate && f.Restart) needRestart_ = true;
        any = any || f.NeedsUpdate;
    }
    return any;
}

// Stops at the first failure. Files saved by then stay in the folder, but the ini file is written
// only after the last one has been saved.
bool TUpdateDialog::DownloadUpdates() {
    const fs::path folder = UpdateFolder();
    if (!folders::CreatePrivateFolder(folder)) return false;
    for (TUpdateFileInfo& f : files_) {
        if (!f.NeedsUpdate) continue;
        QByteArray body;
        // The size from the manifest is the limit, so a longer answer is broken off while it
        // arrives. A shorter one is caught by the size test below.
        const std::uint32_t error = Get(downloadPath_ + f.DLParam + "/", f.Size, body);
        if (error != 0) {
            errorCode_ = static_cast<int>(error);
            return false;
        }
        if (body.size() != f.Size) return false;
        const std::string hash = Sha256Hex(body).toStdString();
        if (!f.Sha256.empty() && hash != f.Sha256) return false;
        if (!SaveWhole(folder / PathPiece(f.DLFile), body)) return false;
        // When the manifest gave no checksum, the one just computed takes its place, so the ini
        // file has one for each download.
        f.Sha256 = hash;
        f.Downloaded = true;
    }
    return WriteUpdateInfo();
}

bool TUpdateDialog::WriteUpdateInfo() const {
    const fs::path file = fs::path(UpdateFolder()) / kUpdateInfoFileName;
    std::error_code ec;
    // With the old file gone, a section such as FILE3 from a longer earlier update cannot remain
    // among the new ones. A file that does not exist is no error here.
    fs::remove(file, ec);
    IniFile ini(file, std::string_view());
    ini.WriteString("APP", "Name", kProductTitle);
    ini.WriteString("APP", "Exe", ToCp932(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    ini.WriteString("APP", "Ident", AsciiLower(kProgramName));
    ini.WriteString("APP", "Run", needRestart_ ? "1" : "0");
    int n = 0;
    for (const TUpdateFileInfo& f : files_) {
        if (!f.Downloaded) continue;
        // Numbered over the downloaded files without gaps: when the second of three is skipped,
        // the third becomes FILE2.
        const std::string section = "FILE" + std::to_string(++n);
        ini.WriteString(section, "Name", f.Name);
        ini.WriteString(section, "Size", std::to_string(f.Size));
        ini.WriteString(section, "DateTime", f.DateTime.toString(QLatin1String(kUpdateDateTimeFormat)).toStdString());
        ini.WriteString(section, "DLFile", f.DLFile);
        ini.WriteString(section, "Path", f.Path);
        ini.WriteString(section, "SHA256", f.Sha256);
    }
    return ini.UpdateFile();
}

int TUpdateDialog::StartUpdater() {
    const fs::path updater = fs::path(G().gExePath) / kUpdaterProgramName;
    const std::uint32_t error =
        RunProgram(updater, {"-auto", UpdateFolder()}, "@", needRestart_, kUpdaterWaitLimit);
    if (error == 0) return kUpdaterStarted;
    const fs::path folder = UpdateFolder();
    if (folders::CreatePrivateFolder(folder))
        SaveWhole(folder / kUpdaterLogFileName, QByteArray::number(error) + "\r\n");
    // A refusal by the user is told apart from a failure, so that OfferUpdate shows a plain notice
    // instead of an error.
    return error == kUserRefusedStart ? kUpdaterRefused : kUpdaterNotStarted;
}

// True means that nothing is left to finish. Without a journal the updater is not started and no
// message appears.
bool FinishStoppedUpdate() {
    const fs::path folder = UpdateFolder();
    // Any journal: one of another installation, or of an older updater, is the updater's to judge.
    if (UpdateJournalFiles(folder).empty()) return true;
    const fs::path updater = fs::path(G().gExePath) / kUpdaterProgramName;
    const std::uint32_t exit = RunProgram(updater, {"-recover", folder.string()}, "@", false, kUpdaterWaitLimit);
    // Settled when the updater ran and says so (another installation's journal it leaves to that
    // installation's start) and this folder's own journal is gone.
    const std::optional<FileId> own = FileIdOf(folders::ProgramFolder());
    std::error_code ec;
    // When the folder's id cannot be read, its journal cannot be named, and the update counts as
    // unfinished.
    if (exit == 0 && own && !fs::exists(folder / UpdateJournalFileName(*own), ec)) return true;
    Say(nullptr, Sjis(kMsgStoppedUpdate), MB_ICONWARNING);
    return false;
}

bool TUpdateDialog::FetchNews() {
    const std::string path = AsciiLower(std::string("/info/") + kProgramName + "/");
    QByteArray body;
    if (const std::uint32_t error = Get(path, kMaxTextAnswer, body); error != 0) {
        errorCode_ = static_cast<int>(error);
        return false;
    }
    QString text = QString::fromUtf8(body);
    // Left in place, the byte order mark would become part of the first line.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // The pairs go first: replacing a lone \r before them would turn \r\n into two line breaks.
    // "a\r\nb\rc\n" ends as the three lines a, b and c.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n')) text.chop(1);  // a last line break ends the last line, it starts none
    newsLines_.clear();
    // Splitting an empty text gives one empty line, so an empty answer is kept apart and leaves no
    // lines.
    if (!body.isEmpty())
        for (const QString& line : text.split(u'\n')) newsLines_.push_back(ToCp932(line));
    return true;
}

// ----- The interactive flows ------------------------------------------------------------------------

std::string ConnectFailureText(const char* headUtf8, const TUpdateDialog& client) {
    return Sjis(headUtf8) + client.ErrorText() + "(" + std::to_string(client.ErrorCode()) + ")  " + Sjis(kMsgCheckHints);
}

// True only when the updater has started and a restart is needed. After an update without a
// restart the result is false, the same as after a refusal or a failure.
bool OfferUpdate(TUpdateDialog& client, QWidget* owner) {
    const char* ask = client.NeedRestart() ? kMsgAskRestart : kMsgAsk;
    if (ShowMsgBoxPos(owner, Sjis(ask), kProductTitle, MB_YESNO | MB_ICONQUESTION, kMsgBoxCenter) != IDYES)
        return false;
    bool downloaded = false;
    {
        // The inner block ends the wait cursor before a message box can appear.
        WaitCursor wait;
        downloaded = client.DownloadUpdates();
    }
    if (!downloaded) {
        Say(owner, Sjis(kMsgDownloadFailed), MB_ICONWARNING);
        return false;
    }
    // StartUpdater may wait for the updater for minutes, and the owner must not take input
    // meanwhile. No return lies between here and the line that enables it again.
    if (owner) owner->setEnabled(false);
    int result = kUpdaterNotStarted;
    {
        WaitCursor wait;
        result = client.StartUpdater();
    }
    if (result == kUpdaterNotStarted) Say(owner, Sjis(kMsgStartFailed), MB_ICONERROR);
    else if (result == kUpdaterRefused) Say(owner, Sjis(kMsgCancelled), MB_ICONINFORMATION);
    if (owner) {
        owner->setEnabled(true);
        ForceForegroundWindow(owner);
    }
    return result == kUpdaterStarted && client.NeedRestart();
}

bool CheckForUpdate(QWidget* owner) {
    TUpdateDialog client;
    bool reachable = false;
    bool connected = false;
    bool found = false;
    {
        // One wait cursor covers all three steps, and a step runs only when the one before it
        // succeeded. The messages follow after the block, when the cursor is back to normal.
        WaitCursor wait;
        reachable = client.CanConnect();
        connected = reachable && client.Connect();
        found = connected && client.FindUpdates();
    }
    if (!reachable) {
        Say(owner, client.ErrorText(), MB_ICONWARNING);
        return false;
    }
    if (!connected) {
        Say(owner, ConnectFailureText("アップデートの確認がおこなえません  \r\n\r\n", client), MB_ICONINFORMATION);
        return false;
    }
    if (!found) {
        Say(owner, Sjis(kMsgUpToDate), MB_ICONINFORMATION);
        return false;
    }
    return OfferUpdate(client, owner);
}

}  // namespace qv
