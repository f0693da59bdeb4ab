// "テキストファイルの出力": entries of the open address book written to a comma-separated text file,
// with the items and their order chosen by the user. One modeless instance, made by the list
// window, which keeps it told of its rows, its selection and the item names. The rules are
// FExportModel.h; the record choice and the destination are shared with the other exports.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "entry/DestFile.h"
#include "dataexchange/ExportFrame.h"
#include "dataexchange/textmodel/FExportModel.h"
#include "app/listwindow/ListWindowForms.h"

class QCheckBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace qv {

class TDMQuvarn215;

class TFileExport : public QWidget, public IFileExport {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 70;

    // rows: the list window's rows; dm: the open book (its AdrsTable); list: the list window for the
    // sender titles (may be null in tests).
    TFileExport(std::unique_ptr<IAdrsCopyRows> rows, TDMQuvarn215& dm, TAddressList* list, QWidget* parent = nullptr);
    ~TFileExport() override;

    // ---- IFileExport ----
    void UpdateDataRange() override { panel->UpdateDataRange(); }
    void UpdateKeywordNames() override { RefreshCaptions(); }
    void UpdateProtectMemoNames() override { RefreshCaptions(); }

    // ---- the commands ----
    void SetClick();
    void AddClick();
    void AllSetClick();
    void DeleteClick();
    void AllDeleteClick();
    void UpClick();
    void DownClick();
    void SaveClick();
    void ExportClick();
    // The destination of the normal type: 0 new or overwrite, 1 append, 9 cancelled.
    int ChooseNormalFile();

    const TExportItemRows& ItemRows() const { return rows_; }
    TExportOptions Options() const;
    const std::filesystem::path& NormalFile() const { return normalFile_; }

    TDataSelectPanel* panel = nullptr;
    QTableWidget *sgDest = nullptr, *sgSrc = nullptr;
    QToolButton *bbtnSet = nullptr, *bbtnAdd = nullptr, *bbtnAllSet = nullptr, *bbtnDelete = nullptr,
                *bbtnAllDelete = nullptr, *bbtnUp = nullptr, *bbtnDown = nullptr;
    QCheckBox *chkOutHeader = nullptr, *chkBindDblQuote = nullptr, *chkEditHyphen = nullptr, *chkEditTel = nullptr,
              *chkEditPortable1 = nullptr, *chkEditFax = nullptr, *chkEditPortable2 = nullptr, *chkEditPos = nullptr;
    QRadioButton *rbEncrypt = nullptr, *rbNormal = nullptr;
    QPushButton *btnExport = nullptr, *btnClose = nullptr, *btnSave = nullptr;
    QProgressBar* pgbarExport = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void LoadSettings();
    TFileExportSettings CurrentSettings() const;
    void FillDestGrid(int cursorRow);
    void RefreshCaptions();
    void UpdateButtons();
    void UpdateMoveButtons(int row);
    int DestRow() const;
    int SrcRow() const;
    bool RefuseWhenFull();
    void ShowOptionColours();
    TExportContext Context() const;

    std::unique_ptr<IAdrsCopyRows> listRows_;
    TDMQuvarn215& dm_;
    TAddressList* list_;
    TExportItemRows rows_;
    std::vector<std::string> captions_;
    int outputType_ = 1;
    std::string encryptFile_;  // kept for the enciphered output as it was stored
    std::filesystem::path normalFile_;
};

QWidget* MakeFileExport(QWidget* listWindow);

}  // namespace qv
