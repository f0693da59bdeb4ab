// The Ekispert route-search conditions (探索条件): seven choices and the ride date, stored in the
// settings file on OK.
#pragma once

#include <array>
#include <vector>

#include <QColor>
#include <QDialog>

#include "maplinks/ExpStation.h"

class QDateEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class TExpertSearchCondition : public QDialog {
    Q_OBJECT
public:
    explicit TExpertSearchCondition(QWidget* owner);

    QColor CheckedColor;
    QColor UncheckedColor;

    void SetConditions(const TExpertConditions& c) { conditions_ = c; }
    const TExpertConditions& Conditions() const { return conditions_; }

    // What showing the dialog does (tests call it directly).
    void Prepare();
    // Takes the choices, writes the settings and closes with OK.
    void OkClick();

    // The buttons of each group, in the order of the conditions.
    std::array<std::vector<QRadioButton*>, 7> Groups;
    QDateEdit* dtpRideDate = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Paint(int group);
    void EnterOn(int group);

    TExpertConditions conditions_;
    bool prepared_ = false;
};

}  // namespace qv
