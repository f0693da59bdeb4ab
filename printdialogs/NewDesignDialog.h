// The design editor's paper, "用紙の設定" (or "用紙の変更"): a paper of Dsn.fmt by kind and name,
// portrait or landscape, with the paper drawn to scale beside it. The chosen paper is a record
// index of Dsn.fmt: a name's portrait record, or the landscape record right after it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <QDialog>
#include <QRect>

#include "printdialogs/core/EditorContracts.h"
#include "printdialogs/paper/PaperLists.h"

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qv {

// The names of kind's papers in file order, each once per run of equal names, valued by the
// record index of its first (portrait) record.
std::vector<ListEntry> DesignPaperEntries(const std::vector<TDesignPaper>& papers, std::uint8_t kind);
// The paper drawn in a panel: scaled to 80 % of it and centred one pixel above the middle.
QRect DesignPaperCard(const TDesignPaper& paper, QSize panel);

class TNewDesignDialog : public QDialog, public INewDesignDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 105;

    // Reads the papers of file (Common/Dsn.fmt when empty); a missing or foreign file leaves the
    // list empty and OK disabled.
    explicit TNewDesignDialog(QWidget* owner, std::filesystem::path file = {});

    int Execute() override { return exec(); }
    void SetChangeMode(bool change) override;
    void SetPaperIndex(std::int32_t index) override;
    std::int32_t PaperIndex() const override { return paperIndex_; }
    void GetPaper(TDesignPaper& paper) const override;

    int PaperCount() const { return int(papers_.size()); }
    QRect CardRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillList();
    void KindChanged();
    void SelectFormat();
    void ShowPreview();

    std::vector<TDesignPaper> papers_;
    std::int32_t paperIndex_ = 0;
    bool busy_ = false;

    QComboBox* cbxKind = nullptr;
    QListWidget* lbFormat = nullptr;
    QRadioButton* rbVert = nullptr;
    QRadioButton* rbHorz = nullptr;
    QLabel* lblSize = nullptr;
    QWidget* pnlImage = nullptr;
    QFrame* pnlCard = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace qv
