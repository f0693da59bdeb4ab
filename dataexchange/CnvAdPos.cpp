/*
 * Rewrites the addresses and postal codes of an address book after municipal mergers, with the
 * help of two external libraries. The dialog asks for confirmation, has the other windows closed
 * and takes a safety copy before it opens the book and hands its table to ConvertAdrsPosTable,
 * which puts the rows through ConvertAddress in a transaction. There CvtAdrs gives the new address
 * first and YAdrsTo then looks up codes and kana for that result, so the order of the two calls
 * matters. TAdrsConvLibraries owns both libraries and their function pointers; a null pointer
 * means "not loaded" and makes the call answer false. Texts are CP932 bytes, so cuts and
 * comparisons go by character boundaries.
 */
#include "dataexchange/CnvAdPos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <exception>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "dataexchange/BkupDat.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "outside/dictdata/DicCodes.h"
#include "platform/LibraryLoader.h"
#include "platform/MessageBoxService.h"
#include "dictionaries/PosDicClass.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/text/TrimBlanks.h"
#include "dataexchange/UpkeepRows.h"
#include "platform/WaitCursor.h"

namespace qv {

using dicapi::FieldText;
using dicapi::PutField;
using text::Sjis;

namespace {

constexpr std::size_t kAddressBytes = 184;  // what the merger library reads of an address
// Bytes of the new rest that go to Adrs2 when the old Adrs3 cannot be kept; what is left over goes
// to Adrs3.
constexpr std::size_t kAdrs2Bytes = 100;

void ShowLoadError(QWidget* owner, const std::string& text, const std::string& caption) {
    ShowMsgBoxPos(owner, text, caption, MB_OK | MB_ICONERROR);
}

// Loads file from folder; on failure shows the message and answers nullptr.
std::unique_ptr<LoadedLibrary> LoadFrom(const std::filesystem::path& folder, const char* file, QWidget* owner) {
    auto library = LibraryLoader::Current().Load(folder / file);
    if (!library) ShowLoadError(owner, std::string(file) + Sjis("\r\nDLLのロードに失敗しました"), std::string(file) + " LoadLibrary Error");
    return library;
}

void ShowBindError(QWidget* owner, const LoadedLibrary& library, const char* function) {
    const std::string file = library.Path().filename().string();
    ShowLoadError(owner, std::string(function) + Sjis("\r\n関数の割り当てに失敗しました"), file + " GetProcAddress Error");
}

// Whether text ends with tail, ASCII letters compared without case, the ending starting on a
// character of text.
bool EndsWithText(std::string_view text, std::string_view tail) {
    if (tail.size() > text.size()) return false;
    const std::size_t start = text.size() - tail.size();
    // A CP932 trail byte can look like an ASCII letter: "ア" is 83 41, and 41 alone is "A". For the
    // tail "A" the start would be 1, inside the character, where CutLength gives 0, so the match
    // is refused.
    if (cp932::CutLength(text, start) != start) return false;
    for (std::size_t i = 0; i < tail.size();) {
        const std::size_t n = cp932::CharLength(tail, i);
        // Only single bytes are compared without case; folding a trail byte would make different
        // double-byte characters equal.
        if (n == 1) {
            if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(text[start + i])))
                return false;
        } else if (tail.substr(i, n) != text.substr(start + i, n)) {
            return false;
        }
        i += n;
    }
    return true;
}

// Returns a string of its own, so the result stays valid when the argument was a temporary, as
// with the joined kana in ConvertAddress.
std::string PosTrimmed(std::string_view s) { return std::string(TrimBlanks(s)); }

}  // namespace

// ---- the libraries ----------------------------------------------------------------------------

TAdrsConvLibraries::TAdrsConvLibraries() = default;
TAdrsConvLibraries::~TAdrsConvLibraries() = default;

// Drops the old library first, so after a failure nothing is loaded and CallCvtAdrs answers false.
// The members are set only once the function is bound; until then the local pointer owns the
// library.
int TAdrsConvLibraries::LoadHurmida(const std::filesystem::path& programFolder, QWidget* owner) {
    FreeHurmida();
    auto library = LoadFrom(programFolder, kHurmidaLibraryFile, owner);
    if (!library) return kAdrsConvLoadFailed;
    auto fn = library->Function<CvtAdrsFn>(kHurmidaFunction);
    if (!fn) {
        ShowBindError(owner, *library, kHurmidaFunction);
        return kAdrsConvNoFunction;  // the library goes with it
    }
    hurmida_ = std::move(library);
    cvtAdrs_ = fn;
    return kAdrsConvLoaded;
}

