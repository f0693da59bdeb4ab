// The online update client TUpdateDialog: a service object without a window, made for one use by
// the settings dialog ("アップデートの確認") and by the news dialog (at start and from the help
// menu). It asks the update service for the manifest of the program's files, decides which local
// files are older, downloads them into the user's update folder with the hand-over file
// updateinfo.dat (UpdFiles.h), and starts the installed updater Ostrak. The same service gives
// the news text of the news dialog.
//
// The service is the host (with an optional port) of UPDATE PARAMETER / Domain. Every request goes
// there over HTTPS; plain HTTP only to a loopback address (a service on this machine), and a
// redirect to any other host, port or scheme is refused. The HTTP status counts: anything but 200
// is a failed request whose ErrorCode is the status, so an error page is never taken as a manifest,
// news or an update. A request fails with 1501 when no byte arrives for the stall limit (30 s).
//
// Every downloaded file must have the manifest's size and, when the manifest gives one, its
// SHA-256. Nothing downloaded is ever started: the updater is the one installed beside the program.
//
// The manifest (UTF-8 XML):
//   <update><app>Quvarn215</app><info><date>2026/12/01</date></info><count>1</count>
//     <dlpath>/dl/</dlpath>
//     <file><name>Zelmot17.so</name><jpname>...</jpname><path></path><version>21.5.0.1</version>
//       <size>1234</size><datetime>2026/12/01 10:00:00</datetime><restart>1</restart>
//       <dlfile>Zelmot17.so</dlfile><dlparam>z17</dlparam><sha256>(optional)</sha256></file>
//   </update>
// Its result codes are the enumerators below; an invalid manifest is copied to
// update/upderr.dat and makes Connect fail with its code.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QNetworkAccessManager;
class QWidget;

namespace qv {

// ErrorCode values.
enum : int {
    kUpdManifestValid = 0,    // at least one file
    kUpdNoUpdate = 1000,      // an empty answer or a manifest without files
    kUpdTimedOut = 1501,      // system error 12002
    kUpdHostNotFound = 1502,  // system error 12007
    kUpdCannotConnect = 1503, // system error 12029
    // The manifest is invalid:
    kManifestNoXmlLine = 2000,     // the first line lacks "<?xml"
    kManifestWrongRoot = 2001,     // the root is not <update>
    kManifestNoApp = 2002,
    kManifestWrongApp = 2003,      // <app> is not the program's name
    kManifestBadCount = 2005,      // <count> is not a decimal integer
    kManifestFileCount = 2006,     // the number of <file> elements differs from <count>
    kManifestNoDlPath = 2007,
    kManifestEmptyDlPath = 2008,
    kManifestNoName = 2101,
    kManifestNoSize = 2102,
    kManifestBadSize = 2103,       // not a decimal integer from 0 to 2147483647
    kManifestNoDateTime = 2104,
    kManifestBadDateTime = 2105,
    kManifestNoDlFile = 2106,
    kManifestNoDlParam = 2107,
    kManifestBadName = 2108,       // <name> is not a single file name, or one the updater keeps for its own
    kManifestBadPath = 2109,       // <path> is not empty or relative folders each ending in '\' or '/'
                                   // (each a name <name> may be)
    kManifestBadDlFile = 2110,     // <dlfile> is not a single file name, or one the updater keeps for its own
    kManifestBadSha256 = 2111,     // <sha256> is not 64 hexadecimal digits
    kManifestFileTwice = 2112,     // a file (<path><name>) or a download (<dlfile>) is listed again
    kManifestFileAndFolder = 2113, // a file's <path><name> is a folder of another file's <path>
    kManifestNotXml = 9999,        // not well-formed XML
};

// System error codes of failed requests (the numbers the program always reported).
enum : std::uint32_t {
    kNetTimeout = 12002,
    kNetInternalError = 12004,      // an answer longer than it may be
    kNetInvalidUrl = 12005,         // the service's domain is not a host with an optional port
    kNetNameNotResolved = 12007,
    kNetCannotConnect = 12029,
    kNetConnectionAborted = 12030,
    kNetRedirectFailed = 12156,     // a redirect off the service's host
    kNetSecurityError = 12157,      // TLS failed (certificate, handshake)
    kUserRefusedStart = 1223,
};

// StartUpdater results.
enum : int { kUpdaterStarted = 0, kUpdaterNotStarted = 1, kUpdaterRefused = 9 };

// One file of the manifest. Texts are CP932, cut to their widths.
struct TUpdateFileInfo {
    std::string Name;     // 128
    std::string JpName;   // 128, shown nowhere
    std::string Path;     // 128, folders below the program folder, each ending in '\' or '/'
    std::string Version;  // 24, "a.b.c.d"
    std::int32_t Size = 0;
    QDateTime DateTime;   // local time
    bool Restart = false;
    std::string DLFile;   // 128, the download's name in the update folder
    std::string DLParam;  // 64, the download's server folder
    // The manifest's SHA-256 in lower case (empty when it gave none); after the download, that of
    // the stored copy.
    std::string Sha256;
    bool NeedsUpdate = false;
    bool Downloaded = false;
};

// Where the service is: scheme ("https", or "http" for a loopback address), host and port.
struct TUpdateHost {
    QString scheme;
    QString host;
    int port = 0;
};
// The service of a Domain setting ("host", "host:port", "[v6]:port"); nullopt for anything else.
std::optional<TUpdateHost> ParseUpdateDomain(std::string_view domain);

// True when version newer is above old: each is up to four '.'-separated numbers (missing parts and
// parts that are not decimal integers count 0; parts after the fourth are ignored), compared in
// order as signed integers.
bool IsNewerVersion(std::string_view newer, std::string_view old);

// The program's own version ("21.5.0.0"), compiled in.
std::string ProgramVersionText();
// The version of a local file: the program's own for the program file, else empty (the other
// files carry none; their modification times decide).
std::string GetFileVersionText(const std::filesystem::path& file);

// The bytes of upderr.dat for an invalid manifest: "----------", the code, "----------" and an
// empty line (CR LF each), then the answer as received.
QByteArray UpdateErrorFileBytes(int code, const QByteArray& answer);

class TUpdateDialog {
public:
    TUpdateDialog();
    ~TUpdateDialog();
    TUpdateDialog(const TUpdateDialog&) = delete;
    TUpdateDialog& operator=(const TUpdateDialog&) = delete;

