#include "tests/shell/WindowFit.h"

#include <algorithm>
#include <functional>
#include <map>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>

#include "app/shared/AppSubForm.h"
#include "app/shared/WidgetKinds.h"
#include "platform/InputMethod.h"

namespace qv::windowfit {

namespace {

std::string Name(const QWidget& w) {
    std::string name = w.metaObject()->className();
    if (!w.objectName().isEmpty()) name += " " + w.objectName().toStdString();
    else if (const QWidget* p = w.parentWidget(); p && !p->objectName().isEmpty())
        name += " in " + p->objectName().toStdString();
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w); b && !b->text().isEmpty())
        name += " \"" + b->text().toStdString() + "\"";
    if (const auto* l = qobject_cast<const QLabel*>(&w); l && !l->text().isEmpty())
        name += " \"" + l->text().left(40).toStdString() + "\"";
    return name;
}

// Shown as the window stands, not merely allowed to show.
bool Shown(const QWidget& w, const QWidget& window) { return w.isVisibleTo(&window) && !w.size().isEmpty(); }

bool HasText(const QLabel& l) { return !l.text().trimmed().isEmpty() && !l.wordWrap(); }

// A button's own text, without the shortcut marks and blanks.
QString Caption(const QAbstractButton& b) {
    QString t = b.text();
    t.remove(QLatin1Char('&'));
    return t.trimmed();
}

void CutTextOnPage(const QWidget& window, std::vector<std::string>& faults) {
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!Shown(*w, window)) continue;
        int need = 0;
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (!HasText(*l)) continue;
            need = l->sizeHint().width();
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            if (b->text().trimmed().isEmpty()) continue;
            need = b->sizeHint().width();
        } else {
            continue;
        }
        if (w->width() < need)
            faults.push_back(Name(*w) + ": " + std::to_string(w->width()) + " px wide, its text needs " +
                             std::to_string(need));
    }
}

// The frame Qt assumes for a dialog it centres before the window manager has framed it.
constexpr QSize kFrameGuess{10, 40};

void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The fields of digits each window class holds, by object name (the name of a compound box stands
// for the edit that takes its keys). A plain edit holds no sign that it takes digits: without this
// list a telephone field made as a text field would go unnoticed.
const std::map<std::string, std::vector<const char*>> kKnownDigitFields = {
    {"TAddressCopy", {"edtRangeBegin", "edtRangeEnd"}},
    {"TBackImageDialog", {"edtAngle"}},
    {"TCustomLabelDialog", {"edPaperWidth", "edPaperHeight", "edWidth", "edHeight", "edCol", "edRow", "edOffsetX",
                            "edOffsetY", "edSpaceX", "edSpaceY"}},
    {"TCustomLayoutFormatDialog", {"edPaperWidth", "edPaperHeight"}},
    {"TDataInquiry", {"edtTel", "edtFax", "edtPortable1", "edtPortable2", "edtPos", "edtMyNumber", "edtJointMyNumber1"}},
    {"TDesignPrintDialog", {"edCopy", "udCopy"}},
    {"TDicSearch", {"edtTelSch", "edtPosSch"}},
    {"TEnvironment", {"edtHisCount", "edtMyNumber"}},
    {"TFigureSettingDialog", {"edWidth", "edAngle"}},
    {"TFileExport", {"edtRangeBegin", "edtRangeEnd"}},
    {"TLayoutPrintDialog", {"edStartRange", "edEndRange", "edFlap", "edLabelStart", "edLabelCount", "edCopy"}},
    {"TListPrint", {"edtSize", "edMarginX", "edMarginY", "edInterval", "edBegin", "edEnd", "edCopies"}},
    {"TManualViewer", {"spnPage"}},
    {"TMarkExport", {"edtRangeBegin", "edtRangeEnd"}},
    {"TPrintSetupForm", {"edtCopies"}},
    {"TQRCodeMap", {"spnSize"}},
    {"TQRCodeSettingDialog", {"edtTel1", "edtTel2", "edtSize", "udSize"}},
    {"TSenderForm", {"edtTel", "edtFax", "edtPos"}},
    {"TWordSettingDialog", {"edVHRatio"}},
};

// The widget that takes the keys for w: a compound box hands its focus on to its edit (a spin box
// too, but it takes the keys first).
QWidget* KeyTaker(QWidget* w) {
    while (w->focusProxy() && !qobject_cast<QAbstractSpinBox*>(w)) w = w->focusProxy();
    return w;
}

bool AsksForDigits(const QWidget& w) {
    if (qobject_cast<const QAbstractSpinBox*>(&w)) return !qobject_cast<const QAbstractSpinBox*>(w.parentWidget()) &&
                                                      (qobject_cast<const QSpinBox*>(&w) || qobject_cast<const QDoubleSpinBox*>(&w));
    const auto* edit = qobject_cast<const QLineEdit*>(&w);
    if (!edit || qobject_cast<const QAbstractSpinBox*>(w.parentWidget())) return false;
    constexpr Qt::InputMethodHints digits =
        Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers | Qt::ImhDialableCharactersOnly;
    return (edit->inputMethodHints() & digits) || qobject_cast<const QIntValidator*>(edit->validator()) ||
           qobject_cast<const QDoubleValidator*>(edit->validator());
}

bool ReadOnly(const QWidget& w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w)) return edit->isReadOnly();
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(&w)) return box->isReadOnly();
    return false;
}

