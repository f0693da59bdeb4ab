/*
 * Lets an export window choose which rows of the list go out, and restores and saves that window's
 * place. The panel keeps the choice in its radio buttons and the range in range_, and Recount
 * turns both into dataCount_, shows it and emits CountChanged. The constructor sets no limits, so
 * InitDataRange has to follow it before the range is used. Typed text and arrow steps go through
 * TRangeEdits, which gets Recount as its callback.
 */
#include "dataexchange/ExportFrame.h"

#include <array>

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>

#include "app/listwindow/AdrsList.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/WorkArea.h"
#include "app/shared/EnterKey.h"
#include "platform/IniFile.h"
#include "platform/WindowPlaces.h"
#include "app/settings/Settings.h"
#include "app/shared/FormNames.h"

namespace qv {
namespace {

using ::qv::forms::U;

}  // namespace

TDataSelectPanel::TDataSelectPanel(std::unique_ptr<IAdrsCopyRows> rows, const char* countCaption, QWidget* parent)
    : QGroupBox(U("出力データの選択"), parent), rows_(std::move(rows)) {
    setObjectName("gbxDataSelect");
    static_cast<TRecordChoiceControls&>(*this) = MakeRecordChoice(
        this, U(countCaption),
        {this, [this](QLineEdit* edit) { RangeEdited(edit); }, [this](QLineEdit* edit, int delta) { StepRange(edit, delta); }});
    for (QRadioButton* button : {rbList, rbRange, rbAll}) button->installEventFilter(this);
    // A switch toggles two buttons, one off and one on; acting only on the second avoids handling
    // it twice.
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) ChoiceChanged();
    });
}

// The numbers are those InitDataRange takes: 0 for the selected rows, 1 for the range, 2 for all
// rows.
int TDataSelectPanel::Choice() const { return rbRange->isChecked() ? 1 : rbAll->isChecked() ? 2 : 0; }

void TDataSelectPanel::InitDataRange(int choice, int storedBegin, int storedEnd) {
    // The limits must be set first, since Clamp fits the stored range into them.
    range_.SetLimits(rows_->RowCount());
    range_.Clamp(storedBegin, storedEnd);
    ShowRange();
    QRadioButton* chosen = choice == 1 ? rbRange : choice == 2 ? rbAll : rbList;
    // setChecked on a button that is already checked emits no signal, so the controls and the
    // count are brought up to date by a direct call.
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
    // The limits are renewed only when the row count differs, so a range of 3 to 8 in a list of 20
    // rows survives a recount while the list still has 20.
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
            // Enter first takes the typed text and moves on only if this end of the range stayed
            // the same. With 3 in force, typing 5 and Enter sets 5 and keeps the focus; a second
            // Enter moves on.
            const int oldBegin = range_.begin, oldEnd = range_.end;
            RangeEdited(edit);
            const bool same = edit == edtRangeBegin ? range_.begin == oldBegin : range_.end == oldEnd;
            if (same) focusNextChild();
            return true;
        }
        // Other keys go on to the edit itself, so typing works as usual.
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
    // Nothing is raised when no modal dialog is open or when the window is itself the modal one.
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
    // The centred default is turned into 96-dpi units like a stored place, so the move below
    // scales both alike. On a screen 1024 wide, a window 400 wide gets (1024 - 400) / 2 = 312
    // before scaling.
    const QPoint place = ReadWindowPlace(ini, section)
                             .value_or(QPoint(ScaleByDpi((area.width() - size.width()) / 2, false),
                                              ScaleByDpi((area.height() - size.height()) / 2, false)));
    window->move(ScaleByDpi(place.x(), true), ScaleByDpi(place.y(), true));
}

void SaveExportPosition(const QWidget* window, const char* section) {
    IniFile ini(SettingsFilePath());
    // The reverse of the scaling used on loading, so the stored place does not depend on the
    // current screen scaling.
    WriteWindowPlace(ini, section, QPoint(ScaleByDpi(window->x(), false), ScaleByDpi(window->y(), false)));
    ini.UpdateFile();  // a position that could not be kept is not worth a message at close
}

}  // namespace qv
