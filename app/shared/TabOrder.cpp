#include "app/shared/TabOrder.h"
#include "app/shared/WidgetKinds.h"
#include "app/shared/WindowWatch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>

#include <algorithm>
#include <vector>

namespace qv {

namespace {

// A part of a box: a control with what it holds, or a layout nested in the box's layout with its
// own parts. Its place is in the window's coordinates, empty while it is hidden.
struct Part {
    QWidget* widget = nullptr;
    std::vector<Part> parts;
    QRect place;
};

// A part of another control, which hands the focus to that control (an editable combo box's edit,
// a list's viewport): met as that control, never moved on its own (the chain Tab follows would
// break).
bool IsPartOfAnother(QWidget& w) { return w.focusProxy() && !w.isAncestorOf(FocusEnd(&w)); }

// The buttons of the exclusive group b is one of (its button group, or the auto-exclusive buttons
// beside it), b among them; none when b is of no such group.
QList<QAbstractButton*> ChoicesBeside(QAbstractButton& b) {
    if (!b.isCheckable()) return {};
    if (QButtonGroup* group = b.group()) return group->exclusive() ? group->buttons() : QList<QAbstractButton*>();
    if (!b.autoExclusive() || !b.parentWidget()) return {};
    QList<QAbstractButton*> beside;
    for (QAbstractButton* o : b.parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (o->isCheckable() && o->autoExclusive() && !o->group()) beside.append(o);
    return beside;
}

// A button of an exclusive group one of whose buttons is chosen. The group is one stop of Tab, at
// its chosen button (MakeTheChoiceTheStop); the others keep their places in the chain Tab follows,
// so that the stop stays where the group stands whichever is chosen.
bool IsOfAChosenGroup(QWidget& w) {
    auto* b = qobject_cast<QAbstractButton*>(&w);
    if (!b || b->focusPolicy() == Qt::NoFocus) return false;
    const QList<QAbstractButton*> group = ChoicesBeside(*b);
    return std::any_of(group.begin(), group.end(), [](const QAbstractButton* o) { return o->isChecked(); });
}

// Where Tab stops: a control that takes the focus by Tab itself, or a compound one that hands the
// focus on to a part of its own (a spin box to its edit, a tab widget to its tabs), whether it
// takes the focus itself or not (a box round an edit, a button box round its default button): Qt's
// Tab meets such a compound where it stands, and gives its part the focus. A button of a group
// with a choice stands in the chain whether it is the group's stop now or not.
bool IsStop(QWidget& w) {
    return ((FocusEnd(&w)->focusPolicy() & Qt::TabFocus) || IsOfAChosenGroup(w)) && !IsPartOfAnother(w);
}

// The window being ordered, and what of it holds stops: each stop and every widget it lies in,
// found in one walk of the window. A window of its own that the window owns (a dialog over it) is
// none of them.
struct Ordering {
    explicit Ordering(QWidget& w) : window(w) {
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (c->window() != &w || !IsStop(*c)) continue;
            // Once a widget is in, so are those it lies in.
            for (QWidget* p = c; p && p != &w && !holding.contains(p); p = p->parentWidget()) holding.insert(p);
        }
    }
    bool HoldsStops(const QWidget& c) const { return holding.contains(&c); }
    // A stop that holds controls of its own besides the part it hands the focus to (a tab widget's
    // pages, a scroll area's body, a button box's other buttons).
    bool HoldsControls(QWidget& stop, const QWidget* focus) const {
        for (QObject* child : stop.children()) {
            auto* c = qobject_cast<QWidget*>(child);
            if (c && c != focus && !c->isAncestorOf(focus) && holding.contains(c)) return true;
        }
        return false;
    }

    QWidget& window;
    QSet<const QWidget*> holding;
};

// A caption or a picture does not make a row: only what Tab stops at, or holds such controls.
void AddPart(std::vector<Part>& parts, QWidget& w, const Ordering& o) {
    if (!o.HoldsStops(w)) return;
    Part p;
    p.widget = &w;
    if (!w.isHidden()) p.place = QRect(w.mapTo(&o.window, QPoint(0, 0)), w.size());
    parts.push_back(std::move(p));
}

// Row by row, each row from left to right; hidden parts last, as they were.
void Arrange(std::vector<Part>& parts) {
    const auto hidden = std::stable_partition(parts.begin(), parts.end(), [](const Part& p) { return !p.place.isEmpty(); });
    std::stable_sort(parts.begin(), hidden, [](const Part& a, const Part& b) { return a.place.top() < b.place.top(); });
    for (auto row = parts.begin(); row != hidden;) {
        const int top = row->place.top();
        int least = row->place.height();
        auto end = std::next(row);
        for (; end != hidden; ++end) {
            const int height = end->place.height();
            if (end->place.top() - top >= std::max(2, std::min(least, height) / 2)) break;
            least = std::min(least, height);
        }
        std::stable_sort(row, end, [](const Part& a, const Part& b) { return a.place.left() < b.place.left(); });
        row = end;
    }
}

std::vector<Part> PartsOfLayout(QLayout& layout, const Ordering& o, QSet<QWidget*>& laid) {
    std::vector<Part> parts;
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QWidget* w = item->widget()) {
            laid.insert(w);
            AddPart(parts, *w, o);
        } else if (QLayout* nested = item->layout()) {
            Part p;
            p.parts = PartsOfLayout(*nested, o, laid);
            for (const Part& inner : p.parts) p.place |= inner.place;
            if (!p.parts.empty()) parts.push_back(std::move(p));
        }
    }
    Arrange(parts);
    return parts;
}