// Calls look with each page of the window's tab widgets and stacks shown in turn (the pages that
// are not shown are laid out only when they show), and leaves the window as it was.
void OnEveryPage(QWidget& window, const std::function<void()>& look) {
    look();
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        if (!Shown(*tabs, window)) continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == current || !tabs->isTabEnabled(i)) continue;
            tabs->setCurrentIndex(i);
            Settle();
            look();
        }
        tabs->setCurrentIndex(current);
    }
    for (QStackedWidget* stack : window.findChildren<QStackedWidget*>()) {
        if (!Shown(*stack, window) || qobject_cast<QTabWidget*>(stack->parentWidget())) continue;
        const int current = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == current) continue;
            stack->setCurrentIndex(i);
            Settle();
            look();
        }
        stack->setCurrentIndex(current);
    }
    Settle();
}

// A control the focus can move to, as a screen reader meets it. One that hands the focus on (a
// tab widget to its tabs, an editable combo box's edit to its box) is met as the one it hands it
// to; the edit inside a spin box is its box's; a tab bar is read by its tabs.
bool IsFocusStop(const QWidget& w, const QWidget& window) {
    if (w.focusPolicy() == Qt::NoFocus || w.focusProxy() || !Shown(w, window) || w.isWindow()) return false;
    if (qobject_cast<const QAbstractSpinBox*>(w.parentWidget())) return false;
    return !qobject_cast<const QTabBar*>(&w);
}

}  // namespace

DigitFields FieldsOfDigits(QWidget& window, const std::string& windowClass) {
    DigitFields found;
    auto add = [&](QWidget* w) {
        w = KeyTaker(w);
        if (std::find(found.fields.begin(), found.fields.end(), w) == found.fields.end()) found.fields.push_back(w);
    };
    if (const auto known = kKnownDigitFields.find(windowClass); known != kKnownDigitFields.end()) {
        for (const char* name : known->second) {
            if (auto* w = window.findChild<QWidget*>(QString::fromLatin1(name))) add(w);
            else found.faults.push_back(std::string("has no field ") + name);
        }
    }
    for (QWidget* w : window.findChildren<QWidget*>())
        if (IsNumberInput(*w) || AsksForDigits(*w)) add(w);
    for (QWidget* w : found.fields)
        if (!IsNumberInput(*w) && !ReadOnly(*w))
            found.faults.push_back(Name(*w) + (w->objectName().isEmpty() && w->parentWidget() ? " in " + Name(*w->parentWidget()) : "") +
                                   " holds digits but is no number field: an input method left on types into it");
    return found;
}

std::vector<std::string> SizeFaults(const QWidget& window) {
    std::vector<std::string> faults;
    const QSize s = window.size();
    if (s.width() > kMaxClient.width() || s.height() > kMaxClient.height())
        faults.push_back("client area " + std::to_string(s.width()) + " x " + std::to_string(s.height()) +
                         " is larger than " + std::to_string(kMaxClient.width()) + " x " +
                         std::to_string(kMaxClient.height()));
    return faults;
}

