// "入力リストの編集": the six input histories behind the drop-down lists of the entry editor and
// the sender editor (departments, posts, honorifics, keyword fields 6-8), one tab each. Every edit
// works on a copy; OK rewrites only the histories that changed, giving row i of n rows the stamp
// n - i so that the history's newest entry is the first row.
//
// TInputListModel holds the rules and is what the tests drive; TInputList puts it on a screen.
#pragma once

#include <QDialog>

#include <array>
#include <set>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;

namespace qv {

class THistoryData;

inline constexpr int kInputListKinds = 6;
// The most bytes a name of each list keeps (Shift-JIS: a full-width character takes two).
inline constexpr std::array<int, kInputListKinds> kInputListNameBytes = {100, 50, 10, 100, 100, 100};

// Why an operation was refused (None: it was done).
enum class InputListRefusal { None, EmptyName, Duplicate, NoneSelected, SeveralSelected };

class TInputListModel {
public:
    // lists: the histories' texts per kind (CP932, in history order); captions: the tab captions.
    TInputListModel(std::array<std::vector<std::string>, kInputListKinds> lists,
                    std::array<std::string, kInputListKinds> captions);

    // The name limit in bytes of kind (departments 100, posts 50, honorifics 10, keywords 100).
    static int NameLimit(int kind);

    int Kind() const { return kind_; }
    // Another kind's tab; values outside 0-5 are ignored. The name text and the selection of each
    // tab are kept while the dialog is open.
    void SetKind(int kind);

    const std::vector<std::string>& Rows() const { return tabs_[std::size_t(kind_)].Rows; }
    const std::vector<std::string>& Rows(int kind) const { return tabs_[std::size_t(kind)].Rows; }
    // Selected row indexes, ascending.
    const std::vector<int>& Selection() const { return tabs_[std::size_t(kind_)].Selection; }
    void SetSelection(std::vector<int> rows);
    std::string& NameText() { return tabs_[std::size_t(kind_)].Name; }

    // name is trimmed first. Add inserts at the top, the new row the only one selected; Change gives
    // the one selected row the name.
    InputListRefusal Add(std::string_view name);
    InputListRefusal Change(std::string_view name);
    // False without a selection.
    bool Delete();
    // Each selected row swaps with its neighbour; nothing when the first (last) row is selected.
    bool Up();
    bool Down();
    bool CanUp() const;
    bool CanDown() const;

    bool Changed(int kind) const { return tabs_[std::size_t(kind)].Changed; }
    bool AnyChanged() const;
    std::set<int> ChangedKinds() const;
    const std::string& Caption(int kind) const { return captions_[std::size_t(kind)]; }
    // The question of キャンセル with changes (CP932).
    std::string CancelQuestion() const;

private:
    struct Tab {
        std::vector<std::string> Rows;
        std::vector<int> Selection;
        std::string Name;
        bool Changed = false;
    };
    bool Move(int step);

    std::array<Tab, kInputListKinds> tabs_;
    std::array<std::string, kInputListKinds> captions_;
    int kind_ = 0;
};

// The tab captions: the fixed three and the user's keyword names 6-8, each with a blank either side.
std::array<std::string, kInputListKinds> InputListCaptions();

// Writes kind's rows into history: emptied, then row i of n added with the stamp n - i, and saved.
// False when the file could not be written (the history keeps the new rows in memory).
bool WriteInputList(THistoryData& history, const std::vector<std::string>& rows);

class TInputList : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 58;

    // histories: the six lists by kind; by default the program's (TDMQuvarn215).
    explicit TInputList(QWidget* owner, std::array<THistoryData*, kInputListKinds> histories = {});

    void SetListKind(int kind);
    // The lists written: after OK every changed list; after a failed write and キャンセル the ones
    // already written, which the opener reloads all the same.
    std::set<int> GetChangedKinds() const { return written_; }

    TInputListModel& Model() { return model_; }

    // The buttons, callable without a screen.
    void AddClick();
    void UpdateClick();
    void DeleteClick();
    void UpClick();
    void DownClick();
    void OkClick();
    void CancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override { CancelClick(); }

private:
    void StoreTab();
    void LoadTab();
    void ShowRows();
    void UpdateButtons();
    void SelectionFromList();
    void Tell(const char* utf8);
    void FocusName();
    // False (said, focus on the name) when the name holds a character the lists' CP932 lacks.
    bool NameStorable();

    std::array<THistoryData*, kInputListKinds> histories_;
    TInputListModel model_;
    std::set<int> written_;
    bool filling_ = false;

    QTabBar* tabList = nullptr;
    QLineEdit* edtName = nullptr;
    QListWidget* lbxList = nullptr;
    QPushButton *btnAdd = nullptr, *btnUpdate = nullptr, *btnDelete = nullptr, *btnUp = nullptr, *btnDown = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;
};

}  // namespace qv
