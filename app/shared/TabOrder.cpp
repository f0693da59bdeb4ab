#include "app/shared/TabOrder.h"
#include "app/shared/WidgetKinds.h"
#include "app/shared/WindowWatch.h"

#include <QGroupBox>
#include <QLayout>
#include <QScrollArea>
#include <QSet>
#include <QStackedLayout>
#include <QTabWidget>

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

// A part of another control, which hands the focus to that control (an editable combo box's edit).
bool IsPartOfAnother(QWidget& w) { return w.focusProxy() && !w.isAncestorOf(FocusEnd(&w)); }

// Where Tab stops: a control that takes the focus by Tab itself, or a compound one that hands the
// focus on to a part of its own (a spin box to its edit, a tab widget to its tabs).
bool IsStop(QWidget& w) { return (w.focusPolicy() & Qt::TabFocus) && !IsPartOfAnother(w); }

// Stops that hold controls of their own besides the part they hand the focus to.
bool HoldsControls(const QWidget& w) {
    return qobject_cast<const QTabWidget*>(&w) || qobject_cast<const QScrollArea*>(&w) || qobject_cast<const QGroupBox*>(&w);
}

// The window being ordered, and what of it holds stops: each stop and every widget it lies in,
// found in one walk of the window.
struct Ordering {
    explicit Ordering(QWidget& w) : window(w) {
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (c->isWindow() || !IsStop(*c)) continue;
            // Once a widget is in, so are those it lies in.
            for (QWidget* p = c; p && p != &w && !holding.contains(p); p = p->parentWidget()) holding.insert(p);
        }
    }
    bool HoldsStops(QWidget& c) const { return holding.contains(&c) || IsStop(c); }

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
    // A stack's pages lie on one another: they are read in their order.
    if (!qobject_cast<QStackedLayout*>(&layout)) Arrange(parts);
    return parts;
}

// The parts of box: those of its layout, and the controls it places by hand, where they stand.
std::vector<Part> PartsOf(QWidget& box, const Ordering& o, const QWidget* skip) {
    QSet<QWidget*> laid;
    std::vector<Part> parts;
    if (QLayout* layout = box.layout()) parts = PartsOfLayout(*layout, o, laid);
    std::vector<Part> byHand;
    for (QObject* child : box.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != skip && !w->isWindow() && !laid.contains(w)) AddPart(byHand, *w, o);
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

void Collect(const std::vector<Part>& parts, const Ordering& o, std::vector<QWidget*>& stops);

void Collect(QWidget& w, const Ordering& o, std::vector<QWidget*>& stops) {
    if (w.isWindow()) return;
    if (!IsStop(w)) return Collect(PartsOf(w, o, nullptr), o, stops);
    // A compound is met at the part it hands the focus to: the control Tab really stops at.
    QWidget* proxy = w.focusProxy() ? FocusEnd(&w) : nullptr;
    stops.push_back(proxy ? proxy : &w);
    if (HoldsControls(w)) Collect(PartsOf(w, o, proxy), o, stops);
}

void Collect(const std::vector<Part>& parts, const Ordering& o, std::vector<QWidget*>& stops) {
    for (const Part& p : parts) {
        if (p.widget) Collect(*p.widget, o, stops);
        else Collect(p.parts, o, stops);
    }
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
    Collect(PartsOf(window, o, nullptr), o, stops);
    for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void OrderTabsAsTheScreenReads() {
    static TabOrderer orderer;
    FollowWindows(orderer);
}

}  // namespace qv