std::vector<std::string> CutTextFaults(QWidget& window) {
    std::vector<std::string> faults;
    OnEveryPage(window, [&] { CutTextOnPage(window, faults); });
    // One fault once, however many pages showed it.
    std::sort(faults.begin(), faults.end());
    faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
    return faults;
}

std::vector<std::string> ToolBarFaults(const QWidget& window) {
    std::vector<std::string> faults;
    for (const QToolBar* bar : window.findChildren<QToolBar*>()) {
        if (!Shown(*bar, window)) continue;
        const auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        if (more && more->isVisible()) {
            std::string hidden;
            for (const QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const auto* b = qobject_cast<const QAbstractButton*>(w);
                if (b && b != more && !b->isVisible() && !b->text().isEmpty()) hidden += " " + b->text().toStdString();
            }
            faults.push_back(Name(*bar) + " hides buttons behind its arrow:" + hidden);
        }
    }
    return faults;
}

std::vector<std::string> DefaultButtonFaults(QWidget& window) {
    std::vector<std::string> faults;
    if (!qobject_cast<QDialog*>(&window)) return faults;
    QPushButton* ok = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        const QString c = Caption(*b);
        if (Shown(*b, window) && (c == QStringLiteral("OK") || c == QString::fromUtf8("ＯＫ"))) ok = b;
    }
    if (!ok) return faults;
    window.activateWindow();
    Settle();
    bool anyField = false;
    for (QWidget* field : window.findChildren<QWidget*>()) {
        const bool text = qobject_cast<QLineEdit*>(field) || qobject_cast<QAbstractSpinBox*>(field);
        if (!text || !Shown(*field, window) || !field->isEnabled() || field->focusPolicy() == Qt::NoFocus) continue;
        // The inner edit of a spin box or combo box stands for its box.
        if (qobject_cast<QAbstractSpinBox*>(field->parentWidget()) || qobject_cast<QComboBox*>(field->parentWidget()))
            continue;
        anyField = true;
        field->setFocus(Qt::TabFocusReason);
        Settle();
        if (!ok->isDefault()) {
            faults.push_back("Enter in " + Name(*field) + " does not press OK");
            break;
        }
    }
    if (!anyField && !ok->isDefault()) faults.push_back("OK is not the default button");
    return faults;
}

std::vector<std::string> PlacementFaults(const QWidget& window, const QRect& workArea) {
    std::vector<std::string> faults;
    const QRect frame = window.frameGeometry();
    const std::string where = "frame at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " size " +
                              std::to_string(frame.width()) + " x " + std::to_string(frame.height());
    if (!workArea.contains(frame)) faults.push_back(where + " is not inside the screen's work area");
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    // A pop-up goes where its opener puts it (under a field).
    const bool popUp = (window.windowType() & (Qt::Popup | Qt::ToolTip)) == (Qt::Popup | Qt::ToolTip) ||
                       window.windowType() == Qt::Popup || window.windowType() == Qt::ToolTip ||
                       window.windowFlags().testFlag(Qt::FramelessWindowHint);
    if (owner && owner->isVisible() && !popUp) {
        const QRect o = owner->frameGeometry();
        // Centred, then pushed back inside the work area.
        auto centred = [](int ownerStart, int ownerExtent, int extent, int workStart, int workExtent) {
            const int start = ownerStart + (ownerExtent - extent) / 2;
            return std::clamp(start, workStart, std::max(workStart, workStart + workExtent - extent));
        };
        const QPoint want(centred(o.x(), o.width(), frame.width(), workArea.x(), workArea.width()),
                          centred(o.y(), o.height(), frame.height(), workArea.y(), workArea.height()));
        // Qt centres a dialog that has no frame yet as if it had the frame it guesses.
        const QPoint off = want - frame.topLeft();
        if (std::abs(off.x()) > kFrameGuess.width() || std::abs(off.y()) > kFrameGuess.height())
            faults.push_back(where + " is not centred on its owner (" + std::to_string(want.x()) + "," +
                             std::to_string(want.y()) + ")");
    }
    return faults;
}