// The parts of box: those of its layout, and the controls it places by hand, where they stand.
std::vector<Part> PartsOf(QWidget& box, const Ordering& o) {
    QSet<QWidget*> laid;
    std::vector<Part> parts;
    if (QLayout* layout = box.layout()) parts = PartsOfLayout(*layout, o, laid);
    std::vector<Part> byHand;
    for (QObject* child : box.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !laid.contains(w)) AddPart(byHand, *w, o);
    }
    if (byHand.empty()) return parts;
    if (!parts.empty()) {
        Part laidOut;
        laidOut.parts = std::move(parts);
        for (const Part& inner : laidOut.parts) laidOut.place |= inner.place;
        byHand.push_back(std::move(laidOut));
    }
    Arrange(byHand);
    return byHand;
}

// The stops of Tab in w, in their order: a compound is one stop, followed by the controls it holds
// besides the part it hands the focus to.
void Collect(const std::vector<Part>& parts, const Ordering& o, std::vector<QWidget*>& stops);

void Collect(QWidget& w, const Ordering& o, std::vector<QWidget*>& stops) {
    if (!IsStop(w)) return Collect(PartsOf(w, o), o, stops);
    stops.push_back(&w);
    if (o.HoldsControls(w, FocusEnd(&w))) Collect(PartsOf(w, o), o, stops);
}

void Collect(const std::vector<Part>& parts, const Ordering& o, std::vector<QWidget*>& stops) {
    for (const Part& p : parts) {
        if (p.widget) Collect(*p.widget, o, stops);
        else Collect(p.parts, o, stops);
    }
}

// Moves control (with all it is made of) right after after in the window's focus chain. Qt moves
// only controls that take the focus themselves: a compound that hands it on without taking it (and
// so the part of its own it hands it to) is lent its part's policy for the move, and so is the
// window when the first control is put after it.
void MoveAfter(QWidget& after, QWidget& control) {
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> kept;
    for (QWidget* w : {&after, &control}) {
        if (w->focusPolicy() != Qt::NoFocus) continue;
        // The window itself stands first: the controls follow it.
        if (w->isWindow()) {
            kept.push_back({w, Qt::NoFocus});
            w->setFocusPolicy(Qt::TabFocus);
            continue;
        }
        if (!w->focusProxy()) continue;
        // A policy set passes on to the proxy, and on from it: each is given its own back after.
        kept.push_back({w, Qt::NoFocus});
        for (QWidget* p = w->focusProxy(); p; p = p->focusProxy()) kept.push_back({p, p->focusPolicy()});
        w->setFocusPolicy(FocusEnd(w)->focusPolicy());
    }
    QWidget::setTabOrder(&after, &control);
    for (const auto& [w, policy] : kept) w->setFocusPolicy(policy);
}

