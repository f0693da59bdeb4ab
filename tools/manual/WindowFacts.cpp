#include "tools/manual/WindowFacts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QBoxLayout>
#include <QGridLayout>

#include <algorithm>
#include <vector>

#include "app/books/AdrsListDefs.h"
#include "app/listtools/AdrsSch.h"
#include "app/settingsdialog/EnvModel.h"
#include "dataexchange/FExpPw.h"
#include "editors/document/EditorSettings.h"
#include "entry/InputLst.h"
#include "printdialogs/core/AddInfo.h"
#include "entry/saving/EntrySaving.h"
#include "platform/InputMethod.h"
#include "printdialogs/SenderData.h"
#include "printdialogs/core/ListPrtSettings.h"
#include "printdialogs/core/PrtEdits.h"
#include "search/SearchNames.h"
#include "tools/manual/ManualText.h"
#include "tools/manual/ManualWindows.h"

namespace qv::manual {

QWidget* TextField(QWidget* field) {
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit()) return combo->lineEdit();
    if (qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field) || qobject_cast<QTextEdit*>(field)) return field;
    return nullptr;
}

namespace {

int Length(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return int(line->text().size());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return int(plain->toPlainText().size());
    if (auto* rich = qobject_cast<QTextEdit*>(field)) return int(rich->toPlainText().size());
    return -1;
}

void Clear(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->clear();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->clear();
    if (auto* rich = qobject_cast<QTextEdit*>(field)) rich->clear();
}

QString Text(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(field)) return rich->toPlainText();
    return {};
}

void SetText(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->setText(text);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->setPlainText(text);
    if (auto* rich = qobject_cast<QTextEdit*>(field)) rich->setPlainText(text);
}

bool ReadOnly(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(field)) return rich->isReadOnly();
    return true;
}

// Longer than any limit of the program's fields (a memo: 1000 bytes), in full-width characters; a
// field that takes no full-width text is typed key by key, no longer than any of those (a path:
// 260 bytes).
constexpr int kProbe = 600;
constexpr int kHalfWidthProbe = 300;

// One line of facts.tsv: no tab, no line break; the stage's home (HOME while the stage lives) as the
// user's, as the pictures show it, so that the manual is the same from any build folder.
std::string Cell(QString text) {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) text.replace(home, QString::fromUtf8(kUsersHome));
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString();
}

// A caption as the pages name it: the mnemonic and "..." gone, a rich text's marks left out.
std::string Caption(const QString& text) {
    QString plain = text;
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        plain = doc.toPlainText();
    }
    return StripMnemonic(Cell(plain));
}

std::vector<std::string> ComboItems(const QComboBox& combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i) items.push_back(Cell(combo.itemText(i)));
    return items;
}

std::string CheckedFact(bool checked) { return checked ? "チェックされています" : "チェックされていません"; }

// The radio buttons a group box or a button group holds, in their order.
std::vector<QRadioButton*> Radios(const QList<QAbstractButton*>& buttons) {
    std::vector<QRadioButton*> radios;
    for (QAbstractButton* b : buttons)
        if (auto* r = qobject_cast<QRadioButton*>(b)) radios.push_back(r);
    return radios;
}

void AddGroup(const std::vector<QRadioButton*>& radios, int context, const std::string& name, FactTable& table) {
    if (radios.empty() || name.empty()) return;
    std::vector<std::string> items;
    std::string first;
    for (QRadioButton* r : radios) {
        items.push_back(Caption(r->text()));
        if (r->isChecked()) first = items.back();
    }
    table.Add(context, name, "items", ItemsFact(items));
    if (!first.empty()) table.Add(context, name, "first", QuotedFact(first));
}

// digits: the field's value is a whole number never below 0, whatever characters it lets be typed.
void AddLimit(QWidget* control, int context, const std::string& name, FactTable& table, QWidget* field = nullptr,
              bool digits = false) {
    if (!field) field = TextField(control);
    if (!field || ReadOnly(field)) return;
    // A field the window keeps disabled in this state takes typing in another: enabled for the
    // measuring when it is disabled itself (not through its parent), and disabled again.
    const bool enabled = !control->testAttribute(Qt::WA_ForceDisabled);
    if (!enabled) control->setEnabled(true);
    if (field->isEnabled()) {
        const QString had = Text(field);
        const FieldLimit limit = MeasureLimit(field);
        SetText(field, had);
        // A field with the input method off (a number, an address) takes no full-width text as a
        // user types it, whatever a paste would leave in it.
        const bool halfWidth = limit.numbers || !field->testAttribute(Qt::WA_InputMethodEnabled);
        if (limit.limited)
            table.Add(context, name, "len", LengthFact(halfWidth ? 0 : limit.full, limit.half, limit.digitsOnly || digits));
    }
    if (!enabled) control->setEnabled(false);
}

