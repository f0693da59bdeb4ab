// The start menu a print editor shows when it opens: a new layout, an existing file or the file
// edited last, and whether the menu shows again next time.
#pragma once

#include <cstdint>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"

class QCheckBox;
class QRadioButton;

namespace qv {

class TPrintMenuDialog : public QDialog, public IPrintMenuDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    static constexpr int kHelpContext = 75;
    explicit TPrintMenuDialog(QWidget* owner = nullptr);

    // 0 address side, 1 label, 2 business card, 3 design: the caption and the new-file choice.
    void SetKind(std::uint8_t kind);
    // 0 new, 1 open, 2 the last file (passed only when it exists).
    void SetChoice(std::uint8_t choice);
    std::uint8_t GetChoice() const;
    bool GetShowMenu() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRadioButton* rbNew_ = nullptr;
    QRadioButton* rbOpen_ = nullptr;
    QRadioButton* rbContinue_ = nullptr;
    QCheckBox* ckbShowMenu_ = nullptr;
};

}  // namespace qv
