// The Norikae Annai station picker (駅選択): the route program's station candidates for a text.
#pragma once

#include <memory>

#include <QDialog>

#include "outside/mapprograms/INorikaeSdk.h"
#include "maplinks/NoriStation.h"

class QLineEdit;
class QPushButton;
class QTreeView;

namespace qv {

class TNorikaeCandidateModel;

class TNorikaeSelectStation : public QDialog {
    Q_OBJECT
public:
    explicit TNorikaeSelectStation(QWidget* owner);
    ~TNorikaeSelectStation() override;

    // Makes the program's SDK object and its station-candidate object. False (its message shown)
    // when that fails: the picker is then not shown.
    bool ConnectNorikae();

    norisel::TSelectStInfo Info;  // given by the opener, returned on OK

    // What showing the dialog does (once, at the first show; tests call it directly).
    void Prepare();
    void Search();
    void NameEnter();
    void OkClick();

    int Rows() const;
    int SelectedRow() const;
    void SelectRow(int row);

    QLineEdit* edName = nullptr;
    QTreeView* lvStation = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<INorikaeSdk> sdk_;
    std::unique_ptr<INorikaeStationCandidates> candidates_;
    TNorikaeCandidateModel* model_ = nullptr;
    bool prepared_ = false;
};

}  // namespace qv
