// The saved search conditions on a search form: the name box (the drop-down of saved names when
// there is a history, a plain edit when there is none), the Delete key in the open drop-down, the
// chosen entry highlighted again on drop-down, and an entry loaded into the form's controls.
#pragma once

#include <functional>

#include <QObject>

#include "search/conditions/SearchCond.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace qv {

class AreaChoiceModel;

// The form's condition controls; those a form lacks stay null.
struct SearchConditionControls {
    QRadioButton* matchKinds[4] = {};  // 前方一致, あいまい, 後方一致, 完全一致 (the name search)
    QCheckBox* telKinds[4] = {};       // 通常, FAX, FAX兼用, 代表
    QComboBox* corpForm = nullptr;
    QComboBox* fromYear = nullptr;  // items: "指定しない", then years (text or data = YYYY)
    QComboBox* fromMonth = nullptr; // "1月" to "12月"
    QComboBox* toYear = nullptr;    // latest year first
    QComboBox* toMonth = nullptr;
    QComboBox* pageSize = nullptr;  // "20", "50", "100", "200"
};

// Puts an entry's conditions into the controls (the name box and the area are the caller's).
void LoadEntryIntoControls(const TSearchConditionEntry& entry, const SearchConditionControls& controls);

class SearchConditionBox : public QObject {
    Q_OBJECT
public:
    // nmcbxName and nmedtName are the form's; history outlives this.
    SearchConditionBox(SearchConditionHistory& history, QComboBox* nmcbxName, QLineEdit* nmedtName, QObject* parent = nullptr);

    // The combo box with a history, the plain edit without; then the list refilled.
    void ShowByHistory(int hisCount);
    // The names of the saved entries into the drop-down; the text typed stays.
    void Refill();
    QString NameText() const;
    void SetNameText(const QString& text);
    // After a change of gHisCount: the history cut, the box switched, the list refilled.
    void ApplyHistoryLimit(int hisCount);

    // Called with the picked saved entry (already made the chosen one): the form loads it.
    std::function<void(const TSearchConditionEntry&)> onChoose;

    static constexpr int kReselectMs = 200;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SearchConditionHistory& history_;
    QComboBox* combo_;
    QLineEdit* edit_;
    // The combo box's list and its pop-up, whose events the box filters: compared by address only,
    // as the filter also sees their last events while the combo box destroys them.
    QObject* list_;
    QObject* popup_;
    bool comboShown_ = true;
    bool refilling_ = false;
};

}  // namespace qv
