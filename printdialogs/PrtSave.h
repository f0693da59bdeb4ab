// The save-as dialog of the print editors: the saved files of one kind and the title to save under.
#pragma once

#include "printdialogs/PrtFileDlg.h"

class QLineEdit;

namespace qv {

class TPrintDataSaveDialog : public TPrintDataFileDialog {
    Q_OBJECT
public:
    explicit TPrintDataSaveDialog(QWidget* owner = nullptr);

    void SetCurrentTitle(const std::string& title) override;
    // The trimmed title (CP932).
    std::string GetTitle() const override;
    QLineEdit* TitleEdit() const { return edTitle_; }
    // Closes only with a title that is not empty, has no forbidden character and names no listed
    // file, or one the user agrees to overwrite.
    void accept() override;

protected:
    void SelectionChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edTitle_ = nullptr;
    QPushButton* btnOK_ = nullptr;
};

}  // namespace qv