// The layout that holds widget, searched down from layout.
QLayout* HoldingLayout(QLayout* layout, QWidget* widget) {
    if (!layout) return nullptr;
    if (layout->indexOf(widget) >= 0) return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* found = HoldingLayout(layout->itemAt(i)->layout(), widget)) return found;
    return nullptr;
}

// The unit a field's value is in, where the window puts it as a label right after the field ("mm"):
// a word of letters or a percent sign, no caption.
std::string UnitBeside(QWidget* field) {
    QLayout* layout = field->parentWidget() ? HoldingLayout(field->parentWidget()->layout(), field) : nullptr;
    if (!layout) return {};
    QLayoutItem* next = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(field), &row, &column, &rows, &columns);
        next = grid->itemAtPosition(row, column + columns);
    } else {
        const int at = layout->indexOf(field) + 1;
        next = at < layout->count() ? layout->itemAt(at) : nullptr;
    }
    auto* label = next ? qobject_cast<QLabel*>(next->widget()) : nullptr;
    static const QRegularExpression unit(QStringLiteral("^([A-Za-z]+|%|％)$"));
    return label && unit.match(label->text().trimmed()).hasMatch() ? Cell(label->text().trimmed()) : std::string();
}

void AddControl(QWidget* w, int context, FactTable& table, bool measuring) {
    const std::string name = w->objectName().toStdString();
    if (measuring) {
        // The limits after every other fact: leaving a field may change another control's state.
        if (auto* number = qobject_cast<TPrtNumberEdit*>(w))
            AddLimit(number, context, name, table, number->Editor(), !number->IsDecimal() && number->Minimum() >= 0);
        else if (TextField(w))
            AddLimit(w, context, name, table);
        return;
    }
    if (!w->toolTip().isEmpty()) table.Add(context, name, "tip", QuotedFact(Caption(w->toolTip())));
    if (auto* number = qobject_cast<TPrtNumberEdit*>(w)) {
        // The print dialogs' own number field: a decimal one keeps tenths and shows one decimal.
        const auto shown = [&](int v) { return number->IsDecimal() ? FormatTenths(v) : std::to_string(v); };
        table.Add(context, name, "range", shown(number->Minimum()) + "～" + shown(number->Maximum()) + UnitBeside(w));
        table.Add(context, name, "first", QuotedFact(Cell(number->Text())));
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (!label->text().isEmpty()) table.Add(context, name, "caption", QuotedFact(Caption(label->text())));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const std::string caption = Caption(button->text());
        if (caption.empty() && !button->toolTip().isEmpty()) table.Add(context, name, "button", Caption(button->toolTip()));
        if (caption.empty()) return;
        table.Add(context, name, "button", caption);
        table.Add(context, name, "caption", QuotedFact(caption));
        if (qobject_cast<QCheckBox*>(w)) table.Add(context, name, "first", CheckedFact(button->isChecked()));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        table.Add(context, name, "caption", QuotedFact(Caption(group->title())));
        if (group->isCheckable()) table.Add(context, name, "first", CheckedFact(group->isChecked()));
        AddGroup(Radios(group->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)), context, name, table);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        table.Add(context, name, "items", ItemsFact(ComboItems(*combo)));
        table.Add(context, name, "first", QuotedFact(Cell(combo->currentText())));
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(Cell(list->item(i)->text()));
        table.Add(context, name, "items", ItemsFact(items));
        if (list->currentItem()) table.Add(context, name, "first", QuotedFact(Cell(list->currentItem()->text())));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        // A tree's items as a user reads them down the tree, its branches open.
        std::vector<std::string> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) items.push_back(Cell((*it)->text(0)));
        table.Add(context, name, "items", ItemsFact(items));
        if (tree->currentItem()) table.Add(context, name, "first", QuotedFact(Cell(tree->currentItem()->text(0))));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        std::vector<std::string> items;
        for (int i = 0; i < tabs->count(); ++i) {
            items.push_back(Caption(tabs->tabText(i)));
            if (!tabs->widget(i)->objectName().isEmpty())
                table.Add(context, tabs->widget(i)->objectName().toStdString(), "caption", QuotedFact(items.back()));
        }
        table.Add(context, name, "items", ItemsFact(items));
        if (tabs->currentIndex() >= 0) table.Add(context, name, "first", QuotedFact(items[std::size_t(tabs->currentIndex())]));
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        const std::string unit = Cell(spin->suffix().trimmed());
        table.Add(context, name, "range", std::to_string(spin->minimum()) + "～" + std::to_string(spin->maximum()) + unit);
        table.Add(context, name, "first", QuotedFact(Cell(spin->text())));
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
        const std::string unit = Cell(dspin->suffix().trimmed());
        const auto number = [&](double v) { return Cell(QString::number(v, 'f', dspin->decimals())); };
        table.Add(context, name, "range", number(dspin->minimum()) + "～" + number(dspin->maximum()) + unit);
        table.Add(context, name, "first", QuotedFact(Cell(dspin->text())));
    } else if (TextField(w)) {
        table.Add(context, name, "first", QuotedFact(Cell(Text(w))));
    }
}