int TAdrsConvLibraries::LoadSelvarn(const std::filesystem::path& programFolder, QWidget* owner) {
    FreeSelvarn();
    auto library = LoadFrom(programFolder, kSelvarnLibraryFile, owner);
    if (!library) return kAdrsConvLoadFailed;
    // Every export is bound, as the library's makers ship them together; only YAdrsTo is called.
    YAdrsToFn yAdrsTo = nullptr;
    // One missing export rejects the whole library. The list has to contain "YAdrsTo", since the
    // pointer is picked out by that name and would otherwise stay null.
    for (const char* name : kSelvarnFunctions) {
        void* fn = library->Symbol(name);
        if (!fn) {
            ShowBindError(owner, *library, name);
            return kAdrsConvNoFunction;
        }
        if (std::string_view(name) == "YAdrsTo") yAdrsTo = reinterpret_cast<YAdrsToFn>(fn);
    }
    selvarn_ = std::move(library);
    yAdrsTo_ = yAdrsTo;
    return kAdrsConvLoaded;
}

void TAdrsConvLibraries::FreeHurmida() {
    // Cleared before the library is released, so the pointer never outlives the code it points to.
    cvtAdrs_ = nullptr;
    hurmida_.reset();
}

void TAdrsConvLibraries::FreeSelvarn() {
    yAdrsTo_ = nullptr;
    selvarn_.reset();
}

// When the library is not loaded, output is left untouched, so the caller may read it only after a
// true answer.
bool TAdrsConvLibraries::CallCvtAdrs(const TCvtAdrsInput& input, TCvtAdrsOutput& output, std::int32_t& code) const {
    if (!cvtAdrs_) {
        code = kAdrsConvNotLoaded;
        return false;
    }
    // Fields the library does not fill in then hold zeros and not leftovers of the stack, as
    // ConvertAddress passes an uninitialized structure.
    std::memset(&output, 0, sizeof output);
    code = 0;
    return cvtAdrs_(&input, &output, &code);
}

bool TAdrsConvLibraries::CallYAdrsTo(const TYAdrsToInput& input, TYAdrsToOutput& output, std::int32_t& code) const {
    if (!yAdrsTo_) {
        code = kAdrsConvNotLoaded;
        return false;
    }
    std::memset(&output, 0, sizeof output);
    code = 0;
    return yAdrsTo_(&input, &output, &code);
}

// ---- the rules --------------------------------------------------------------------------------

