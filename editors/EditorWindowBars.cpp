// The editors' window as built: its menu bar, the card's pop-up menu, the tool bars and the status
// bar. What the window does with them is in EditorWindow.cpp.
#include "editors/EditorWindow.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string_view>
#include <stdexcept>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "editors/EditorActions.h"
#include "editors/EditorPopup.h"
#include "app/books/DBInfo.h"
#include "printmodel/IllustRect.h"
#include "platform/IniFile.h"
#include "printmodel/LimitedScrollBox.h"
#include "platform/MessageBoxService.h"
#include "app/widgets/PaintPanel.h"
#include "editors/PictureCommands.h"
#include "editors/ProgramDialogs.h"
#include "editors/ProgramServices.h"
#include "printmodel/PrtInfo.h"
#include "platform/QtText.h"
#include "printdialogs/SenderData.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"
#include "editors/ObjectCommands.h"
#include "app/listwindow/AdrsList.h"
#include "printdialogs/LytPrt.h"
#include "editors/PrintCommands.h"
#include "editors/EditorCanvas.h"
#include "editors/CanvasEditing.h"
#include "editors/EditingInstall.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

// A tool button that shows its action's caption without the accelerator.
QString ButtonText(const char* caption) {
    // Cuts at the first opening bracket, where the accelerator part starts: "印刷領域の表示(&P)" becomes
    // "印刷領域の表示". A caption without a bracket has index -1 and is returned whole.
    QString s = U(caption);
    const int amp = s.indexOf(u'(');
    return amp < 0 ? s : s.left(amp);
}

// The small pictures of the view buttons: the printable range (a dotted frame), the grid (dots)
// and the snapping to it (a frame corner on a dot).
QIcon ViewGlyph(int which) {
    QPixmap pixmap(16, 16);
    // A new pixmap's content is undefined, so it is cleared first; transparency lets the button's
    // own background show through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(40, 40, 40), 1, which == 0 ? Qt::DotLine : Qt::SolidLine));
    if (which == 0) p.drawRect(2, 2, 11, 11);
    // The dots sit at 2, 6, 10 and 14 in both directions, sixteen in all. The snapping picture,
    // which is 2, draws them too and adds its corner on top.
    if (which >= 1)
        for (int x = 2; x < 16; x += 4)
            for (int y = 2; y < 16; y += 4) p.drawPoint(x, y);
    // The corner starts at (6, 6) and both arms end at 14, so the start and the ends all lie on
    // grid dots.
    if (which == 2) {
        p.setPen(QPen(QColor(0, 0, 160), 2));
        p.drawLine(6, 6, 14, 6);
        p.drawLine(6, 6, 6, 14);
    }
    return QIcon(pixmap);
}

}  // namespace

