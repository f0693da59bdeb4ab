// The Ekispert station picker (駅選択): finds stations of the station library by name or by the
// first kana of their reading and gives one back with the picker's state.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <QColor>
#include <QDialog>

#include "maplinks/ExpStation.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace qv {

// The rows of cbxKana: the caption and the half-width katakana codes (CP932) searched for it.
struct TKanaRow {
    const char* caption;
    unsigned char first;
    unsigned char last;
};
const std::vector<TKanaRow>& ExpertKanaRows();

class TStationListModel;

class TExpertSelectStation : public QDialog {
    Q_OBJECT
public:
    explicit TExpertSelectStation(QWidget* owner);
    ~TExpertSelectStation() override;

    void SetPaths(const std::filesystem::path& programFolder, const std::filesystem::path& dicFolder);

    expmain::TSelectStInfo Info;  // given by the opener, returned on OK
    QColor CheckedColor;
    QColor UncheckedColor;

    // What showing the dialog does (once, at the first show; tests call it directly).
    void Prepare();
    void SearchByName();
    void SearchByKana();
    void KanaChosen(int index);
    void NameEnter();
    void OkClick();

    const std::vector<TStationRecord>& Stations() const { return stations_; }
    int SelectedRow() const;
    int CurrentKana() const { return kanaIndex_; }

    QLineEdit* edName = nullptr;
    QComboBox* cbxKana = nullptr;
    QRadioButton *rbName = nullptr, *rbKana = nullptr;
    QTreeView* lvStation = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RadioClicked(int tag);
    void PaintRadios();
    void ShowStations(std::vector<TStationRecord> stations);
    // One counted call of StationListEx for key, appending what it finds; its result.
    int ListStations(const std::string& key, std::vector<TStationRecord>& into);

    std::filesystem::path programFolder_;
    std::filesystem::path dicFolder_;
    std::unique_ptr<MorvaskBinding> library_;
    std::vector<TStationRecord> stations_;
    TStationListModel* model_ = nullptr;
    int kanaIndex_ = 0;
    bool loading_ = false;
    bool prepared_ = false;
};

}  // namespace qv
