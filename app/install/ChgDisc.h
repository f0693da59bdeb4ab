// The dialog in which the user points to the disc that holds the product's directory data, for the
// hard-disk install: a list of the discs with their labels (and the administrator's folder that
// stands for the disc), a refresh button, and a blinking disc picture.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "app/install/DirData.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace qv {

class TChangeDisc : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 3;

    // drives: the disc table the list is filled from (refilled at each refresh).
    explicit TChangeDisc(IDriveTable& drives, QWidget* parent = nullptr);

    // The disc the opener proposes (an entry's id); preselected at the next refresh.
    void SetDrive(const std::string& drive) { drive_ = drive; }
    // After OK: the chosen entry's id, empty when the list held none.
    const std::string& Drive() const { return drive_; }
    // The entries the list shows, in order.
    const std::vector<TDriveEntry>& Entries() const { return entries_; }

    // "更新": scans again and preselects the proposed disc, or the first one.
    void Refresh();
    // "OK".
    void btnOKClick();

    QLabel* lblMsg = nullptr;
    QComboBox* cbxCD = nullptr;
    QPushButton* btnRefresh = nullptr;
    QLabel* imgCD = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Blink();

    IDriveTable& table_;
    std::string drive_;
    std::vector<TDriveEntry> entries_;
    QTimer* timer_ = nullptr;
    bool phase_ = true;
};

// The disc picture, lit or not (the two frames of the blink).
QPixmap DiscPicture(bool lit, int size = 48);

}  // namespace qv
