#include "app/shared/AccessibleNames.h"
#include "app/shared/WidgetKinds.h"
#include "app/shared/WindowWatch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

// A label's text as a screen reader would say it: no mnemonic marks, no markup.
QString SpokenText(const QLabel& label) {
    QString text = label.text();
    if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.simplified();
}

bool HasWord(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Signs that stand for a word as a caption: a reader says the word.
struct SignWord {
    const char* sign;
    const char* word;
};
constexpr SignWord kSignWords[] = {{"〒", "郵便番号"}};

QString WordOfSign(const QString& text) {
    for (const SignWord& s : kSignWords)
        if (text == QString::fromUtf8(s.sign)) return QString::fromUtf8(s.word);
    return {};
}

// A label that says something: not a lone "/" or "～" between two fields.
QLabel* AsCaption(QWidget* w) {
    auto* label = qobject_cast<QLabel*>(w);
    if (!label) return nullptr;
    const QString text = SpokenText(*label);
    return HasWord(text) || !WordOfSign(text).isEmpty() ? label : nullptr;
}

bool IsNumber(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A caption as part of a name: without the colon that leads to what it names.
QString WithoutColon(QString text) {
    while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

QString HeadingWord(const QLabel& heading) { return WithoutColon(SpokenText(heading)); }

// A button with an icon or a sign (≪, ＞) for its text: its tip says what it does.
bool ShowsNoWord(const QAbstractButton& b) { return !HasWord(b.text()); }

// A button whose text is on it as its caption: not a tool button that shows only its icon; not a
// check box or a radio button, whose text is the caption of its own choice.
bool ShowsCaption(const QAbstractButton& b) {
    if (qobject_cast<const QCheckBox*>(&b) || qobject_cast<const QRadioButton*>(&b)) return false;
    if (const auto* tool = qobject_cast<const QToolButton*>(&b);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
        return false;
    return HasWord(b.text());
}

bool TakesFocus(const QWidget& w) { return w.focusPolicy() != Qt::NoFocus || w.focusProxy(); }

// A control that says nothing of itself: buttons and check boxes show their own text.
bool WantsCaption(const QWidget& w) {
    if (qobject_cast<const QLabel*>(&w) || !TakesFocus(w)) return false;
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) return b->text().trimmed().isEmpty();
    return true;
}

// A plain widget that only lines controls up, as a row of a grid does.
bool IsRowContainer(const QWidget& w) { return w.metaObject() == &QWidget::staticMetaObject && w.layout(); }

QWidget* FirstControl(QLayout* layout);

// The control a layout item stands for: the item's own control, or the first control of a row
// of controls. A control with its own text ends the search: the caption is not its.
QWidget* ControlOf(QLayoutItem* item) {
    if (!item) return nullptr;
    if (QWidget* w = item->widget()) {
        if (TakesFocus(*w)) return FocusEnd(w);
        return IsRowContainer(*w) ? FirstControl(w->layout()) : nullptr;
    }
    if (QLayout* l = item->layout()) return FirstControl(l);
    return nullptr;
}

QWidget* FirstControl(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* c = ControlOf(item)) return c;
        // A caption inside the row is a caption of what follows it, not of the row.
        if (AsCaption(item->widget())) return nullptr;
    }
    return nullptr;
}

// A fixed gap between a caption and its control does not part them; a stretch does.
bool IsGap(QLayoutItem* item) { return item->spacerItem() && item->expandingDirections() == Qt::Orientations(); }

class Linker {
public:
    explicit Linker(QWidget& window) : window_(window) {
        for (QLabel* l : window.findChildren<QLabel*>())
            if (l->buddy()) named_.insert(l->buddy());
        for (QWidget* w : window.findChildren<QWidget*>())
            if (!w->accessibleName().isEmpty()) named_.insert(w);
    }

    void Run() {
        const QList<QLayout*> layouts = window_.findChildren<QLayout*>();
        for (QLayout* layout : layouts)
            if (auto* grid = qobject_cast<QGridLayout*>(layout)) CaptionsInContext(*grid);
        for (QLayout* layout : layouts) {
            if (auto* grid = qobject_cast<QGridLayout*>(layout)) CaptionsBeside(*grid);
            else if (auto* form = qobject_cast<QFormLayout*>(layout)) CaptionsOf(*form);
            else CaptionsBefore(*layout);
        }
        for (QLayout* layout : layouts)
            if (auto* grid = qobject_cast<QGridLayout*>(layout)) CaptionsAbove(*grid);
        for (QLayout* layout : layouts)
            if (auto* grid = qobject_cast<QGridLayout*>(layout)) Headings(*grid);
        // As Qt names any other control alone in a group box by the box's title.
        for (QAbstractItemView* v : window_.findChildren<QAbstractItemView*>()) {
            const auto* group = qobject_cast<const QGroupBox*>(v->parentWidget());
            if (!group || named_.contains(v) || group->title().trimmed().isEmpty() ||
                group->findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly).size() != 1)
                continue;
            Name(v, group->title().remove(QLatin1Char('&')).simplified());
        }
        for (QAbstractButton* b : window_.findChildren<QAbstractButton*>())
            if (ShowsNoWord(*b) && TakesFocus(*b) && !named_.contains(b) && !b->toolTip().trimmed().isEmpty())
                Name(b, b->toolTip().trimmed());
        ButtonsThatShareACaption();
        ArrowsThatStepAField();
    }

private:
    // What a caption says of the control it names: its text, or what its place in the grid makes
    // of a caption that says too little alone (Spoken).
    QString Said(QLabel& caption) const { return said_.value(&caption, SpokenText(caption)); }

    void Link(QLabel* caption, QWidget* control) {
        if (!caption || !control || caption->buddy() || named_.contains(control) || !WantsCaption(*control)) return;
        caption->setBuddy(control);
        named_.insert(control);
        // The accessibility code finds a buddy among the control's siblings only, says its text as
        // it stands, and names a list or a table by its accessible name alone.
        if (control->parentWidget() != caption->parentWidget() || qobject_cast<QAbstractItemView*>(control) ||
            Said(*caption) != SpokenText(*caption))
            control->setAccessibleName(Said(*caption));
    }

    // Captions that say too little alone, as a user says them: a sign by its word (「〒」 is
    // 「郵便番号」); a number by the heading over the column of its field (「1」 under 「連名」 is
    // 「連名1」), else by its group box's title; a single character beside a field, set after a
    // heading of the row that names no field itself, before that heading (「余白：」「左」 is
    // 「左余白」).
    void CaptionsInContext(QGridLayout& grid) {
        for (int i = 0; i < grid.count(); ++i) {
            QLabel* caption = AsCaption(grid.itemAt(i)->widget());
            if (!caption) continue;
            const QString text = SpokenText(*caption);
            const Cell at = CellOf(grid, i);
            if (const QString word = WordOfSign(text); !word.isEmpty()) {
                said_.insert(caption, word);
            } else if (const QString number = WithoutColon(text); IsNumber(number)) {
                if (QLabel* heading = HeadingOver(grid, at.row, at.column + at.columns)) said_.insert(caption, HeadingWord(*heading) + number);
                else if (const auto* group = qobject_cast<const QGroupBox*>(caption->parentWidget()); group && HasWord(group->title()))
                    said_.insert(caption, group->title().remove(QLatin1Char('&')).simplified() + number);
            } else if (text.size() == 1 && text.front().isLetter() && at.column > 0) {
                if (QLabel* heading = RowHeading(grid, at.row, at.column - 1)) said_.insert(caption, text + HeadingWord(*heading));
            }
        }
    }

    // The caption at the head of the column of fields that starts below row.
    static QLabel* HeadingOver(QGridLayout& grid, int row, int column) {
        QLayoutItem* field = grid.itemAtPosition(row, column);
        const QWidget* control = field ? ControlOf(field) : nullptr;
        if (!control) return nullptr;
        for (int r = row - 1; r >= 0; --r) {
            QLayoutItem* above = grid.itemAtPosition(r, column);
            if (!above) return nullptr;
            if (QLabel* heading = AsCaption(above->widget())) return heading;
            const QWidget* same = ControlOf(above);
            if (!same || same->metaObject() != control->metaObject()) return nullptr;
        }
        return nullptr;
    }

    // A heading of the rows from row up that names no field of its own: the caption beside it is
    // another caption. The first caption up the column is the one.
    static QLabel* RowHeading(QGridLayout& grid, int row, int column) {
        for (int r = row; r >= 0; --r) {
            QLayoutItem* item = grid.itemAtPosition(r, column);
            if (!item) continue;
            QLabel* heading = AsCaption(item->widget());
            if (!heading) return nullptr;
            const Cell at = CellOf(grid, grid.indexOf(item));
            QLayoutItem* beside = grid.itemAtPosition(at.row, at.column + at.columns);
            return beside && AsCaption(beside->widget()) ? heading : nullptr;
        }
        return nullptr;
    }

    // Buttons that show one caption (the entry editor's 「編集」 beside each list, its toggles
    // 「印刷」 of each name) are told apart as a user tells them: by the tip that says what just that
    // one does.
    void ButtonsThatShareACaption() {
        QHash<QString, QList<QAbstractButton*>> byCaption;
        for (QAbstractButton* b : window_.findChildren<QAbstractButton*>())
            if (ShowsCaption(*b) && TakesFocus(*b) && b->window() == &window_)
                byCaption[b->text().remove(QLatin1Char('&')).simplified()].append(b);
        for (const QList<QAbstractButton*>& same : std::as_const(byCaption)) {
            if (same.size() < 2) continue;
            for (QAbstractButton* b : same) {
                const QString tip = b->toolTip().trimmed();
                const auto withTip = std::count_if(same.begin(), same.end(),
                                                   [&](const QAbstractButton* o) { return o->toolTip().trimmed() == tip; });
                if (!named_.contains(b) && !tip.isEmpty() && withTip == 1) Name(b, tip);
            }
        }
    }

    // The arrows of a box that steps the number of its field (the print dialogs' number boxes),
    // which show nothing a reader can say: by the field, named by now, and the way they step it
    // (「項目幅を増やす」).
    void ArrowsThatStepAField() {
        for (QToolButton* b : window_.findChildren<QToolButton*>()) {
            const Qt::ArrowType arrow = b->arrowType();
            if ((arrow != Qt::UpArrow && arrow != Qt::DownArrow) || HasWord(b->text()) || named_.contains(b)) continue;
            QWidget* box = b->parentWidget();
            QWidget* field = box && box->focusProxy() ? FocusEnd(box) : nullptr;
            QAccessibleInterface* said = field ? QAccessible::queryAccessibleInterface(field) : nullptr;
            const QString name = said ? WithoutColon(said->text(QAccessible::Name)) : QString();
            if (!name.isEmpty()) Name(b, name + QString::fromUtf8(arrow == Qt::UpArrow ? "を増やす" : "を減らす"));
        }
    }

    void Name(QWidget* control, const QString& name) {
        control->setAccessibleName(name);
        named_.insert(control);
    }

    // Beside it on the same rows: a taller control that merely starts on the caption's row (a
    // list beside a heading) is not the caption's. A check box that says which field it lets
    // change names the field beside it.
    void CaptionsBeside(QGridLayout& grid) {
        for (int i = 0; i < grid.count(); ++i) {
            QWidget* w = grid.itemAt(i)->widget();
            QLabel* caption = AsCaption(w);
            auto* check = qobject_cast<QCheckBox*>(w);
            if (!caption && !(check && !check->text().trimmed().isEmpty())) continue;
            const Cell at = CellOf(grid, i);
            const int next = IndexAt(grid, at.row, at.column + at.columns);
            if (next < 0) continue;
            const Cell beside = CellOf(grid, next);
            if (beside.row != at.row || beside.rows != at.rows) continue;
            QWidget* control = ControlOf(grid.itemAt(next));
            if (caption) Link(caption, control);
            else if (control && !named_.contains(control) && WantsCaption(*control))
                Name(control, check->text().remove(QLatin1Char('&')).trimmed());
        }
    }

    // A heading over the control that starts in its column on the row below.
    void CaptionsAbove(QGridLayout& grid) {
        for (int i = 0; i < grid.count(); ++i) {
            QLabel* caption = AsCaption(grid.itemAt(i)->widget());
            if (!caption || caption->buddy()) continue;
            const Cell at = CellOf(grid, i);
            const int next = IndexAt(grid, at.row + at.rows, at.column);
            if (next < 0 || CellOf(grid, next).column != at.column) continue;
            // Over a column of fields whose rows have captions of their own, it is the column's
            // heading (Headings).
            QLayoutItem* rowStart = at.column > 0 ? grid.itemAtPosition(at.row + at.rows, 0) : nullptr;
            if (rowStart && AsCaption(rowStart->widget())) continue;
            // So it is over a column of fields of one kind.
            QWidget* control = ControlOf(grid.itemAt(next));
            const int after = control ? IndexAt(grid, CellOf(grid, next).row + CellOf(grid, next).rows, at.column) : -1;
            const QWidget* second = after >= 0 ? ControlOf(grid.itemAt(after)) : nullptr;
            if (!second || second->metaObject() != control->metaObject()) Link(caption, control);
        }
    }

    struct Cell {
        int row, column, rows, columns;
    };
    static Cell CellOf(QGridLayout& grid, int index) {
        Cell c{};
        grid.getItemPosition(index, &c.row, &c.column, &c.rows, &c.columns);
        return c;
    }
    static int IndexAt(QGridLayout& grid, int row, int column) {
        QLayoutItem* item = grid.itemAtPosition(row, column);
        return item ? grid.indexOf(item) : -1;
    }

    void CaptionsOf(QFormLayout& form) {
        for (int row = 0; row < form.rowCount(); ++row) {
            QLayoutItem* label = form.itemAt(row, QFormLayout::LabelRole);
            if (label) Link(AsCaption(label->widget()), ControlOf(form.itemAt(row, QFormLayout::FieldRole)));
        }
    }

    // A row: the caption comes before its control; a column: above it.
    void CaptionsBefore(QLayout& layout) {
        for (int i = 0; i + 1 < layout.count(); ++i) {
            QLabel* caption = AsCaption(layout.itemAt(i)->widget());
            if (!caption) continue;
            int next = i + 1;
            while (next < layout.count() && IsGap(layout.itemAt(next))) ++next;
            if (next < layout.count()) Link(caption, ControlOf(layout.itemAt(next)));
        }
    }

    // A field of a grid with no caption beside it, under a column heading: 「<row caption> <heading>」,
    // or without row captions 「<heading> <its place in the column>」.
    void Headings(QGridLayout& grid) {
        for (int i = 0; i < grid.count(); ++i) {
            QWidget* control = ControlOf(grid.itemAt(i));
            if (!control || named_.contains(control) || !WantsCaption(*control)) continue;
            int row, column, rows, columns;
            grid.getItemPosition(i, &row, &column, &rows, &columns);
            // Up the column over fields of the same kind to the caption at its head.
            QLabel* heading = nullptr;
            int place = 1;
            for (int r = row - 1; r >= 0; --r, ++place) {
                QLayoutItem* above = grid.itemAtPosition(r, column);
                if (!above) break;
                if ((heading = AsCaption(above->widget()))) break;
                const QWidget* same = ControlOf(above);
                if (!same || same->metaObject() != control->metaObject()) break;
            }
            // A caption already linked beside its own control heads nothing.
            if (!heading || heading->buddy()) continue;
            QLabel* rowCaption = nullptr;
            if (QLayoutItem* first = column > 0 ? grid.itemAtPosition(row, 0) : nullptr) rowCaption = AsCaption(first->widget());
            // Its place only tells it from others of its kind in the column.
            bool alone = place == 1;
            if (QLayoutItem* below = alone ? grid.itemAtPosition(row + rows, column) : nullptr) {
                const QWidget* same = ControlOf(below);
                alone = !same || same->metaObject() != control->metaObject();
            }
            QString name = Said(*heading);
            if (rowCaption) name = Said(*rowCaption) + QLatin1Char(' ') + name;
            else if (!alone) name += QLatin1Char(' ') + QString::number(place);
            Name(control, name);
        }
    }

    QWidget& window_;
    QSet<QWidget*> named_;
    QHash<QLabel*, QString> said_;
};