// The captions of the menus an action stands in, from the menu bar down.
bool MenuPath(QMenu* menu, const QAction* action, std::vector<std::string>& path) {
    for (QAction* a : menu->actions()) {
        if (a == action) {
            path.push_back(Caption(a->text()));
            return true;
        }
        if (a->menu()) {
            path.push_back(Caption(a->text()));
            if (MenuPath(a->menu(), action, path)) return true;
            path.pop_back();
        }
    }
    return false;
}

// The menu path of action from window's menu bar, empty when no menu holds it.
std::vector<std::string> MenuPathOf(QWidget& window, const QAction* action) {
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (QAction* top : bar->actions()) {
            std::vector<std::string> path{Caption(top->text())};
            if (top == action) return path;
            if (top->menu() && MenuPath(top->menu(), action, path)) return path;
        }
    return {};
}

void AddAction(QWidget& window, QAction* action, int context, FactTable& table) {
    const std::string name = action->objectName().toStdString();
    const std::string caption = Caption(action->text());
    if (!caption.empty()) table.Add(context, name, "button", caption);
    if (!action->shortcut().isEmpty())
        table.Add(context, name, "key", Cell(action->shortcut().toString(QKeySequence::PortableText)));
    if (!action->toolTip().isEmpty() && action->toolTip() != action->text().remove(QLatin1Char('&')))
        table.Add(context, name, "tip", QuotedFact(Caption(action->toolTip())));
    std::vector<std::string> path = MenuPathOf(window, action);
    // An action that heads a submenu stands in no menu itself: the submenu of its caption does.
    if (path.empty() && !action->text().isEmpty())
        for (QMenu* sub : window.findChildren<QMenu*>())
            if (sub->title() == action->text() && !(path = MenuPathOf(window, sub->menuAction())).empty()) break;
    if (!path.empty()) table.Add(context, name, "menu", MenuFact(path));
}

// A named menu: its title, and where it stands from the menu bar.
void AddMenu(QWidget& window, QMenu* menu, int context, FactTable& table) {
    const std::string name = menu->objectName().toStdString();
    if (menu->title().isEmpty()) return;
    table.Add(context, name, "caption", QuotedFact(Caption(menu->title())));
    const std::vector<std::string> path = MenuPathOf(window, menu->menuAction());
    if (!path.empty()) table.Add(context, name, "menu", MenuFact(path));
}

}  // namespace

namespace {

// What the field keeps once the user leaves it: some fields cut to their limit only then (a name
// kept in bytes, cut as the focus leaves). The print dialogs' number field commits its value as it
// is left, which is no cut of what it keeps while typed.
int LengthLeft(QWidget* field, bool leave) {
    if (leave) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        QApplication::processEvents();
    }
    return Length(field);
}

}  // namespace

int KeptFullWidth(QWidget* field, int count, bool leave) {
    const QString text(count, QChar(0x3042));  // あ
    Clear(field);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
    QApplication::processEvents();
    const int typed = LengthLeft(field, leave);
    Clear(field);
    QApplication::clipboard()->setText(text);
    QTest::keySequence(field, QKeySequence::Paste);
    QApplication::processEvents();
    return std::max(typed, LengthLeft(field, leave));
}

int KeptHalfWidth(QWidget* field, int count, bool leave) {
    int most = 0;
    for (const QString& probe : {QStringLiteral("12-"), QStringLiteral("1"), QStringLiteral("a")}) {
        Clear(field);
        QString typed;
        for (int i = 0; i < count; ++i) typed += probe.at(i % probe.size());
        QTest::keyClicks(field, typed);
        most = std::max(most, LengthLeft(field, leave));
    }
    return most;
}