// Needs the actions to exist, because every entry is looked up by name. It has to run before
// BuildToolBars, which finds GridPopupMenu among the window's children.
void TEditorWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    // Adds the named actions this editor has; "-" a separator, a name with a trailing '>' the
    // sub-menu of that parent action filled with the names up to "<".
    auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
        // The back of the stack is the menu being filled: a name with '>' pushes its sub-menu and
        // "<" returns to the parent. Each '>' needs its own "<"; one "<" too many would pop the
        // outermost menu and leave nothing to add to. An empty name is not allowed, since its last
        // character is read.
        std::vector<QMenu*> stack{menu};
        for (const char* name : names) {
            const std::string_view n(name);
            if (n == "-") {
                stack.back()->addSeparator();
            } else if (n == "<") {
                stack.pop_back();
            } else if (n.back() == '>') {
                const std::string parent(n.substr(0, n.size() - 1));
                QAction* a = Action(parent.c_str());
                // The sub-menu is made and pushed even when no action has the parent's name, so
                // the "<" further on still closes the right level.
                QMenu* sub = stack.back()->addMenu(a ? a->text() : QString());
                const QString subName = parent == "actRecent" ? QStringLiteral("mmiRecent")
                                        : parent == "actGrid" ? QStringLiteral("mmiGrid")
                                                              : QString::fromStdString(parent) + "Menu";
                // The object name is what later lookups go by. BuildPopupMenu appends "Menu" to an
                // action name, so the sub-menu of actZOrder has to be called actZOrderMenu;
                // mmiRecent and mmiGrid are the two exceptions.
                sub->setObjectName(subName);
                if (a) {
                    sub->menuAction()->setStatusTip(a->statusTip());
                    // The parent action's enabling reaches its sub-menu.
                    connect(a, &QAction::changed, sub, [a, sub] { sub->menuAction()->setEnabled(a->isEnabled()); });
                }
                stack.push_back(sub);
            } else if (QAction* a = Action(name)) {
                stack.back()->addAction(a);
            }
        }
    };
    QMenu* file = bar->addMenu(U("ファイル(&F)"));
    file->setObjectName("mmiFile");
    // The "<" directly after "actRecent>" leaves the recent-files sub-menu empty at this point;
    // only its place in the File menu is fixed here.
    fill(file, {"actNew", "actOpen", "actRecent>", "<", "actClose", "-", "actSave", "actSaveAs", "-", "actFormat",
                "actPrintSet", "actPrint", "-", "actExit"});
    // Can only be found once fill has created and named the sub-menu.
    mmiRecent_ = findChild<QMenu*>("mmiRecent");

    QMenu* edit = bar->addMenu(U("編集(&E)"));
    edit->setObjectName("mmiEdit");
    fill(edit, {"actUndo", "actRedo", "-", "actCopy", "actPaste", "actDelete", "-", "actBackImage", "pmiBackClear",
                "actIllust", "actWord", "actFigure", "actQRCode", "-", "actSender", "actSenderEdit", "actEditData",
                "actBarcodeSet", "actAdditionSet", "-", "actFont", "actDetail", "actDataForm", "-", "mmiMove>",
                "actFirst", "actPrior", "actNext", "actLast", "<", "actRectPos>", "actPaperCenterV", "actPaperCenterH",
                "actPaperCenter", "<", "actRectUnite>", "actEqualPaperH", "actEqualPaperV", "actEqualEndsH",
                "actEqualEndsV", "-", "actRectTop", "actRectBottom", "actRectRight", "actRectLeft", "actRectCenterV",
                "actRectCenterH", "actRectCenter", "-", "actRectWidth", "actRectHeight", "actRectSize", "<",
                "actZOrder>", "actTop", "actUp", "actDown", "actBottom", "<", "actDefaultLayout"});

    QMenu* view = bar->addMenu(U("表示(&V)"));
    view->setObjectName("mmiView");
    fill(view, {"mmiToolBar", "-", "mmiRatio>", "mmiPaperSize", "mmi200", "mmi175", "mmi150", "mmi125", "mmi100",
                "mmi75", "mmi50", "<", "actPrintRange", "actGrid>", "actGridNone", "actGridSmall", "actGridNomal",
                "actGridBig", "<", "actAdjustGrid", "-", "actAdrsList", "actAdrsView"});
    // The grid button's drop-down offers the same four choices.
    auto* gridPopup = new QMenu(this);
    gridPopup->setObjectName("GridPopupMenu");
    // The drop-down holds the same QAction objects as the View menu, so check marks and enabling
    // agree without any copying.
    for (const char* name : kGridActionNames) gridPopup->addAction(Action(name));

    QMenu* option = bar->addMenu(U("オプション(&O)"));
    option->setObjectName("mmiOption");
    option->addAction(Action("mmiShowMenu"));

    // Comes last because the pop-up reuses sub-menus that the fill calls above have created,
    // finding them by object name.
    BuildPopupMenu();
}