// ----- What the screen reader is told ---------------------------------------------------------

// The caption linked to w, wherever in its window the caption lies.
QLabel* CaptionOf(const QWidget& w) {
    for (QLabel* l : w.window()->findChildren<QLabel*>())
        if (l->buddy() == &w && !SpokenText(*l).isEmpty()) return l;
    return nullptr;
}

// A top-level window says what it is by its window type, not by the class it is built on: Qt
// tells a plain widget as a pane and a dialog as a dialog even when either is the program's main
// window or a window of its own.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* w) : QAccessibleWidget(w) {}
    QAccessible::Role role() const override {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

// Qt names a combo box on this platform by the item it shows and drops its accessible name,
// leaving the name to a caption next to it in the same parent. The combo box is named by its
// accessible name or by its caption, wherever that lies, and says its item as its value.
class ComboAccessible final : public QAccessibleWidget {
public:
    explicit ComboAccessible(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("activated(int)"));
    }

    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }

    int childCount() const override { return Combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(Combo()->view());
        if (index == 1 && Combo()->isEditable()) return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == Combo()->view()) return 0;
        if (Combo()->isEditable() && child->object() == Combo()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (Combo()->isEditable() && Combo()->lineEdit()->rect().contains(Combo()->lineEdit()->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }
    // The editable box is its edit's focus proxy: the edit is what has the focus.
    QAccessibleInterface* focusChild() const override { return Combo()->isEditable() ? child(1) : nullptr; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                if (!Combo()->accessibleName().isEmpty()) return Combo()->accessibleName();
                if (const QLabel* caption = CaptionOf(*Combo())) return SpokenText(*caption);
                // As Qt names any other control in a group box of its own.
                if (const auto* group = qobject_cast<const QGroupBox*>(Combo()->parentWidget()); group && !group->title().isEmpty())
                    return group->title().remove(QLatin1Char('&'));
                return Value();
            case QAccessible::Value:
                return Value();
            case QAccessible::Accelerator:
                return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = Combo()->view() && Combo()->view()->isVisible();
        s.editable = Combo()->isEditable();
        return s;
    }

    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        if (!(match & QAccessible::Label)) return found;
        if (QLabel* caption = CaptionOf(*Combo()); caption && caption->parentWidget() != Combo()->parentWidget())
            found.emplace_back(QAccessible::queryAccessibleInterface(caption), QAccessible::Label);
        return found;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return QAccessibleWidget::doAction(action);
        if (Combo()->view() && Combo()->view()->isVisible()) Combo()->hidePopup();
        else Combo()->showPopup();
    }

private:
    QString Value() const { return Combo()->isEditable() ? Combo()->lineEdit()->text() : Combo()->currentText(); }
};

