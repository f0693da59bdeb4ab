/*
 * Builds a dialog of radio groups and a date field, and moves their state to and from a
 * TExpertConditions. The opener hands values in with SetConditions; the first show runs Prepare,
 * which checks the matching buttons, and OkClick reads them back, saves them to the settings file
 * and accepts. Group g, entry g of ExpertConditionKeys() and entry g of the caption table describe
 * the same condition, so the three must stay in one order. Cancel rejects without touching the
 * stored conditions.
 */
#include "maplinks/ExpSch.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "platform/IniFile.h"
#include "maplinks/RouteWidgets.h"
#include "app/settings/Settings.h"

namespace qv {
namespace {

struct GroupText {
    const char* caption;
    // A button's position here is the value stored for the condition, so the third button means 2.
    // Reordering the texts would change the meaning of settings already saved.
    std::vector<const char*> buttons;
};

// In the order of ExpertConditionKeys().
const std::array<GroupText, 7> kGroups = {{
    {" 特急始発駅： ", {"なるべく利用", "普通に利用"}},
    {" 出発駅乗車： ", {"待ち時間なし", "平均待ち時間"}},
    {" 乗り換え： ", {"気にならない", "少し気になる", "大いに気になる"}},
    {" 駅間徒歩： ", {"気にならない", "少し気になる", "利用しない"}},
    {" ＪＲ路線： ", {"やや優先する", "普通に利用", "極力利用しない"}},
    {" 特急列車： ", {"気軽に利用", "普通に利用", "極力利用しない"}},
    {" 空路： ", {"気軽に利用", "普通に利用", "極力利用しない"}},
}};

}  // namespace

TExpertSearchCondition::TExpertSearchCondition(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ExpertSearchCondition"));
    setWindowTitle(QString::fromUtf8("探索条件"));
    CheckedColor = UncheckedColor = palette().color(QPalette::WindowText);

    auto* grid = new QGridLayout;
    for (int g = 0; g < 7; ++g) {
        auto* box = new QGroupBox(QString::fromUtf8(kGroups[static_cast<std::size_t>(g)].caption), this);
        box->setObjectName(QStringLiteral("gbCondition%1").arg(g));
        auto* row = new QHBoxLayout(box);
        int value = 0;
        for (const char* text : kGroups[static_cast<std::size_t>(g)].buttons) {
            auto* b = new QRadioButton(QString::fromUtf8(text), box);
            b->setObjectName(QStringLiteral("rbCondition%1_%2").arg(g).arg(value++));
            row->addWidget(b);
            Groups[static_cast<std::size_t>(g)].push_back(b);
            // A change of choice toggles two buttons, the old one off and the new one on, so the
            // whole group is repainted rather than one button.
            connect(b, &QRadioButton::toggled, this, [this, g] { Paint(g); });
            OnEnterKey(b, [this, g] { EnterOn(g); });
        }
        row->addStretch();
        // Two groups to a row: group 5 lands in row 2, column 1, and group 6 in row 3, column 0,
        // which leaves row 3, column 1 for the date box.
        grid->addWidget(box, g / 2, g % 2);
    }
    auto* dateBox = new QGroupBox(QString::fromUtf8(" 乗車日付： "), this);
    dtpRideDate = new QDateEdit(dateBox);
    dtpRideDate->setObjectName(QStringLiteral("dtpRideDate"));
    dtpRideDate->setCalendarPopup(true);
    dtpRideDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    (new QHBoxLayout(dateBox))->addWidget(dtpRideDate);
    grid->addWidget(dateBox, 3, 1);
    // btnOK is created only below; the lambda reads the member when Enter is pressed, by which
    // time it is set.
    OnEnterKey(dtpRideDate, [this] { btnOK->setFocus(); });

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TExpertSearchCondition::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TExpertSearchCondition::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show of the same dialog must not overwrite what the user has chosen since.
    if (!prepared_) Prepare();
}

void TExpertSearchCondition::Prepare() {
    prepared_ = true;
    const auto& keys = ExpertConditionKeys();
    for (std::size_t g = 0; g < keys.size(); ++g) {
        const int value = conditions_.*keys[g].field;
        // A value without a button falls back to the first one, so a 2 in a group of two buttons
        // checks button 0 instead of indexing past the end.
        const int button = value >= 0 && value < static_cast<int>(Groups[g].size()) ? value : 0;
        Groups[g][static_cast<std::size_t>(button)]->setChecked(true);
        Paint(static_cast<int>(g));
    }
    const std::string& d = conditions_.RideDate;
    QDate date;
    // An empty, malformed or impossible date leaves date invalid, and the field then shows today.
    if (d.size() == 8) date = QDate::fromString(QString::fromLatin1(d.c_str()), QStringLiteral("yyyyMMdd"));
    dtpRideDate->setDate(date.isValid() ? date : QDate::currentDate());
}

void TExpertSearchCondition::Paint(int group) {
    const auto& buttons = Groups[static_cast<std::size_t>(group)];
    PaintRadioCaptions(QList<QRadioButton*>(buttons.begin(), buttons.end()), CheckedColor, UncheckedColor);
}

void TExpertSearchCondition::EnterOn(int group) {
    // After the last group, Enter goes on to the date field, and from there to OK.
    if (group + 1 >= static_cast<int>(Groups.size())) {
        dtpRideDate->setFocus();
        return;
    }
    for (QRadioButton* b : Groups[static_cast<std::size_t>(group + 1)])
        if (b->isChecked()) {
            b->setFocus();
            return;
        }
    Groups[static_cast<std::size_t>(group + 1)].front()->setFocus();
}

void TExpertSearchCondition::OkClick() {
    const auto& keys = ExpertConditionKeys();
    for (std::size_t g = 0; g < keys.size(); ++g) {
        // Stays 0 if no button of the group is checked.
        int value = 0;
        for (std::size_t b = 0; b < Groups[g].size(); ++b)
            if (Groups[g][b]->isChecked()) value = static_cast<int>(b);
        conditions_.*keys[g].field = value;
    }
    conditions_.RideDate = dtpRideDate->date().toString(QStringLiteral("yyyyMMdd")).toStdString();
    IniFile ini(SettingsFilePath());
    WriteExpertConditions(ini, conditions_);
    // A failed save is reported but does not keep the dialog open: conditions_ already holds the
    // new choices, and the opener can still take them from Conditions().
    if (!ini.UpdateFile()) ShowSaveFailed(this, ini.FileName());
    accept();
}

}  // namespace qv