QString SpokenName(QWidget& control) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&control);
    if (!a) return {};
    const QString name = a->text(QAccessible::Name).trimmed();
    const bool ofItsItem = a->role() == QAccessible::ComboBox && name == a->text(QAccessible::Value).trimmed();
    // Signs alone (≪, ＞, …) say nothing of what the control is for.
    const bool word = std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
    return ofItsItem || !word ? QString() : name;
}

std::vector<std::string> UnnamedControlFaults(QWidget& window) {
    std::vector<std::string> faults;
    OnEveryPage(window, [&] {
        for (QWidget* w : window.findChildren<QWidget*>())
            if (IsFocusStop(*w, window) && SpokenName(*w).isEmpty()) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
                const QString said = a ? a->text(QAccessible::Name) : QString();
                faults.push_back(Name(*w) + " has no name" +
                                 (said.isEmpty() ? std::string() : " (only its value \"" + said.toStdString() + "\")"));
            }
    });
    std::sort(faults.begin(), faults.end());
    faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
    return faults;
}

namespace {

// A group of exclusive choices (radio buttons, toggles of one button group) is one stop of Tab:
// Tab meets the chosen one, the arrow keys move among them. Null for any other control.
const QObject* ChoiceGroup(const QWidget* w) {
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b || !b->isCheckable()) return nullptr;
    if (b->group()) return b->group()->exclusive() ? b->group() : nullptr;
    return b->autoExclusive() ? b->parentWidget() : nullptr;
}

}  // namespace

std::vector<QWidget*> TabStops(QWidget& window) {
    std::vector<QWidget*> stops;
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus || (ChoiceGroup(w) && w->focusPolicy() != Qt::NoFocus)) && !w->focusProxy() &&
            w->window() == &window && Shown(*w, window))
            stops.push_back(w);
    return stops;
}

namespace {

// Where w shows in window: what its parents (a scroll area's view) let be seen of it.
QRect InWindow(const QWidget& w, const QWidget& window) {
    QRect seen(w.mapTo(&window, QPoint(0, 0)), w.size());
    for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget())
        seen &= QRect(p->mapTo(&window, QPoint(0, 0)), p->size());
    return seen;
}

// Whether a reader of the screen reads a before b. Controls that touch may overlap by a few pixels.
bool ReadsBefore(const QRect& a, const QRect& b) {
    constexpr int touch = 4;
    const bool oneRow = a.center().y() >= b.top() && a.center().y() <= b.bottom() && b.center().y() >= a.top() &&
                        b.center().y() <= a.bottom();
    if (oneRow) return a.right() - touch < b.left();
    const bool overSideways = std::min(a.right(), b.right()) - std::max(a.left(), b.left()) > touch;
    return overSideways && a.bottom() - touch < b.top();
}

}  // namespace

std::vector<std::string> TabOrderFaults(QWidget& window) {
    std::vector<std::string> faults;
    OnEveryPage(window, [&] {
        const std::vector<QWidget*> stops = TabStops(window);
        for (QWidget* w : window.findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->window() == &window && Shown(*w, window) &&
                std::find(stops.begin(), stops.end(), w) == stops.end())
                faults.push_back(Name(*w) + " is never reached by Tab");
        // A control scrolled out of view has no place on the screen to be read at.
        for (std::size_t later = 1; later < stops.size(); ++later) {
            const QRect at = InWindow(*stops[later], window);
            for (std::size_t earlier = 0; earlier < later && !at.isEmpty(); ++earlier) {
                const QRect before = InWindow(*stops[earlier], window);
                if (before.isEmpty() || !ReadsBefore(at, before)) continue;
                faults.push_back(Name(*stops[later]) + " is read before " + Name(*stops[earlier]) + " but Tab reaches it after");
                break;
            }
        }
    });
    std::sort(faults.begin(), faults.end());
    faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
    return faults;
}