constexpr const char* kChoicesApart = "qvChoicesApart";

// The chosen button of button's group becomes the group's one Tab stop, the others take the focus
// by a click alone. Qt makes the stop the button that last had the focus: Tab would land on a button
// not chosen, where a Space changes the choice the user did not mean to touch. Left as it is while
// nothing is chosen. A group whose buttons stand apart in the order, each heading controls of its
// own (a choice and the field it is made with, then the next), has a stop at each button: one
// stop at the chosen alone would leave the others out of Tab's round, and Shift+Tab would not go
// back the way Tab came (a field that makes its choice as it takes the focus moves the stop).
void MakeTheChoiceTheStop(QAbstractButton& button) {
    const QList<QAbstractButton*> group = ChoicesBeside(button);
    const bool apart = button.property(kChoicesApart).toBool();
    const auto chosen = std::find_if(group.begin(), group.end(), [](const QAbstractButton* b) { return b->isChecked(); });
    if (chosen == group.end() && !apart) return;
    for (QAbstractButton* b : group) {
        const Qt::FocusPolicy was = b->focusPolicy();
        if (was == Qt::NoFocus) continue;
        int policy = apart || b == *chosen ? was | Qt::TabFocus : was & ~Qt::TabFocus;
        if (policy == Qt::NoFocus) policy = Qt::ClickFocus;
        if (policy != was) b->setFocusPolicy(Qt::FocusPolicy(policy));
    }
}

// Whether button's group stands together in stops, the order of Tab: no other control the user can
// use between its buttons. (A field that is there for one choice, used only once it is chosen,
// does not part them.)
bool StandsTogether(QAbstractButton& button, const std::vector<QWidget*>& stops) {
    const QList<QAbstractButton*> group = ChoicesBeside(button);
    const auto member = [&](QWidget* w) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        return b && group.contains(b);
    };
    const auto first = std::find_if(stops.begin(), stops.end(), member);
    const auto last = std::find_if(stops.rbegin(), stops.rend(), member);
    if (first == stops.end()) return true;
    return std::all_of(first, last.base(), [&](QWidget* w) { return member(w) || !w->isEnabled(); });
}

// The keys and focus changes the rules below follow, one filter for all the controls they watch.
class ControlKeys final : public QObject {
public:
    static ControlKeys& Instance() {
        static ControlKeys keys;
        return keys;
    }

    // Keeps the chosen button the stop of its group as the choice changes (by the arrow keys, a
    // click, or the program), and as a button of it takes the focus, when Qt makes that one the
    // only stop of its group (a button given the focus without being chosen, a button of a group
    // whose buttons stand apart).
    void FollowChoice(QAbstractButton& button) {
        if (button.property(kFollowed).toBool()) return;
        button.setProperty(kFollowed, true);
        QAbstractButton* b = &button;
        connect(b, &QAbstractButton::toggled, this, [b](bool on) {
            if (on) MakeTheChoiceTheStop(*b);
        });
        if (!followsFocus_ && qApp) {
            followsFocus_ = true;
            // Told after the control that takes the focus has had its focus event.
            connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
                auto* b = qobject_cast<QAbstractButton*>(now);
                if (b && b->property(kFollowed).toBool()) MakeTheChoiceTheStop(*b);
            });
        }
    }

    // One Tab leaves a date (or time) field, Shift+Tab too, whichever of its parts has the caret;
    // Left and Right move from part to part, as the desktop's own date fields do. (Qt takes Tab from
    // part to part, and moves the caret a character at a time.)
    void FollowDate(QDateTimeEdit& date) {
        date.installEventFilter(this);
        if (QWidget* end = FocusEnd(&date); end != &date) end->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* date = qobject_cast<QDateTimeEdit*>(watched);
        if (!date && watched->parent()) date = qobject_cast<QDateTimeEdit*>(watched->parent());
        if (!date || date->sectionCount() < 2) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const int last = date->sectionCount() - 1;
        const int at = date->currentSectionIndex();
        switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                // From its last part Tab leaves the field, from its first Shift+Tab does.
                if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
                    date->setCurrentSectionIndex(key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier) ? 0 : last);
                return false;
            case Qt::Key_Left:
            case Qt::Key_Right: {
                if (mods != Qt::NoModifier) return false;
                const int to = std::clamp(at + (key->key() == Qt::Key_Right ? 1 : -1), 0, last);
                // Qt's Ctrl+arrow moves a part and selects it, but leaves the field past the ends.
                if (to != at) {
                    QKeyEvent part(QEvent::KeyPress, key->key(), Qt::ControlModifier);
                    QCoreApplication::sendEvent(date, &part);
                }
                return true;
            }
            default:
                return false;
        }
    }

