/*
 * Writes the entries of an enciphered export as plain text in a private work folder and has the
 * Nirasko library turn that text into a self-extracting program. The path runs from
 * TEncipherWork::Make over CreateText, whose lines are committed, to MakeSelfExtractingFile, which
 * builds the program and copies it to the destination. The TEncipherWork must outlive both the
 * line writer and the build, because its end removes the folder they work in. FillCreateParams
 * serves twice: once to test the lengths, once with the real password.
 */
#include "dataexchange/FExportCipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>
#include <utility>

#include <openssl/crypto.h>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "dataexchange/Nirasko.h"
#include "platform/QtText.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace fs = std::filesystem;
using text::Sjis;

std::optional<TEncipherWork> TEncipherWork::Make(const fs::path& destination, const fs::path& userFolder) {
    std::optional<tempfiles::WorkFolder> folder =
        tempfiles::WorkFolder::Make(tempfiles::PrivateWorkParent(userFolder), "Encrypt");
    if (!folder) return std::nullopt;
    // The text takes the destination's stem: "list.exe" gives "list.txt".
    TEncipherWork work(std::move(*folder), fs::path(destination.filename()).replace_extension(".txt"));
    nirasko::TDCSXCreateParams params;
    char name[nirasko::kFileNameBufferSize];
    // The block filled here is thrown away. The call is made for its length checks, so a folder or
    // name that does not fit is refused before an entry is written.
    if (!FillCreateParams("", work.TextFile(), params, name)) return std::nullopt;  // the folder goes with work
    return work;
}

namespace {

// The text of the enciphered type, written through the descriptor of the folder that holds it.
class TEncipherText final : public TExportLines {
public:
    // The folder descriptor is borrowed and not closed here; Abandon needs it still open to remove
    // the file.
    TEncipherText(int folder, std::string name, UniqueFd fd) : folder_(folder), name_(std::move(name)), fd_(std::move(fd)) {}
    ~TEncipherText() override { Abandon(); }
    bool WriteLine(std::string_view line) override {
        if (!fd_.Valid() || failed_) return false;
        buffer_.append(line).append("\r\n");
        // True means the line was taken, not that it is on disk: a write error may show only on a
        // later line or in Commit.
        return buffer_.size() < kBufferBytes || Flush();
    }
    bool Commit() override {
        // A failed Flush leaves the descriptor open, so Abandon can still close and delete the
        // file. The result of close counts too, as a delayed write error may be reported there.
        const bool ok = Flush() && ::close(fd_.Release()) == 0;
        if (!ok) Abandon();
        return ok;
    }
    void Abandon() override {
        if (!fd_.Valid()) return;
        fd_.Reset();
        ::unlinkat(folder_, name_.c_str(), 0);
    }

private:
    static constexpr std::size_t kBufferBytes = 64 * 1024;
    bool Flush() {
        if (!fd_.Valid() || failed_) return false;
        // A failure sticks: the text would have a gap, so later lines and Commit are refused.
        failed_ = !WriteAll(fd_.Get(), buffer_);
        buffer_.clear();
        return !failed_;
    }
    int folder_;
    std::string name_;
    UniqueFd fd_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<TExportLines> TEncipherWork::CreateText() const {
    const std::string name = textName_.string();
    // O_EXCL makes a second call fail while the text file exists, so a text already written is not
    // cut short.
    UniqueFd fd(::openat(folder_.Descriptor(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) return nullptr;
    return std::make_unique<TEncipherText>(folder_.Descriptor(), name, std::move(fd));
}

bool FillCreateParams(std::string_view password, const fs::path& textFile, nirasko::TDCSXCreateParams& params,
                      char (&fileName)[nirasko::kFileNameBufferSize]) {
    std::memset(&params, 0, sizeof params);
    std::memset(fileName, 0, sizeof fileName);
    const std::string folder = textFile.parent_path().string() + "/";
    const std::string name = textFile.filename().string();
    // ">=" keeps one byte for the closing zero, which the memset has already put there.
    if (password.size() >= sizeof params.Password || folder.size() >= sizeof params.Folder ||
        name.empty() || name.size() >= sizeof fileName)
        return false;
    std::memcpy(params.Password, password.data(), password.size());
    params.Flag = 1;
    std::memcpy(params.Folder, folder.data(), folder.size());
    std::memcpy(fileName, name.data(), name.size());
    return true;
}

namespace {

// Copies from to a temporary file beside to, then renames it into place.
bool CopyIntoPlace(const fs::path& from, const fs::path& to) {
    fs::path temp;
    const int fd = tempfiles::CreateBeside(to, temp, 0700);
    if (fd < 0) return false;
    ::close(fd);
    std::error_code ec;
    // The temporary file exists already, so the copy must be allowed to overwrite it.
    bool ok = fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec) && !ec;
    if (ok) ok = ::chmod(temp.c_str(), 0700) == 0;
    if (ok) {
        fs::rename(temp, to, ec);
        ok = !ec;
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}

}  // namespace

bool MakeSelfExtractingFile(QWidget* owner, std::string password, const fs::path& textFile, const fs::path& destination,
                            const fs::path& programFolder) {
    nirasko::TDCSXCreateParams params;
    char name[nirasko::kFileNameBufferSize];
    const bool filled = FillCreateParams(password, textFile, params, name);
    OPENSSL_cleanse(password.data(), password.size());
    // A block that could not be filled keeps this code and is reported as a library failure is.
    int result = kNiraskoNotLoaded;
    if (filled) {
        LoadNirasko(programFolder, owner);
        result = NiraskoCreate(params, name, owner);
        FreeNirasko();
    }
    // The block holds a second copy of the password, so it is wiped before the result branches
    // into its returns.
    OPENSSL_cleanse(&params, sizeof params);
    if (result == 0) {
        // The library's output is looked for beside the text: "list.txt" gives "list.exe".
        const fs::path built = fs::path(textFile).replace_extension(".exe");
        if (CopyIntoPlace(built, destination)) return true;
        ShowMsgBoxPos(owner, Sjis("出力先へコピーできませんでした  \r\n") + PathToCp932(destination) + "  ", kProductTitle,
                      MB_OK | MB_ICONERROR);
        return false;
    }
    if (result == nirasko::kDiskFull) {
        ShowMsgBoxPos(owner, Sjis("空き容量が足りなかったため出力できませんでした  "), kProductTitle, MB_OK | MB_ICONERROR);
        return false;
    }
    ShowMsgBoxPos(owner, Sjis("暗号化出力に失敗しました  \r\nRC = ") + std::to_string(result) + "  ", kProductTitle,
                  MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace qv