namespace {

// The controls Tab can reach on the page the window shows: shown, enabled, taking the focus by Tab,
// each as the part it hands the focus to.
std::vector<QWidget*> Reachable(QWidget& window) {
    std::vector<QWidget*> reach;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window || !(w->focusPolicy() & Qt::TabFocus) || !Shown(*w, window) || !w->isEnabled()) continue;
        QWidget* taker = FocusEnd(w);
        if (!taker || taker->window() != &window || !Shown(*taker, window) || !taker->isEnabled()) continue;
        if (std::find(reach.begin(), reach.end(), taker) == reach.end()) reach.push_back(taker);
    }
    return reach;
}

// Tab or Shift+Tab as a user presses it: on the control that has the focus, then what it set going.
// One press leaves every control, a date field too.
QWidget* Press(QWidget& window, bool back) {
    QWidget* at = QApplication::focusWidget();
    QTest::keyClick(at ? at : &window, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::processEvents();
    return QApplication::focusWidget();
}

std::string StopsText(const std::vector<QWidget*>& stops) {
    std::string text;
    for (const QWidget* w : stops) text += "\n      " + Name(*w);
    return text;
}

}  // namespace

std::vector<std::string> TabRoundFaultsOnThisPage(QWidget& window) {
    std::vector<std::string> faults;
    window.activateWindow();
    QApplication::processEvents();
    const std::vector<QWidget*> reach = Reachable(window);
    if (reach.empty()) return faults;
    const auto reachable = [&](const QWidget* w) { return std::find(reach.begin(), reach.end(), w) != reach.end(); };
    QWidget* start = QApplication::focusWidget();
    // A window (or a page) that puts the focus on no control: the first Tab gives it to one.
    if (!reachable(start)) start = Press(window, false);
    if (!reachable(start)) return {"Tab gives the focus to no control of the window: " + (start ? Name(*start) : std::string("none"))};
    // Where there is nothing else, Tab stays.
    if (reach.size() == 1) return faults;
    // Each press from the last: the rounds of Tab, as long as three rounds of every control may take.
    const std::size_t most = reach.size() + 2;
    std::vector<QWidget*> round = {start};
    for (std::size_t press = 0; press < most; ++press) {
        QWidget* at = QApplication::focusWidget();
        QWidget* next = Press(window, false);
        if (!next || next->window() != &window) return {"Tab from " + Name(*at) + " leaves the window's controls"};
        if (next == at) return {"Tab stays in " + Name(*at) + " (pressed " + std::to_string(press + 1) + " times from the start)"};
        if (next == start) break;
        round.push_back(next);
    }
    if (QApplication::focusWidget() != start) {
        // Where Tab circles instead: the stops from the first met twice.
        return {"Tab from " + Name(*start) + " never comes back to it: after " + std::to_string(most) +
                " presses it went" + StopsText(round)};
    }
    for (QWidget* w : reach) {
        const QObject* group = ChoiceGroup(w);
        const bool met = std::any_of(round.begin(), round.end(),
                                     [&](const QWidget* r) { return r == w || (group && ChoiceGroup(r) == group); });
        if (!met) faults.push_back(Name(*w) + " is never reached by Tab");
    }
    for (std::size_t i = 0; i < round.size(); ++i)
        if (std::find(round.begin(), round.begin() + i, round[i]) != round.begin() + i)
            faults.push_back(Name(*round[i]) + " is reached twice in one round of Tab");
    // Two more rounds, the same way.
    for (int again = 2; again <= 3; ++again) {
        for (std::size_t i = 1; i <= round.size(); ++i) {
            QWidget* next = Press(window, false);
            QWidget* want = round[i % round.size()];
            if (next != want) {
                faults.push_back("round " + std::to_string(again) + " of Tab reaches " + (next ? Name(*next) : std::string("nothing")) +
                                 " where the first reached " + Name(*want));
                return faults;
            }
        }
    }
    // Shift+Tab the same way back, three rounds.
    for (std::size_t i = 1; i <= 3 * round.size(); ++i) {
        QWidget* back = Press(window, true);
        QWidget* want = round[(3 * round.size() - i) % round.size()];
        if (back != want) {
            faults.push_back("Shift+Tab reaches " + (back ? Name(*back) : std::string("nothing")) + " where Tab came from " +
                             Name(*want));
            break;
        }
    }
    return faults;
}