constexpr const char* kPageTab = "qvPageTab";

// A button that turns pages: a tab, selected while it is down, pressed to show its page.
class PageTabAccessible final : public QAccessibleWidget {
public:
    explicit PageTabAccessible(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::PageTab) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && Button()->accessibleName().isEmpty()) return Button()->text().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = Button()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) Button()->click();
    }
};

QAccessibleInterface* ProgramAccessibles(const QString& key, QObject* object) {
    if (!object || !object->isWidgetType() || key != QLatin1String(object->metaObject()->className())) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return new ComboAccessible(combo);
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->property(kPageTab).toBool())
        return new PageTabAccessible(button);
    // The program's own windows and dialogs; a tool window is no window of its own to a reader.
    if (!IsProgramWindow(*w) || w->windowType() == Qt::Tool) return nullptr;
    return new WindowAccessible(w);
}

// Each window links its captions as it shows, so that what the form adds up to then is named: the
// program's windows and Qt's dialogs alike.
class CaptionLinker final : public WindowFollower {
public:
    void Shown(QWidget& window, WindowKind) override { LinkCaptions(window); }
};

}  // namespace

void LinkCaptions(QWidget& window) { Linker(window).Run(); }

void ShowAsPageTab(QAbstractButton& button) {
    button.setProperty(kPageTab, true);
    // What a screen reader was told of it so far (as its text was set) is made anew.
    if (QAccessibleInterface* told = QAccessible::queryAccessibleInterface(&button); told && told->role() != QAccessible::PageTab)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
}

void ExposeWindowsToScreenReaders() {
    static CaptionLinker linker;
    static bool factory = false;
    FollowWindows(linker);
    if (!std::exchange(factory, true)) QAccessible::installFactory(&ProgramAccessibles);
}

}  // namespace qv
