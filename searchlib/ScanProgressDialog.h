// The progress window of a corp5 whole-country scan: the matches so far, the prefecture being
// scanned and a button that stops the scan (Qt Widgets; built only where Qt is, see CMakeLists.txt).
//
// The window belongs to the thread that called the export, which must be the GUI thread of the
// host's QApplication: MakeScanProgressDialog gives no observer otherwise (no QApplication, or a
// worker thread), and the scan then runs without a window. The scan reports every record; the
// observer lets the host's events through after the first record and then at most every 50 ms, so
// the calling program stays responsive without paying for an event round per record.
#pragma once

#include "searchlib/AreaScanObserver.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace zelmot {

// The window. Its widgets carry their names (CTypeMsgDialog, btnStop, lblCount, lblPrefecture).
// Cancelling it (the stop button, Escape, the close box) only sets StopRequested: the window stays
// until the scan ends.
class CTypeMsgDialog : public QDialog {
public:
    CTypeMsgDialog();
    ~CTypeMsgDialog() override;

    // Clears StopRequested, centres the window on the screen with a count of 0 and no prefecture,
    // shows it and gives the prefecture text the focus.
    void Start();
    bool StopRequested() const { return stopRequested_; }
    void SetCount(std::int32_t count);
    void SetPrefecture(int number);  // 1-47; any other number shows no name

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* count_;
    QLabel* prefecture_;
    QPushButton* stop_;
    bool stopRequested_ = false;
};

}  // namespace zelmot