std::vector<std::string> TabRoundFaults(QWidget& window) {
    std::vector<std::string> faults;
    OnEveryPage(window, [&] {
        const std::vector<std::string> found = TabRoundFaultsOnThisPage(window);
        faults.insert(faults.end(), found.begin(), found.end());
    });
    std::sort(faults.begin(), faults.end());
    faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
    return faults;
}

std::vector<std::string> RoleFaults(const QWidget& window) {
    const std::map<Qt::WindowType, QAccessible::Role> roles = {{Qt::Window, QAccessible::Window},
                                                               {Qt::Dialog, QAccessible::Dialog}};
    const auto want = roles.find(window.windowType());
    if (want == roles.end()) return {};
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&window));
    if (a && a->role() == want->second) return {};
    return {Name(window) + ": accessible role " + std::to_string(a ? int(a->role()) : -1) + ", not " +
            (want->second == QAccessible::Window ? "a window" : "a dialog")};
}

QPalette DarkerPalette() {
    QPalette p;
    const std::pair<QPalette::ColorRole, QRgb> roles[] = {
        {QPalette::WindowText, 0xdddddd}, {QPalette::Button, 0x555555},  {QPalette::Light, 0x979797},
        {QPalette::Midlight, 0x5e5c5b},   {QPalette::Dark, 0x302f2e},    {QPalette::Mid, 0x4a4947},
        {QPalette::Text, 0xdddddd},       {QPalette::BrightText, 0xffffff}, {QPalette::ButtonText, 0xdddddd},
        {QPalette::Base, 0x3d3d3d},       {QPalette::Window, 0x222020},  {QPalette::Shadow, 0xe7e4e0},
        {QPalette::Highlight, 0x12608a},  {QPalette::HighlightedText, 0xf9f9f9}, {QPalette::Link, 0x0986d3},
        {QPalette::LinkVisited, 0xa70b06}, {QPalette::AlternateBase, 0x5c5b5a}, {QPalette::ToolTipBase, 0x3f3d3d},
        {QPalette::ToolTipText, 0x3d3d3d}, {QPalette::PlaceholderText, 0xc3c3c3},
    };
    for (const auto& [role, rgb] : roles) p.setColor(role, QColor(rgb));
    return p;
}

namespace {

// The colour most pixels of r have in image: what a caption is drawn on, its letters being few.
QColor MostCommonColour(const QImage& image, const QRect& r) {
    std::map<QRgb, int> counts;
    const QRect inside = r.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

}  // namespace

std::vector<std::string> FaintCaptionFaults(QWidget& window) {
    std::vector<std::string> faults;
    OnEveryPage(window, [&] {
        // The window as drawn: a caption's background is what lies under it there (a tab widget's
        // pane on its pages), which need not be the window's colour.
        const QImage drawn = window.grab().toImage();
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
            if (!(qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) || !Shown(*b, window) || !b->isEnabled() ||
                Caption(*b).isEmpty())
                continue;
            // A check box's and a radio button's caption is drawn in the window text's colour. A
            // checked one's is the program's own blue, which reads on what is drawn under it; any
            // other is the palette's text on the palette's window.
            b->ensurePolished();
            const QColor text = b->palette().color(QPalette::Active, QPalette::WindowText);
            QColor under = b->palette().color(QPalette::Active, QPalette::Window);
            if (b->isChecked()) {
                QStyleOptionButton option;
                option.initFrom(b);
                const bool isBox = qobject_cast<QCheckBox*>(b) != nullptr;
                const QRect label = b->style()->subElementRect(
                    isBox ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, b);
                const QRectF at(b->mapTo(&window, label.topLeft()), label.size());
                const qreal dpr = drawn.devicePixelRatio();
                under = MostCommonColour(drawn, QRectF(at.topLeft() * dpr, at.size() * dpr).toAlignedRect());
            }
            const double contrast = ContrastRatio(text, under);
            if (contrast < 4.5)
                faults.push_back(Name(*b) + (b->isChecked() ? " (checked)" : "") + ": " + text.name().toStdString() + " on " +
                                 under.name().toStdString() + ", contrast " + std::to_string(contrast));
        }
    });
    std::sort(faults.begin(), faults.end());
    faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
    return faults;
}

}  // namespace qv::windowfit
