// "マークファイルの出力": the entries of the open address book that have a map position, written as
// marks into an AtlasMate mark file (".mri") through the AtlasMate link. One modeless instance,
// made by the list window, which keeps it told of its rows and selection; the record choice and
// the destination are shared with the text export. The window closes itself after an output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "dataexchange/ExportFrame.h"
#include "app/listwindow/ListWindowForms.h"

class QProgressBar;
class QPushButton;

namespace table {
class Table;
}

namespace qv {

class TDMQuvarn215;

inline constexpr const char* kMarkExportSection = "MARK EXPORT";

// One mark: its title (CP932, as stored, not trimmed) and the entry's position in milliseconds of arc.
struct TMark {
    std::string title;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
};

// The marks of the entries recNos, in that order: an entry no longer in the table is skipped, and
// only entries whose latitude and longitude are both above 0 give a mark. A private person's title
// is the decoded name, a company's its company name.
std::vector<TMark> CollectMarks(table::Table& adrs, const std::vector<std::int32_t>& recNos);

// The messages of an output (CP932): no mark among the rows of record choice 0, 1 or 2, and the
// question before the file is chosen.
std::string NoMarkMessage(int choice);
std::string MarkExportQuestion(std::size_t marks);
std::string MarkExportDoneMessage(int records, int written);

// Writes one mark into the named file (adding it, creating the file when missing); false when it
// was not written.
using MarkSaver = std::function<bool(const std::filesystem::path& file, const TMark& mark)>;

// Writes the marks one by one through save; step runs after each, written or not. Appending adds
// to file. Overwriting writes into a new file in a private folder beside file that replaces file
// at the end, so that a run in which no mark is written (or the replacing fails) leaves the old
// file as it was. The number of marks written into file.
int WriteMarks(const std::filesystem::path& file, bool overwrite, const std::vector<TMark>& marks,
               const MarkSaver& save, const std::function<void()>& step = {});

struct TMarkExportSettings {
    int dataSelect = 0;
    int beginPos = 0, endPos = 0;
    std::string file;  // CP932 as stored
};
class IniFile;
TMarkExportSettings ReadMarkExportSettings(const IniFile& ini);
void WriteMarkExportSettings(IniFile& ini, const TMarkExportSettings& s);

class TMarkExport : public QWidget, public IDataRangeWindow {
    Q_OBJECT
public:
    // rows: the list window's rows; dm: the open book (its AdrsTable).
    TMarkExport(std::unique_ptr<IAdrsCopyRows> rows, TDMQuvarn215& dm, QWidget* parent = nullptr);
    ~TMarkExport() override;

    void UpdateDataRange() override { panel->UpdateDataRange(); }

    void ExportClick();
    // The destination: 0 new or overwrite, 1 append, 9 cancelled.
    int ChooseMarkFile();
    const std::filesystem::path& MarkFile() const { return markFile_; }

    // Replaces the AtlasMate link for the marks (tests); an empty one restores it.
    void SetMarkSaver(MarkSaver saver) { saver_ = std::move(saver); }

    TDataSelectPanel* panel = nullptr;
    QPushButton *btnExport = nullptr, *btnClose = nullptr;
    QProgressBar* pgbarExport = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void LoadSettings();
    void SaveSettings();

    std::unique_ptr<IAdrsCopyRows> listRows_;
    TDMQuvarn215& dm_;
    std::filesystem::path markFile_;
    MarkSaver saver_;
};

QWidget* MakeMarkExport(QWidget* listWindow);

}  // namespace qv
