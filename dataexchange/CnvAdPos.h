// "住所・郵便番号変換": brings the addresses of the open book up to date after the municipal mergers,
// with their address code, reading and postal code, through the two conversion libraries
// Hurmida.so (old address to today's) and Selvarn.so (address to code, reading and postal code).
#pragma once

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/table/DateTime.h"
#include "outside/Hurmida/HurmidaApi.h"
#include "dataexchange/OptDat.h"
#include "outside/Selvarn/SelvarnApi.h"

class QProgressBar;
class QPushButton;

namespace qv {

class LoadedLibrary;
class TDMQuvarn215;
class TPosSearch;

namespace table {
class Table;
}

// Results of the loads.
enum : int {
    kAdrsConvLoaded = 0,
    kAdrsConvLoadFailed = 101,
    kAdrsConvNoFunction = 102,
    kAdrsConvNotLoaded = 103,  // the code of a call through a library that is not loaded
};

// The two libraries of one run, loaded from the program folder. A load that fails shows its
// message (owner is the box's owner) and leaves every call through that library answering false.
class TAdrsConvLibraries {
public:
    TAdrsConvLibraries();
    ~TAdrsConvLibraries();
    TAdrsConvLibraries(const TAdrsConvLibraries&) = delete;
    TAdrsConvLibraries& operator=(const TAdrsConvLibraries&) = delete;

    int LoadHurmida(const std::filesystem::path& programFolder, QWidget* owner = nullptr);
    int LoadSelvarn(const std::filesystem::path& programFolder, QWidget* owner = nullptr);
    void FreeHurmida();
    void FreeSelvarn();

    // Zero-fill output and call the library; false (code 103) when it is not loaded. True means
    // the output holds a result.
    bool CallCvtAdrs(const TCvtAdrsInput& input, TCvtAdrsOutput& output, std::int32_t& code) const;
    bool CallYAdrsTo(const TYAdrsToInput& input, TYAdrsToOutput& output, std::int32_t& code) const;

private:
    std::unique_ptr<LoadedLibrary> hurmida_, selvarn_;
    CvtAdrsFn cvtAdrs_ = nullptr;
    YAdrsToFn yAdrsTo_ = nullptr;
};

// The seven items of a row that the conversion reads and may write (CP932).
struct TAdrsPosRow {
    std::string Tdfkn, Adrs1, Adrs2, Adrs3, Pos, JisCode, AdrsKana;
    bool operator==(const TAdrsPosRow&) const = default;
};

// Whether a stored postal code is an individual code of a large office, which the address cannot
// give and which is therefore kept.
using TLargeOfficeTest = std::function<bool(const std::string& code)>;
// The postal-code dictionary's answer: exactly 7 characters, found, and its first city has a
// large office with that code; any error of the dictionary answers false.
bool IsLargeOfficeCode(TPosSearch& dictionary, const std::string& code);

// Converts one row through the libraries (dataFolder: the libraries' AddConv/ folder with its
// final '/'). True when the row changed.
bool ConvertAddress(TAdrsPosRow& row, const TAdrsConvLibraries& libraries, const std::string& dataFolder,
                    const TLargeOfficeTest& isLargeOffice);

// Converts every row of the open book's table t in one transaction of its own (UpdDateTime = now
// on changed rows). A row the table's field checks refuse keeps its values and is not counted;
// any other failure rolls the table back and throws. Answers the changed rows.
int ConvertAdrsPosTable(table::Table& t, const TAdrsConvLibraries& libraries, const std::string& dataFolder,
                        const TLargeOfficeTest& isLargeOffice, TDateTime now, const std::function<void()>& step);

class TConvertAdrsPos : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 143;

    // programFolder: where the libraries, AddConv/ and Dic/ are (gExePath).
    TConvertAdrsPos(TDMQuvarn215* dm, TCloseAllForms closeAll, std::string programFolder, QWidget* parent = nullptr);
    ~TConvertAdrsPos() override;
    // "変換".
    void btnConvertClick();

    QProgressBar* pgbProgress = nullptr;
    QPushButton* btnConvert = nullptr;
    QPushButton* btnClose = nullptr;

private:
    TDMQuvarn215* dm_;
    TCloseAllForms closeAll_;
    std::string programFolder_;
};

QWidget* MakeConvertAdrsPos(QWidget* owner);

}  // namespace qv