void TEditorWindow::BuildPopupMenu() {
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName("PopupMenu");
    for (const PopupItemDef& def : PopupItems(Identity())) {
        QAction* item = nullptr;
        if (!def.action) {
            item = popupMenu_->addSeparator();
            item->setObjectName(QString::fromLatin1(def.item));
        } else if (std::string_view(def.item) == def.action) {
            item = Action(def.action);
            if (item) popupMenu_->addAction(item);
        } else if (auto* sub = findChild<QMenu*>(QString::fromLatin1(def.action) + "Menu")) {
            // A sub-menu parent brings its sub-menu along.
            item = popupMenu_->addMenu(sub);
        } else {
            // Other items stand for an action: they run it and take its state when the menu opens,
            // while their visibility is the pop-up's own.
            item = new QAction(this);
            item->setObjectName(QString::fromLatin1(def.item));
            if (def.caption) item->setText(U(def.caption));
            // The target is read from the item's data at the moment of the click, not captured
            // here, because PreparePopup may bind the item to another action each time the menu
            // opens. With no target the click does nothing.
            connect(item, &QAction::triggered, this, [this, item] {
                const QString target = item->data().toString();
                if (QAction* a = target.isEmpty() ? nullptr : findChild<QAction*>(target)) a->trigger();
            });
            item->setData(QString::fromLatin1(def.action));
            popupMenu_->addAction(item);
        }
        // Entries whose action this editor lacks are left out, so PreparePopup can use each item
        // without a null check. The entry's address is kept, so the table must live as long as the
        // window.
        if (item) popupItems_.push_back({&def, item});
    }
    connect(popupMenu_, &QMenu::aboutToShow, this, [this] { PreparePopup(); });
}

void TEditorWindow::PreparePopup() {
    UpdateActions();
    const EditorIdentity id = Identity();
    const int kind = CurrentObjectKind();
    for (const auto& [def, item] : popupItems_) {
        const bool shown = PopupItemVisible(id, kind, def->item);
        if (!def->action || (std::string_view(def->item) == def->action) || item->menu()) {
            item->setVisible(shown);
            continue;
        }
        std::string target = def->action;
        // This item has no fixed action: the kind of the current object picks it. When
        // ViewSetAction returns null, no action is looked up and the item ends up disabled and
        // hidden.
        if (std::string_view(def->item) == "pmiViewSet") {
            const char* bound = ViewSetAction(kind);
            target = bound ? bound : "";
        }
        QAction* a = target.empty() ? nullptr : Action(target.c_str());
        item->setData(QString::fromStdString(target));
        // A caption from the table wins; otherwise the item takes the action's present text, which
        // may differ from one opening to the next.
        if (!def->caption && a) item->setText(a->text());
        // Checkable is set before checked, since a check mark only counts on a checkable item.
        // Setting it does not emit triggered, so copying the state never runs the command.
        item->setCheckable(a && a->isCheckable());
        item->setChecked(a && a->isChecked());
        item->setEnabled(a && a->isEnabled());
        // Both have to agree: the pop-up's table for the current object, and the action's own
        // visibility rule.
        item->setVisible(shown && a && a->isVisible());
    }
}

// popup() returns at once without waiting for a choice. PreparePopup runs through aboutToShow, so
// callers need not prepare the items themselves.
void TEditorWindow::ShowCardPopup(const QPoint& globalPos) { popupMenu_->popup(globalPos); }