private:
    static constexpr const char* kFollowed = "qvChoiceFollowed";
    bool followsFocus_ = false;
};

// Tab leaves every control, as the desktop's own do: a table's cells are gone through with the
// arrow keys (as the list window's are), a multi-line field takes no tab character, and a date
// field is left in one press.
void LetTabLeave(QWidget& control) {
    if (auto* table = qobject_cast<QAbstractItemView*>(&control)) table->setTabKeyNavigation(false);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(&control)) text->setTabChangesFocus(true);
    else if (auto* rich = qobject_cast<QTextEdit*>(&control)) rich->setTabChangesFocus(true);
    else if (auto* date = qobject_cast<QDateTimeEdit*>(&control)) ControlKeys::Instance().FollowDate(*date);
}

constexpr const char* kPending = "qvTabOrderPending";

// A window is ordered as it shows, when its controls have their places (its children show before
// it does). A part that shows later has its place once its layout has run: the window is ordered
// again after the events then waiting, once however many of its parts showed. Windows the program
// builds only: Qt's own dialogs keep the order they were made with.
class TabOrderer final : public WindowFollower {
public:
    void Shown(QWidget& window, WindowKind kind) override {
        if (kind == WindowKind::Program) OrderTabsByPlace(window);
    }
    void PartShown(QWidget& window, WindowKind kind) override {
        if (kind != WindowKind::Program || window.property(kPending).toBool()) return;
        window.setProperty(kPending, true);
        QWidget* w = &window;
        QMetaObject::invokeMethod(
            w,
            [w] {
                w->setProperty(kPending, false);
                if (w->isVisible()) OrderTabsByPlace(*w);
            },
            Qt::QueuedConnection);
    }
};

}  // namespace

void OrderTabsByPlace(QWidget& window) {
    const Ordering o(window);
    std::vector<QWidget*> stops;
    Collect(PartsOf(window, o), o, stops);
    for (QWidget* stop : stops) {
        LetTabLeave(*stop);
        if (stop != FocusEnd(stop)) LetTabLeave(*FocusEnd(stop));
        if (auto* b = qobject_cast<QAbstractButton*>(stop); b && !ChoicesBeside(*b).isEmpty()) {
            b->setProperty(kChoicesApart, !StandsTogether(*b, stops));
            MakeTheChoiceTheStop(*b);
            ControlKeys::Instance().FollowChoice(*b);
        }
    }
    // The first control comes first after the window: a window that gives the focus to none gives
    // it there with the first Tab.
    if (!stops.empty()) MoveAfter(window, *stops.front());
    // A compound moves whole, with the parts it is made of: a part left behind would be a stop of
    // its own where it was (the step after the last control would take the focus to a tab bar or a
    // spin box instead of the first control).
    for (std::size_t i = 1; i < stops.size(); ++i) MoveAfter(*stops[i - 1], *stops[i]);
}

void OrderTabsAsTheScreenReads() {
    static TabOrderer orderer;
    FollowWindows(orderer);
}

}  // namespace qv
