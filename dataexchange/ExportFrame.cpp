#include "ExportFrame.h"

#include <array>

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "AdrsList.h"
#include "AppSubForm.h"
#include "AppSubMsgBox.h"
#include "EnterKey.h"
#include "IniFile.h"
#include "Settings.h"
#include "FormNames.h"

namespace qv {
namespace {

using ::qv::forms::U;

}  // namespace

TDataSelectPanel::TDataSelectPanel(std::unique_ptr<IAdrsCopyRows> rows, const char* countCaption, QWidget* parent)
    : QGroupBox(U("出力データの選択"), parent), rows_(std::move(rows)) {
    setObjectName("gbxDataSelect");
    auto* layout = new QGridLayout(this);
    rbList = new QRadioButton(U("一覧で選択したデータ"), this);
    rbRange = new QRadioButton(U("数値で範囲を指定"), this);
    rbAll = new QRadioButton(U("一覧に表示されているすべてのデータ"), this);
    auto* group = new QButtonGroup(this);
    int tag = 0;
    for (auto [button, name] : {std::pair{rbList, "rbList"}, {rbRange, "rbRange"}, {rbAll, "rbAll"}}) {
        button->setObjectName(name);
        group->addButton(button, tag++);
        button->installEventFilter(this);
    }
    edtRangeBegin = new QLineEdit(this);
    edtRangeEnd = new QLineEdit(this);
    QToolButton *beginUp, *beginDown, *endUp, *endDown;
    udRangeBegin = MakeUpDown(QStringLiteral("udRangeBegin"), beginUp, beginDown, this);
    udRangeEnd = MakeUpDown(QStringLiteral("udRangeEnd"), endUp, endDown, this);
    lblRangeBegin = new QLabel(U("件目 ～"), this);
    lblRangeBegin->setObjectName("lblRangeBegin");
    lblRangeEnd = new QLabel(U("件目"), this);
    lblRangeEnd->setObjectName("lblRangeEnd");
    for (auto [edit, name] : {std::pair{edtRangeBegin, "edtRangeBegin"}, {edtRangeEnd, "edtRangeEnd"}}) {
        edit->setObjectName(name);
        edit->setMaxLength(6);
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
        edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhPreferLatin);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { RangeEdited(edit); });
    }
    connect(beginUp, &QToolButton::clicked, this, [this] { StepRange(edtRangeBegin, 1); });
    connect(beginDown, &QToolButton::clicked, this, [this] { StepRange(edtRangeBegin, -1); });
    connect(endUp, &QToolButton::clicked, this, [this] { StepRange(edtRangeEnd, 1); });
    connect(endDown, &QToolButton::clicked, this, [this] { StepRange(edtRangeEnd, -1); });
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addSpacing(20);
    for (QWidget* w : std::initializer_list<QWidget*>{edtRangeBegin, udRangeBegin, lblRangeBegin, edtRangeEnd,
                                                      udRangeEnd, lblRangeEnd})
        rangeRow->addWidget(w);
    rangeRow->addStretch();
    layout->addWidget(rbList, 0, 0);
    layout->addWidget(rbRange, 1, 0);
    layout->addLayout(rangeRow, 2, 0);
    layout->addWidget(rbAll, 3, 0);
    auto* countRow = new QHBoxLayout;
    countRow->addStretch();
    countRow->addWidget(new QLabel(U(countCaption), this));
    lblDataCount = new QLabel(this);
    lblDataCount->setObjectName("lblDataCount");
    lblDataCount->setMinimumWidth(lblDataCount->fontMetrics().horizontalAdvance(U("000000 件")));
    lblDataCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countRow->addWidget(lblDataCount);
    layout->addLayout(countRow, 4, 0);
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) ChoiceChanged();
    });
}

int TDataSelectPanel::Choice() const { return rbRange->isChecked() ? 1 : rbAll->isChecked() ? 2 : 0; }

void TDataSelectPanel::InitDataRange(int choice, int storedBegin, int storedEnd) {
    range_.SetLimits(rows_->RowCount());
    range_.Clamp(storedBegin, storedEnd);
    ShowRange();
    QRadioButton* chosen = choice == 1 ? rbRange : choice == 2 ? rbAll : rbList;
    if (chosen->isChecked()) ChoiceChanged();
    else chosen->setChecked(true);
}

void TDataSelectPanel::ChoiceChanged() {
    const bool range = rbRange->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtRangeBegin, edtRangeEnd, udRangeBegin, udRangeEnd,
                                                      lblRangeBegin, lblRangeEnd})
        w->setEnabled(range);
    for (QRadioButton* b : {rbList, rbRange, rbAll}) MarkChecked(*b);
    Recount();
}

TRangeEdits TDataSelectPanel::RangeEdits() {
    return {range_, edtRangeBegin, edtRangeEnd, [this] { Recount(); }, /*trimTyped=*/true};
}

void TDataSelectPanel::ShowRange() { RangeEdits().Show(); }

void TDataSelectPanel::Recount() {
    if (rows_->RowCount() != range_.high) {
        range_.SetLimits(rows_->RowCount());
        ShowRange();
    }
    dataCount_ = CopyCount(*rows_, Choice(), range_);
    lblDataCount->setText(QString::number(dataCount_) + U(" 件"));
    emit CountChanged(dataCount_);
}

void TDataSelectPanel::UpdateDataRange() { Recount(); }

void TDataSelectPanel::RangeEdited(QLineEdit* edit) { RangeEdits().Take(edit); }

void TDataSelectPanel::StepRange(QLineEdit* edit, int delta) { RangeEdits().Step(edit, delta); }

bool TDataSelectPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QGroupBox::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit) {
        if (RangeEdits().StepKey(edit, key->key())) return true;
        if (IsEnterKey(event)) {
            const int oldBegin = range_.begin, oldEnd = range_.end;
            RangeEdited(edit);
            const bool same = edit == edtRangeBegin ? range_.begin == oldBegin : range_.end == oldEnd;
            if (same) focusNextChild();
            return true;
        }
        return false;
    }
    // Enter on rbList is the window's (its next control lies outside the panel).
    if (IsEnterKey(event) && watched != rbList) {
        focusNextChild();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

bool BringModalDialogForward(const QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == window || modal->isAncestorOf(window)) return false;
    modal->raise();
    modal->activateWindow();
    return true;
}

void LoadExportPosition(QWidget* window, const char* section) {
    const IniFile ini(SettingsFilePath());
    window->adjustSize();
    const QRect area = window->screen() ? window->screen()->geometry() : QRect(0, 0, 1024, 768);
    const QSize size = window->sizeHint();
    const int left = ini.ReadInteger(section, "Left", ScaleByDpi((area.width() - size.width()) / 2, false));
    const int top = ini.ReadInteger(section, "Top", ScaleByDpi((area.height() - size.height()) / 2, false));
    window->move(ScaleByDpi(left, true), ScaleByDpi(top, true));
}

void SaveExportPosition(const QWidget* window, const char* section) {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(section, "Left", ScaleByDpi(window->x(), false));
    ini.WriteInteger(section, "Top", ScaleByDpi(window->y(), false));
    ini.UpdateFile();  // a position that could not be kept is not worth a message at close
}

}  // namespace qv