// Builds the two tool rows and then the central widget that holds them above the paper view. The
// actions and GridPopupMenu must exist already: addButton uses its action without a null check.
void TEditorWindow::BuildToolBars() {
    pnlToolBar_ = new QWidget(this);
    pnlToolBar_->setObjectName("pnlToolBar");
    auto* column = new QVBoxLayout(pnlToolBar_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    mainToolBar_ = new QToolBar(pnlToolBar_);
    mainToolBar_->setObjectName("MainToolBar");
    mainToolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const struct {
        const char* name;
        const char* text;
        const char* action;
    } buttons[] = {{"tbtnNew", "新規", "actNew"}, {"tbtnOpen", "開く", "actOpen"}, {"tbtnSave", "保存", "actSave"},
                   {"tbtnPrint", "印刷", "actPrint"}};
    // The buttons keep their own short captions: they follow their action's state, not its text.
    auto addButton = [](QToolBar* bar, const char* name, const QString& text, QAction* action) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        // The style is copied once from the bar, so a bar's style has to be set before its buttons
        // are added.
        b->setToolButtonStyle(bar->toolButtonStyle());
        b->setCheckable(action->isCheckable());
        auto sync = [b, action] {
            b->setEnabled(action->isEnabled());
            b->setToolTip(action->toolTip());
            b->setStatusTip(action->statusTip());
            if (action->isCheckable()) b->setChecked(action->isChecked());
        };
        // The changed signal only reports later changes, so the first state is copied by hand.
        sync();
        QObject::connect(action, &QAction::changed, b, sync);
        // Listens to clicked and not to toggled: sync calls setChecked, which emits toggled, and
        // would otherwise trigger the action again.
        QObject::connect(b, &QToolButton::clicked, action, [action] { action->trigger(); });
        bar->addWidget(b);
        return b;
    };
    for (const auto& b : buttons) addButton(mainToolBar_, b.name, U(b.text), Action(b.action));

    // The spacer keeps the exit button at the right end and holds the view tool bar against its
    // right edge.
    pnlSpacer_ = new QWidget(mainToolBar_);
    pnlSpacer_->setObjectName("pnlSpacer");
    pnlSpacer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pnlSpacer_->setMinimumWidth(0);
    pnlSpacer_->installEventFilter(this);
    // Order in the bar matters: the four file buttons come before the spacer and the exit button
    // is added after it, so the spacer's stretching pushes the exit button to the right.
    mainToolBar_->addWidget(pnlSpacer_);
    // The view tool bar is a child of the spacer but in no layout, so Qt neither places nor sizes
    // it when the spacer changes; the window has to do that itself.
    viewToolBar_ = new QToolBar(pnlSpacer_);
    viewToolBar_->setObjectName("ViewToolBar");
    viewToolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    viewToolBar_->addWidget(new QLabel(U("表示"), viewToolBar_));
    auto* ratio = new QComboBox(viewToolBar_);
    ratio->setObjectName("cbxRatio");
    ratio->setMinimumContentsLength(6);
    viewToolBar_->addWidget(ratio);
    addButton(viewToolBar_, "tbtnPrintRange", ButtonText("印刷領域の表示(&P)"), Action("actPrintRange"))
        ->setIcon(ViewGlyph(0));
    auto* gridButton = new QToolButton(viewToolBar_);
    gridButton->setObjectName("tbtnGrid");
    gridButton->setToolTip(ButtonText("グリッドの表示(&G)"));
    gridButton->setIcon(ViewGlyph(1));
    gridButton->setMenu(findChild<QMenu*>("GridPopupMenu"));
    gridButton->setPopupMode(QToolButton::InstantPopup);
    viewToolBar_->addWidget(gridButton);
    addButton(viewToolBar_, "tbtnAdjustGrid", ButtonText("グリッドに合わせる(&L)"), Action("actAdjustGrid"))
        ->setIcon(ViewGlyph(2));
    viewToolBar_->adjustSize();
    // Without a layout the spacer does not learn its child's height, so the row is told here to
    // stay tall enough for the view tool bar.
    pnlSpacer_->setMinimumHeight(viewToolBar_->sizeHint().height());

    addButton(mainToolBar_, "tbtnExit", U("終了"), Action("actExit"));
    column->addWidget(mainToolBar_);

    commandToolBar_ = new QToolBar(pnlToolBar_);
    commandToolBar_->setObjectName("CommandToolBar");
    commandToolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Small buttons: the row has to fit the window's narrowest width.
    QFont small = commandToolBar_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    commandToolBar_->setFont(small);
    commandToolBar_->setStyleSheet(QStringLiteral("QToolButton { padding: 1px 1px; margin: 0px; }"));
    commandToolBar_->layout()->setSpacing(0);
    for (const CommandButtonDef& def : CommandButtons(Identity())) {
        // An entry without an action marks the place of the frame selector, a label and a combo
        // box, rather than a separator as in the pop-up's table.
        if (!def.action) {
            commandToolBar_->addWidget(new QLabel(U(" 選択枠"), commandToolBar_));
            auto* viewRect = new QComboBox(commandToolBar_);
            viewRect->setObjectName("cbxViewRect");
            viewRect->setMinimumContentsLength(7);
            // The width follows the minimum length of seven characters and not the longest entry,
            // so names added later cannot widen the row; 110 pixels is the upper limit.
            viewRect->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            viewRect->addItem(U("なし"));
            viewRect->setMaximumWidth(110);
            commandToolBar_->addWidget(viewRect);
            continue;
        }
        // Drops the three-letter prefix, so actFont would give tbtnFont.
        const QString name = QStringLiteral("tbtn") + QString::fromLatin1(def.action).mid(3);
        if (std::string_view(def.action) == "pmiViewSet") {
            // Runs the settings command of whatever object is current.
            viewSetButton_ = new QToolButton(commandToolBar_);
            viewSetButton_->setObjectName("tbtnViewSet");
            viewSetButton_->setText(U(def.text));
            viewSetButton_->setToolTip(U("表示の設定"));
            viewSetButton_->setStatusTip(U("選択されている枠の表示方法を設定します"));
            // This button is not made by addButton because it belongs to no single action. Nothing
            // here keeps its state in step, so the click looks up the bound action again and
            // checks that it is enabled.
            viewSetButton_->setEnabled(false);
            connect(viewSetButton_, &QToolButton::clicked, this, [this] {
                if (const char* bound = ViewSetAction(CurrentObjectKind()))
                    if (QAction* a = Action(bound); a && a->isEnabled()) a->trigger();
            });
            commandToolBar_->addWidget(viewSetButton_);
            continue;
        }
        // Commands this editor does not have get no button. The temporary Latin-1 name lasts until
        // the call ends, and addButton makes its own copy of it.
        if (QAction* a = Action(def.action)) addButton(commandToolBar_, name.toLatin1().constData(), U(def.text), a);
    }
    column->addWidget(commandToolBar_);

    auto* central = new QWidget(this);
    auto* body = new QVBoxLayout(central);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(pnlToolBar_);
    // The paper view: the white card over the workspace colour, with an invisible spacer that
    // holds the card's margins; the canvas lays both out.
    auto* box = new TLimitedScrollBox(central);
    box->setObjectName("sbxPreview");
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setLineWidth(2);
    // The scroll box declines the focus so that keys go to the card, which takes it by click or
    // Tab.
    box->setFocusPolicy(Qt::NoFocus);
    QPalette pal = box->viewport()->palette();
    pal.setColor(QPalette::Window, QColor(171, 171, 171));
    // The colour goes on the viewport, which covers the inside of the box, and shows only because
    // automatic background filling is switched on as well.
    box->viewport()->setPalette(pal);
    box->viewport()->setAutoFillBackground(true);
    auto* spacer = new QFrame(box->viewport());
    spacer->setObjectName("bvSpacer");
    spacer->setFrameShape(QFrame::NoFrame);
    spacer->hide();
    auto* card = new TPaintPanel(box->viewport());
    card->setObjectName("pnlCard");
    card->setAccessibleName(QString::fromUtf8("用紙"));
    card->SetColor(Qt::white);
    card->SetBevelOuter(TBevelCut::bvNone);
    card->setFocusPolicy(Qt::StrongFocus);
    // An explicitly hidden child stays hidden when its parent is shown, so the card does not
    // appear with the window until something shows it.
    card->hide();
    // With this policy Qt emits a signal in place of the widget's own context menu event. The
    // position comes in card coordinates, while ShowCardPopup expects global ones.
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(card, &QWidget::customContextMenuRequested, this,
            [this, card](const QPoint& pos) { ShowCardPopup(card->mapToGlobal(pos)); });
    // Only the paper view has a stretch factor, so it takes the height that the tool rows leave
    // over.
    body->addWidget(box, 1);
    setCentralWidget(central);
}

void TEditorWindow::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(true);
    statusHint_ = new QLabel(bar);
    statusHint_->setObjectName("StatusPanel0");
    statusZoom_ = new QLabel(bar);
    statusZoom_->setObjectName("StatusPanel1");
    statusZoom_->setMinimumWidth(60);
    auto* empty = new QLabel(bar);
    empty->setMinimumWidth(50);
    // The hint stretches on the left and can be covered by the bar's temporary messages; the
    // permanent labels on the right stay visible.
    bar->addWidget(statusHint_, 1);
    bar->addPermanentWidget(statusZoom_);
    // The empty label holds 50 pixels free to the right of the zoom.
    bar->addPermanentWidget(empty);
}

}  // namespace qv