bool IsLargeOfficeCode(TPosSearch& dictionary, const std::string& code) {
    // Counts characters, not bytes: a code written with a hyphen has 8 and answers false. So do a
    // failed search and a std::exception from the dictionary, and ConvertAddress may then replace
    // the code.
    if (cp932::CharCount(code) != 7) return false;
    try {
        if (dictionary.Search(code) != 0) return false;
        const TPosCityItem* city = dictionary.GetCity(0);
        return city && city->OfficeCount > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Returns true when row was changed and has to be written. A row without any address text is left
// alone, even if it has a postal code.
bool ConvertAddress(TAdrsPosRow& row, const TAdrsConvLibraries& libraries, const std::string& dataFolder,
                    const TLargeOfficeTest& isLargeOffice) {
    std::string whole = row.Tdfkn + row.Adrs1 + row.Adrs2 + row.Adrs3;
    if (whole.empty()) return false;
    whole = ToFullWidth(whole);
    // What the library cannot take is kept aside and put back after the new rest; the cut never
    // splits a double-byte character.
    std::string tail;
    if (whole.size() > kAddressBytes) {
        // For example, 200 bytes of double-byte text are cut into 184 for the library and a tail
        // of 16.
        const std::size_t cut = cp932::CutLength(whole, kAddressBytes);
        tail = whole.substr(cut);
        whole.resize(cut);
    }

    bool changed = false;
    bool converted = false;
    std::int32_t code = 0;
    {
        TCvtAdrsInput input{};
        PutField(input.Address, whole);
        PutField(input.Folder, dataFolder);
        TCvtAdrsOutput output;
        if (libraries.CallCvtAdrs(input, output, code)) {
            row.Tdfkn = std::string(FieldText(output.Prefecture));
            row.Adrs1 = std::string(FieldText(output.Municipality));
            const std::string rest = PosTrimmed(FieldText(output.Rest)) + tail;
            // Keeps the user's division between the two fields where the new rest still ends with
            // the old Adrs3: a rest of 30 bytes with an Adrs3 of 8 leaves the first 22 for Adrs2.
            if (!row.Adrs3.empty() && EndsWithText(rest, row.Adrs3)) {
                row.Adrs2 = rest.substr(0, rest.size() - row.Adrs3.size());
            } else {
                // Without that match the rest is divided by length: 130 bytes of double-byte text
                // give 100 to Adrs2 and 30 to Adrs3, and up to 100 bytes leave Adrs3 empty.
                const std::size_t split = cp932::CutLength(rest, kAdrs2Bytes);
                row.Adrs2 = rest.substr(0, split);
                row.Adrs3 = rest.substr(split);
            }
            // The second lookup has to see the converted address; if the first call failed, it
            // gets the full-width original instead.
            whole = PosTrimmed(FieldText(output.Whole));
            converted = changed = true;
        }
    }
    {
        TYAdrsToInput input{};
        PutField(input.Address, whole);
        PutField(input.Folder, dataFolder);
        TYAdrsToOutput output;
        if (libraries.CallYAdrsTo(input, output, code)) {
            // Code and kana are renewed only together with a converted address. When YAdrsTo alone
            // succeeds, the postal code is the one field that can change.
            if (converted) {
                row.JisCode = PosTrimmed(FieldText(output.JisCode));
                row.AdrsKana = PosTrimmed(std::string(FieldText(output.PrefectureKana)) +
                                       std::string(FieldText(output.MunicipalityKana)) +
                                       std::string(FieldText(output.RestKana)));
            }
            // A library that knows the address but not its postal code says nothing about the
            // stored one: it stays.
            const std::string postal = PosTrimmed(FieldText(output.Postal));
            // The large office test stands last because it searches the dictionary; it runs only
            // for a code that would really be replaced. Such an office keeps its own code. An
            // empty isLargeOffice exempts nobody.
            if (!postal.empty() && postal != TrimBlanks(row.Pos) && !(isLargeOffice && isLargeOffice(row.Pos))) {
                row.Pos = postal;
                changed = true;
            }
        }
    }
    return changed;
}

int ConvertAdrsPosTable(table::Table& t, const TAdrsConvLibraries& libraries, const std::string& dataFolder,
                        const TLargeOfficeTest& isLargeOffice, TDateTime now, const std::function<void()>& step) {
    // The order must match that of values below, as names and values are paired by index.
    static const char* const kFields[] = {"Tdfkn", "Adrs1", "Adrs2", "Adrs3", "Pos", "JisCode", "AdrsKana"};
    return RewriteRowsInTransaction(
        t,
        [&](table::Table& r) {
            TAdrsPosRow row{r.GetString("Tdfkn"), r.GetString("Adrs1"), r.GetString("Adrs2"),  r.GetString("Adrs3"),
                            r.GetString("Pos"),   r.GetString("JisCode"), r.GetString("AdrsKana")};
            // False tells RewriteRowsInTransaction that the row has not changed; no field has been
            // set by then.
            if (!ConvertAddress(row, libraries, dataFolder, isLargeOffice)) return false;
            const std::string* values[] = {&row.Tdfkn, &row.Adrs1, &row.Adrs2, &row.Adrs3, &row.Pos, &row.JisCode, &row.AdrsKana};
            for (std::size_t i = 0; i < std::size(kFields); ++i) r.SetString(kFields[i], *values[i]);
            return true;
        },
        true, now, step);
}

// ---- the dialog -------------------------------------------------------------------------------

TConvertAdrsPos::TConvertAdrsPos(TDMQuvarn215* dm, TCloseAllForms closeAll, std::string programFolder, QWidget* parent)
    : QDialog(parent), dm_(dm), closeAll_(std::move(closeAll)), programFolder_(WithTrailingSlash(std::move(programFolder))) {
    setObjectName(QStringLiteral("ConvertAdrsPos"));
    setWindowTitle(QString::fromUtf8("住所・郵便番号変換"));
    setProperty("helpContext", kHelpContext);
    // The last text names the backup folder, so it has to agree with the name btnConvertClick
    // passes to SafetyCopy.
    const TUpkeepConvertControls controls = BuildUpkeepConvertDialog(this, {"アドレス帳データの住所・郵便番号変換を行います",
                             "1996年4月から2016年9月までの期間に、市区郡町村の合併・編入などにより",
                             "変更された住所と郵便番号を一括変換します",
                             "開かれている画面はすべて閉じて作業を行います",
                             "変換対象データは 「backup.cap」 というフォルダー下にバックアップが作成されます"});
    pgbProgress = controls.Progress;
    btnConvert = controls.Convert;
    btnClose = controls.Close;
    connect(btnConvert, &QPushButton::clicked, this, [this] { btnConvertClick(); });
}

TConvertAdrsPos::~TConvertAdrsPos() = default;

void TConvertAdrsPos::btnConvertClick() {
    if (!UpkeepConfirmed(this, "アドレス帳に登録してあるデータの住所・郵便番号変換を行います  \r\nよろしいですか？  ")) return;
    // A false answer from closeAll_ cancels the run before anything has been copied or opened; an
    // empty closeAll_ is skipped.
    if (closeAll_ && !closeAll_()) return;
    const TAdrsFolderInfo* book = OpenBookEntry();
    if (!dm_ || !book) return;
    int total = 0;
    int changed = 0;
    {
        WaitCursor wait;
        // Taken before the book is opened, so the copy holds the state before the conversion. The
        // sender table is left out because only the book's table is rewritten.
        if (!SafetyCopy("backup.cap", *book, false)) {
            ShowMsgBoxPos(this, SafetyCopyFailedText("backup.cap", "住所・郵便番号変換"), "", MB_OK | MB_ICONERROR);
            return;
        }
        // Closes the book on every way out of this block, a failed OpenAdrs and the early returns
        // included. The block ends before the final message, so by then the table is closed and
        // the wait cursor gone.
        struct Held {
            TDMQuvarn215& dm;
            ~Held() { dm.CloseAdrs(); }
        } held{*dm_};
        if (!dm_->OpenAdrs()) return;
        total = dm_->AdrsTable->RecordCount();
        // An empty range would make the bar a busy indicator.
        pgbProgress->setRange(0, std::max(total, 1));

        TAdrsConvLibraries libraries;
        // The results are not needed here: a failed load has already shown its message, and
        // ConvertAddress goes on without that library.
        libraries.LoadHurmida(programFolder_, this);
        libraries.LoadSelvarn(programFolder_, this);
        std::unique_ptr<TPosSearch> postal;
        try {
            // The dictionary is needed for the large office test. If its constructor throws, the
            // run ends before any row has been touched.
            postal = std::make_unique<TPosSearch>(programFolder_, programFolder_ + "Dic/");
        } catch (const std::exception& e) {
            ShowMsgBoxPos(this, e.what(), "", MB_OK | MB_ICONERROR);
            return;
        }
        try {
            int done = 0;
            // The bar moves every 256 rows and at the end: with 600 rows at 256, 512 and 600. The
            // callbacks hold references to postal and done, which both outlive this call.
            changed = ConvertAdrsPosTable(
                *dm_->AdrsTable, libraries, programFolder_ + kAddConvFolder + "/",
                [&postal](const std::string& code) { return IsLargeOfficeCode(*postal, code); }, NowDateTime(),
                [this, &done] {
                    // Repainting every row would cost more than the conversion itself.
                    if (++done % 256 == 0 || done == pgbProgress->maximum()) pgbProgress->setValue(done);
                });
        } catch (const std::exception&) {
            // The message promises an unchanged book, which relies on the transaction being undone
            // when the rewrite throws.
            ShowMsgBoxPos(this, Sjis("変換できませんでした  \r\nアドレス帳は変換前のままです  "), "", MB_OK | MB_ICONERROR);
            return;
        }
    }
    ShowMsgBoxPos(this,
                  Sjis("住所・郵便番号変換が完了しました  \r\n\r\n  処理件数 = " + std::to_string(total) + " 件  \r\n" +
                       "  変換件数 = " + std::to_string(changed) + " 件  "),
                  "", MB_OK | MB_ICONINFORMATION);
    // Only a completed run closes the dialog; the early returns above leave it open for another
    // try.
    accept();
}

QWidget* MakeConvertAdrsPos(QWidget* owner) {
    // The owner becomes the Qt parent and deletes the dialog with itself; without an owner the
    // caller has to delete it.
    return new TConvertAdrsPos(DMQuvarn215, ListWindowCloser(owner), G().gExePath, owner);
}

}  // namespace qv