    // False, with ErrorText "インターネットに接続できない環境です  ", only when the system reports
    // the machine disconnected.
    bool CanConnect();
    // Opens the session and reads the manifest. True for a valid manifest, with or without files
    // (ErrorCode 0 or 1000). False with ErrorText "接続できませんでした  " and ErrorCode the
    // mapped system error, the HTTP status or the invalid manifest's code.
    bool Connect();
    // Marks the files whose local copy is older; true when one is marked (never for 1000).
    bool FindUpdates();
    // Downloads the marked files into the update folder and writes updateinfo.dat. False on the
    // first failed request, check or write; the files stored before stay.
    bool DownloadUpdates();
    // Starts the installed updater on the update folder, waiting for its end unless NeedRestart.
    // kUpdaterStarted, kUpdaterNotStarted (code in runapp.log), kUpdaterRefused.
    int StartUpdater();
    // Reads the news into NewsLines (CP932). False when the request failed.
    bool FetchNews();

    // The manifest's checks (also run by Connect); fills InfoDate, DownloadPath and Files.
    int ParseManifest(const QByteArray& text);

    int ErrorCode() const { return errorCode_; }
    const std::string& ErrorText() const { return errorText_; }  // CP932
    const std::string& InfoDate() const { return infoDate_; }    // CP932
    const std::string& DownloadPath() const { return downloadPath_; }
    bool NeedRestart() const { return needRestart_; }
    const std::vector<std::string>& NewsLines() const { return newsLines_; }
    const std::vector<TUpdateFileInfo>& Files() const { return files_; }

    // How long a request may go without a byte before it fails with 1501.
    void SetStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }

    // What CanConnect asks; nullptr restores the system's network information (tests).
    static void SetReachabilityProbe(std::function<bool()> probe);

private:
    bool OpenSession();
    void CloseSession();
    bool FetchManifest();
    bool WriteUpdateInfo() const;
    // GET path on the service; 0 with body, else the HTTP status or a system error code. An answer
    // longer than maxBytes fails.
    std::uint32_t Get(const std::string& path, qint64 maxBytes, QByteArray& body);

    std::unique_ptr<QNetworkAccessManager> session_;
    std::optional<TUpdateHost> host_;
    std::chrono::milliseconds stallLimit_{30000};
    int errorCode_ = 0;
    std::string errorText_;
    std::string infoDate_;
    std::string downloadPath_;
    std::vector<TUpdateFileInfo> files_;
    bool needRestart_ = false;
    std::vector<std::string> newsLines_;
};

// The message of a failed Connect: head (UTF-8, with its own line breaks), ErrorText, "(" ErrorCode
// ")  " and the hints to check the connection and the security software (CP932).
std::string ConnectFailureText(const char* headUtf8, const TUpdateDialog& client);

// The settings dialog's "アップデートの確認": checks, asks, downloads and starts the updater, telling
// the user each outcome over owner. True when the updater was started for a restart: the caller
// closes (CloseForUpdate) and the program ends.
bool CheckForUpdate(QWidget* owner);

// The offer of found updates, shared by the check above and the news dialog at start: asks, then
// downloads and starts the updater with owner disabled. True when the updater was started for a
// restart.
bool OfferUpdate(TUpdateDialog& client, QWidget* owner);

// The start's part of an update: when the updater was stopped halfway (its journal is in the update
// folder), runs the installed updater to finish that update or put every old file back, waits for
// it, and tells the user when it could not. Every installation of the program shares the update
// folder: the updater settles only this program folder's journal and leaves another's to that
// installation's start. Call while this copy holds the single-instance lock. False when this
// folder's journal was there and is there still, or the updater did not settle it.
bool FinishStoppedUpdate();

}  // namespace qv
