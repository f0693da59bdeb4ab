// The open dialog of the print editors: the saved files of one kind with their dates and the
// thumbnail stored in the chosen one.
#pragma once

#include <QImage>

#include "printdialogs/PrtFileDlg.h"

class QFrame;

namespace qv {

class TPrintDataOpenDialog : public TPrintDataFileDialog {
    Q_OBJECT
public:
    explicit TPrintDataOpenDialog(QWidget* owner = nullptr);

    // The selected entry's title, empty when the list is empty.
    std::string GetTitle() const override;
    const QImage& PreviewImage() const { return preview_; }
    // The thumbnail's box as fitted into the panel.
    QRect PreviewBox() const;
    void accept() override;

protected:
    void SelectionChanged() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitPreview();

    QImage preview_;
    QFrame* pnlPreview_ = nullptr;
    QWidget* pbxPreview_ = nullptr;
    QPushButton* btnOK_ = nullptr;
};

}  // namespace qv
