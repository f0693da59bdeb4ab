/*
 * Puts a stored search entry back into the form's controls and runs the name box, which is a combo
 * box with the history or a plain edit field when no history is kept. Both name controls receive
 * the same text, so switching between them loses nothing. The combo box's rows follow the order of
 * the history's names, and picking or deleting an entry relies on that match. The refilling_ flag
 * marks changes made by the code itself, so they are not taken for a user's pick.
 */
#include "search/SearchCondBox.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "platform/QtText.h"

namespace qv {
namespace {

// An item matches by its shown text or by its data, so callers can pass either; the first match
// wins and -1 means none.
int FindValue(const QComboBox* box, const QString& value) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == value || box->itemData(i).toString() == value) return i;
    return -1;
}

void SelectValue(QComboBox* box, const QString& value) {
    if (!box) return;
    const int i = FindValue(box, value);
    // A value missing from the list leaves the current selection as it was.
    if (i >= 0) box->setCurrentIndex(i);
}

QString MonthText(int month) { return QString::number(month) + QString::fromUtf8("月"); }

}  // namespace

void LoadEntryIntoControls(const TSearchConditionEntry& e, const SearchConditionControls& c) {
    if (e.MatchKind >= 0 && e.MatchKind < 4 && c.matchKinds[e.MatchKind]) c.matchKinds[e.MatchKind]->setChecked(true);
    // Mask 0 checks all four boxes; otherwise bit i stands for box i, so mask 5 checks boxes 0 and
    // 2.
    for (int i = 0; i < 4; ++i)
        if (c.telKinds[i]) c.telKinds[i]->setChecked(e.TelKindMask == 0 || (e.TelKindMask & (1 << i)) != 0);
    if (c.corpForm && e.CorpForm >= 0 && e.CorpForm < c.corpForm->count()) c.corpForm->setCurrentIndex(e.CorpForm);
    auto period = [](const std::string& ym, QComboBox* year, QComboBox* month) {
        SelectValue(year, QString::fromStdString(ym.substr(0, 4)));
        // Going through a number drops the leading zero: "202403" selects 2024 and then "3月", the
        // form MonthText gives.
        if (ym.size() >= 6) SelectValue(month, MonthText(QString::fromStdString(ym.substr(4, 2)).toInt()));
    };
    if (!e.PubFrom.empty()) {
        period(e.PubFrom, c.fromYear, c.fromMonth);
        period(e.PubTo, c.toYear, c.toMonth);
    } else {
        // An entry without a start month resets the whole period, so nothing of the earlier
        // selection remains.
        SelectValue(c.fromYear, QString::fromUtf8("指定しない"));
        SelectValue(c.fromMonth, MonthText(1));
        if (c.toYear && c.toYear->count() > 0) c.toYear->setCurrentIndex(0);
        SelectValue(c.toMonth, MonthText(12));
    }
    if (c.pageSize) {
        // A page size the list does not offer falls back to 20.
        const int i = FindValue(c.pageSize, QString::number(e.PageSize));
        SelectValue(c.pageSize, QString::number(i >= 0 ? e.PageSize : 20));
    }
}

SearchConditionBox::SearchConditionBox(SearchConditionHistory& history, QComboBox* nmcbxName, QLineEdit* nmedtName, QObject* parent)
    : QObject(parent),
      history_(history),
      combo_(nmcbxName),
      edit_(nmedtName),
      list_(nmcbxName->view()),
      popup_(nmcbxName->view()->window()) {
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    list_->installEventFilter(this);
    popup_->installEventFilter(this);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (refilling_) return;
        const TSearchConditionEntry* e = history_.Choose(index);
        if (e && onChoose) onChoose(*e);
    });
}

QString SearchConditionBox::NameText() const { return comboShown_ ? combo_->currentText() : edit_->text(); }

void SearchConditionBox::SetNameText(const QString& text) {
    combo_->setEditText(text);
    edit_->setText(text);
}

void SearchConditionBox::ShowByHistory(int hisCount) {
    // The text must be read before comboShown_ changes, because NameText asks whichever control is
    // currently shown.
    const QString text = NameText();
    comboShown_ = hisCount > 0;
    combo_->setVisible(comboShown_);
    edit_->setVisible(!comboShown_);
    SetNameText(text);
    Refill();
}

void SearchConditionBox::Refill() {
    refilling_ = true;
    // Clearing and refilling the items also changes the edit text, so the typed text is saved
    // first and put back afterwards.
    const QString text = NameText();
    combo_->clear();
    for (const std::string& name : history_.Names()) combo_->addItem(FromCp932(name));
    combo_->setEditText(text);
    refilling_ = false;
}

void SearchConditionBox::ApplyHistoryLimit(int hisCount) {
    history_.ApplyHistoryLimit(hisCount, combo_->window());
    ShowByHistory(hisCount);
}

bool SearchConditionBox::eventFilter(QObject* watched, QEvent* event) {
    // The event's type and target first: while the combo box destroys its pop-up and list, the
    // filter sees their last events, and the combo box must not be asked anything then.
    if (event->type() == QEvent::KeyPress && watched == list_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const QModelIndex highlighted = combo_->view()->currentIndex();
        // The row number is also the history index, so the entry is deleted there first and the
        // row is removed only if that succeeded.
        if (highlighted.isValid() && history_.Delete(highlighted.row(), combo_->window())) {
            // The list stays open without the entry.
            refilling_ = true;
            const QString text = NameText();
            combo_->removeItem(highlighted.row());
            combo_->setEditText(text);
            refilling_ = false;
        }
        // The key is consumed even when nothing was deleted, so the list does not handle it as
        // well.
        return true;
    }
    if (event->type() == QEvent::Show && watched == popup_ && history_.Chosen() >= 0) {
        // The list opens on the typed text; the entry last picked is highlighted once it is shown.
        QTimer::singleShot(kReselectMs, this, [this] {
            // The choice is read again because the timer fires later, when the history or the list
            // may have become shorter.
            const int chosen = history_.Chosen();
            if (chosen >= 0 && chosen < combo_->count()) combo_->view()->setCurrentIndex(combo_->model()->index(chosen, 0));
        });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qv
