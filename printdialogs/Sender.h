// 差出人の編集: the senders of Sender.DB, one at a time, for the print editors. The opener opens
// the sender table, sets SenderRecNo, shows the form modally and after 選択 takes SenderRecNo as
// its sender; after any close it has the list window reload its sender list. RunSenderForm does
// all of that for an opener.
//
// The rules live in SenderData.h; the form moves through the table, saves the shown sender before
// it leaves it, and keeps Sender.ini and gDefaultSender.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "entry/EntryFills.h"
#include "printdialogs/SenderData.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace qv {

class TDMQuvarn215;

class TSenderForm : public QDialog, public ISenderForm {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    void SetSenderRecNo(std::int32_t recNo) override { SenderRecNo = recNo; }
    std::int32_t GetSenderRecNo() const override { return SenderRecNo; }
    static constexpr int kHelpContext = 117;
    enum : int { kPageJoint = 0, kPageCorp = 1, kPageContact = 2 };

    // dm: the data module whose sender table the opener has opened.
    explicit TSenderForm(QWidget* owner, TDMQuvarn215* dm);
    ~TSenderForm() override;

    // The sender shown first (set before showing) and the one settled on (read after 選択).
    int SenderRecNo = 0;

    // Finds the sender to show and shows it (done when the form is first shown).
    void StartShow();

    // The buttons, callable without a screen.
    void FirstClick();
    void PriorClick();
    void NextClick();
    void LastClick();
    void NewClick();
    void DeleteClick();
    void SelectClick();
    void LookupClick(int tag);  // 0 telephone, 1 postal code, 2 address
    void EditListClick(int kind);  // 0 departments, 1 posts
    void ContactPrintClick(int index, bool down);
    void DefaultClicked(bool checked);

    // The controls' values.
    TSenderControls Controls() const;
    bool Changed() const { return changed_; }
    int LastNo() const { return lastNo_; }
    int ContactsPrinted() const;

    void SetDicSearchMaker(TDicSearchMaker maker) { dicSearchMaker_ = std::move(maker); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void ShowControls(const TSenderControls& c);
    void FillFromRow();
    void ShowCount();
    void UpdatePrintChecks();
    void UpdateToggleGlyphs();
    void MarkChanged();
    // False (said, the field shown and focused) when a stored text holds a character CP932 lacks.
    bool TextsStorable();
    bool SaveSender();
    // The duplicate-title check when the title changed; false (title selected) on a duplicate.
    bool TitleOk(bool focusTitle);
    // Saves a changed sender (after the title check); false keeps the user where they are.
    bool LeaveSender();
    void Move(int how);
    void RefillCombo(QComboBox* combo, bool posts);
    void Tell(const char* utf8, unsigned icon);
    std::filesystem::path SenderIniPath() const;
    void ReadPosition();
    void WritePosition();

    TDMQuvarn215* dm_;
    table::Table* t_ = nullptr;
    TDicSearchMaker dicSearchMaker_;
    int lastNo_ = 0;
    bool changed_ = false;
    bool titleChanged_ = false;
    bool loading_ = false;
    bool started_ = false;
    bool checkingTitle_ = false;
    bool hasSender_ = false;

    QLineEdit* edtTitle = nullptr;
    QCheckBox* ckbDefault = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr;
    QPushButton *btnNew = nullptr, *btnDelete = nullptr, *btnSelect = nullptr, *btnClose = nullptr;
    QLineEdit *nmedtName = nullptr, *edtTel = nullptr, *edtFax = nullptr, *edtPos = nullptr;
    QLineEdit *edtTdfkn = nullptr, *edtAdrs1 = nullptr, *edtAdrs2 = nullptr, *edtAdrs3 = nullptr;
    std::array<QPushButton*, 3> bbtnLookup{};
    QCheckBox *ckbJoint = nullptr, *ckbCorp = nullptr;
    QTabWidget* pgcInfo = nullptr;
    std::array<QLineEdit*, kSenderJoints> nmedtJoint{}, edtNote{};
    QToolButton* sbtnNamePrint = nullptr;
    std::array<QToolButton*, kSenderJoints> sbtnJointPrint{};
    QLineEdit* edtCorp = nullptr;
    QComboBox *cbxDptmnt = nullptr, *cbxPost = nullptr;
    std::array<QComboBox*, kSenderContacts> cbxHead{};
    std::array<QLineEdit*, kSenderContacts> edtAddition{};
    std::array<QToolButton*, kSenderContacts> sbtnAdditionPrint{};
};

// Opens the sender table of dm, shows the sender editor over owner on senderRecNo and closes the
// table again; reloadSenders runs after any close. gDefaultSender, when not known yet, is taken
// from Sender.ini first. The chosen sender after 選択, else nullopt.
std::optional<int> RunSenderForm(QWidget* owner, TDMQuvarn215& dm, int senderRecNo,
                                 const std::function<void()>& reloadSenders);

}  // namespace qv