FieldLimit MeasureLimit(QWidget* field) {
    FieldLimit limit;
    const auto keeps = [&](const char* typed) {
        Clear(field);
        QTest::keyClicks(field, QString::fromLatin1(typed));
        return Length(field) > 0;
    };
    // A field of text may cut only as it is left (a name kept in bytes); a field for a number
    // (the print dialogs' own among them) puts its value right as it is left, which is no cut of
    // what it keeps.
    const bool mayLeave = !qobject_cast<TPrtNumberEdit*>(field->parentWidget()) && !IsNumberInput(*field) && keeps("a");
    limit.full = KeptFullWidth(field, kProbe);
    const int fullLeft = mayLeave && limit.full > 0 ? KeptFullWidth(field, kProbe, true) : limit.full;
    const bool leave = fullLeft < limit.full;
    limit.full = fullLeft;
    if (limit.full >= kProbe) return limit;
    const int probe = limit.full > 0 ? 2 * limit.full + 5 : kHalfWidthProbe;
    limit.half = KeptHalfWidth(field, probe, leave);
    if (limit.half <= 0 || limit.half >= probe) return limit;
    limit.limited = true;
    limit.numbers = !keeps("a");
    limit.digitsOnly = limit.numbers && !keeps("-");
    Clear(field);
    return limit;
}

void AddWindowFacts(QWidget& window, int context, FactTable& table) {
    table.Add(context, "", "title", QuotedFact(Cell(window.windowTitle())));
    // A help context's windows apart, by name (a page of two windows names each one's title, and a
    // control of one of them as Window/control where two windows have one of that name).
    const QString name = window.objectName().isEmpty() ? QString::fromLatin1(window.metaObject()->className()) : window.objectName();
    const std::string windowName = name.section(QStringLiteral("::"), -1).toStdString();
    table.Add(context, windowName, "title", QuotedFact(Cell(window.windowTitle())));
    FactTable own;
    AddControlFacts(window, context, own);
    for (const auto& [key, value] : own.Entries()) {
        table.Add(context, std::get<1>(key), std::get<2>(key), value);
        table.Add(context, windowName + "/" + std::get<1>(key), std::get<2>(key), value);
    }
}

void AddControlFacts(QWidget& window, int context, FactTable& table) {
    for (const bool measuring : {false, true})
        for (QWidget* w : window.findChildren<QWidget*>()) {
            if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                if (!measuring) AddMenu(window, menu, context, table);
            } else {
                AddControl(w, context, table, measuring);
            }
        }
    for (QButtonGroup* group : window.findChildren<QButtonGroup*>())
        AddGroup(Radios(group->buttons()), context, group->objectName().toStdString(), table);
    for (QAction* action : window.findChildren<QAction*>())
        if (!action->objectName().isEmpty() && !action->objectName().startsWith(QLatin1String("qt_")))
            AddAction(window, action, context, table);
}

void AddProgramConstants(FactTable& table) {
    // name, the program's own constant, the unit a page counts it in
    struct Constant {
        const char* name;
        long long value;
        const char* unit;
    };
    const Constant constants[] = {
        {"kKeywordCount", kKeywordCount, "つ"},
        {"kProtectMemoCount", kProtectMemoCount, "個"},
        {"kViewGroupCount", kViewGroupCount, "個"},
        {"kMaxHisCount", kMaxHisCount, "件"},
        {"kNameHistoryRows", kNameHistoryRows, "件"},
        {"TAddressSearch::kMaxItems", TAddressSearch::kMaxItems, "件"},
        {"kEntryNumberDigits", kEntryNumberDigits, "桁"},
        {"kSenderJoints", kSenderJoints, "人"},
        {"kSenderContacts", kSenderContacts, "つ"},
        {"kMinPasswordBytes", kMinPasswordBytes, "文字"},
        {"kMaxPasswordBytes", kMaxPasswordBytes, "文字"},
        {"kMaxRecentFiles", static_cast<long long>(kMaxRecentFiles), "つ"},
        {"TAdditionInfoDialog::kItemCount", TAdditionInfoDialog::kItemCount, "つ"},
        {"TAdditionInfoDialog::kItemChars", TAdditionInfoDialog::kItemChars, "文字"},
    };
    for (const Constant& c : constants) table.Add(0, c.name, "count", std::to_string(c.value) + c.unit);
    // A list's names, in bytes of Shift-JIS: as a limit of either width.
    for (std::size_t kind = 0; kind < kInputListNameBytes.size(); ++kind)
        table.Add(0, "kInputListNameBytes[" + std::to_string(kind) + "]", "count",
                  LengthFact(kInputListNameBytes[kind] / 2, kInputListNameBytes[kind], false));
}

}  // namespace qv::manual
