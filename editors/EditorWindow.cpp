#include "EditorWindow.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string_view>
#include <stdexcept>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "AppSubMsgBox.h"
#include "EditorActions.h"
#include "EditorPopup.h"
#include "DBInfo.h"
#include "IllustRect.h"
#include "IniFile.h"
#include "LimitedScrollBox.h"
#include "MessageBoxService.h"
#include "PaintPanel.h"
#include "PictureCommands.h"
#include "ProgramDialogs.h"
#include "ProgramServices.h"
#include "PrtInfo.h"
#include "QtText.h"
#include "SenderData.h"
#include "Settings.h"
#include "SjisLiteral.h"
#include "WaitCursor.h"
#include "ObjectCommands.h"
#include "AdrsList.h"
#include "LytPrt.h"
#include "PrintCommands.h"
#include "EditorCanvas.h"
#include "CanvasEditing.h"
#include "EditingInstall.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// "Short|Long": the short part is the tool tip, the long part goes to the status bar.
void SetHint(QAction* action, const QString& hint) {
    const int bar = hint.indexOf(u'|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// What each editor calls the thing it edits in its hints: "宛名", "ラベル", "名刺"; the design
// editor speaks of its design.
struct HintWords {
    QString newHint, openHint, closeHint, saveHint, saveAsHint, printHint, exitHint;
};
HintWords FileHints(EditorIdentity id, const QString& title) {
    if (id.kind == EditorKind::Design)
        return {U("新規作成|新しく文面のデザインを作成します"), U("開く|保存された文面デザインを開きます"),
                U("現在開いている文面デザインを閉じます"), U("上書き保存|編集中の文面デザインを保存します"),
                U("編集中の文面デザインに名前を付けて保存します"),
                U("印刷|表示中の文面デザインでアドレス帳データを印刷します"), U("印刷の終了|") + title + U("を終了します")};
    const QString w = id.kind == EditorKind::Address ? U("宛名") : id.IsCard() ? U("名刺") : U("ラベル");
    return {U("新規作成|新しく") + w + U("のレイアウトを作成します"),
            U("開く|保存された") + w + U("レイアウトを開きます"),
            U("現在開いている") + w + U("レイアウトを閉じます"),
            U("上書き保存|編集中の") + w + U("レイアウトを保存します"),
            U("編集中の") + w + U("レイアウトに名前を付けて保存します"),
            U("印刷|表示中の") + w + U("レイアウトでアドレス帳データを印刷します"),
            U("印刷の終了|") + title + U("を終了します")};
}

// A tool button that shows its action's caption without the accelerator.
QString ButtonText(const char* caption) {
    QString s = U(caption);
    const int amp = s.indexOf(u'(');
    return amp < 0 ? s : s.left(amp);
}

// The small pictures of the view buttons: the printable range (a dotted frame), the grid (dots)
// and the snapping to it (a frame corner on a dot).
QIcon ViewGlyph(int which) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(40, 40, 40), 1, which == 0 ? Qt::DotLine : Qt::SolidLine));
    if (which == 0) p.drawRect(2, 2, 11, 11);
    if (which >= 1)
        for (int x = 2; x < 16; x += 4)
            for (int y = 2; y < 16; y += 4) p.drawPoint(x, y);
    if (which == 2) {
        p.setPen(QPen(QColor(0, 0, 160), 2));
        p.drawLine(6, 6, 14, 6);
        p.drawLine(6, 6, 6, 14);
    }
    return QIcon(pixmap);
}

std::string TitleOf(const fs::path& file) { return ToCp932(QString::fromStdString(file.stem().string())); }

}  // namespace

TEditorWindow::TEditorWindow(EditorKind kind, EditorServices services)
    : QMainWindow(nullptr), doc_(kind), services_(std::move(services)) {
    dialogs_ = services_.dialogs;
    if (!dialogs_) {
        ownedDialogs_ = std::make_unique<ProgramDialogs>(
            this, [] { return AddressList ? MakeLayoutPrintRows(*AddressList) : nullptr; }, DMQuvarn215);
        dialogs_ = ownedDialogs_.get();
    }
    doc_.MessageOwner = this;
    doc_.Caption = doc_.EditorTitle();
    doc_.LayoutReady = false;

    // The picture masks the picture objects offer, as far as the program folder has them.
    const fs::path folder = services_.programFolder.empty() ? fs::path(G().gExePath) : services_.programFolder;
    for (int n = 1; n <= 13; ++n) {
        const fs::path mask = folder / "Common" / "Mask" / ((n < 10 ? "Itm0" : "Itm") + std::to_string(n) + ".emf");
        std::error_code ec;
        if (fs::is_regular_file(mask, ec)) AddIllustMaskFile(mask);
    }

    // The enabling rules follow the events of every control of the window, as the idle
    // updates of the actions do.
    qApp->installEventFilter(this);
    BuildActions();
    BuildMenus();
    BuildToolBars();
    BuildStatusBar();
    SetTitleCaption();
    InstallObjectCommands(*this, *dialogs_);
    InstallPrinting(*this);
    if (services_.files) services_.files->LoadObjectDefaults(doc_);
    InstallCanvas(*this);
    InstallEditing(*this);
    InstallCanvasEditing(*this);
    InstallPictureCommands(*this);
}

TEditorWindow::~TEditorWindow() { ClearIllustMaskFiles(); }

QAction* TEditorWindow::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

fs::path TEditorWindow::SettingsFile() const {
    return services_.settingsFile.empty() ? SettingsFilePath() : services_.settingsFile;
}

void TEditorWindow::BuildActions() {
    const EditorIdentity id = Identity();
    std::map<std::string, QActionGroup*> groups;
    for (const EditorActionDef& def : EditorActionDefs()) {
        if (!EditorHasAction(def, id)) continue;
        auto* a = new QAction(U(def.caption), this);
        a->setObjectName(QString::fromLatin1(def.name));
        if (*def.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
        if (*def.hint) SetHint(a, U(def.hint));
        a->setData(def.tag);
        switch (def.style) {
        case ActionStyle::Command: a->setEnabled(false); break;
        case ActionStyle::Check: a->setCheckable(true); break;
        case ActionStyle::Radio: {
            QActionGroup*& group = groups[def.group];
            if (!group) group = new QActionGroup(this);
            a->setCheckable(true);
            a->setChecked(def.tag == 0);
            group->addAction(a);
            break;
        }
        case ActionStyle::Parent: break;
        }
        // Shortcuts work while the menu bar is hidden and in every child of the window.
        addAction(a);
    }
    Action("actPrintRange")->setChecked(true);
    Action("mmiToolBar")->setChecked(true);
    Action("mmiShowMenu")->setChecked(true);

    SetCommand("actNew", {[this] { NewLayout(); }, [this] { return doc_.FileCommandsEnabled(); }, {}, {}});
    SetCommand("actOpen",
               {[this] { OpenLayout(); }, [this] { return doc_.FileCommandsEnabled() && services_.files; }, {}, {}});
    SetCommand("actClose", {[this] { CloseLayout(); }, [this] { return doc_.LayoutReady; }, {}, {}});
    SetCommand("actSave", {[this] { SaveLayout(); },
                           [this] {
                               return services_.files &&
                                      (doc_.Modified || (doc_.LayoutReady && doc_.FileName.empty()));
                           },
                           {},
                           {}});
    SetCommand("actSaveAs", {[this] { SaveLayoutAs(); }, [this] { return doc_.LayoutReady && services_.files; }, {}, {}});
    SetCommand("actExit", {[this] { close(); }, {}, {}, {}});
    SetCommand("actRecent", {{}, [this] { return !doc_.RecentFiles.empty(); }, {}, {}});

    connect(Action("mmiToolBar"), &QAction::toggled, this, [this](bool on) {
        if (pnlToolBar_) pnlToolBar_->setVisible(on);
    });

    // Esc leaves the editor.
    auto* esc = new QAction(this);
    esc->setObjectName("actEscape");
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(esc, &QAction::triggered, this, &QWidget::close);
    addAction(esc);

    ApplyFileHints();
}

void TEditorWindow::SetCommand(const char* name, EditorCommand command) {
    QAction* action = Action(name);
    if (!action) return;
    auto it = std::find_if(commands_.begin(), commands_.end(), [action](const HookedCommand& c) { return c.action == action; });
    if (it == commands_.end()) it = commands_.insert(commands_.end(), HookedCommand{action, {}, {}});
    disconnect(it->connection);
    it->command = std::move(command);
    if (it->command.run) {
        auto run = it->command.run;
        // The enabling rules run again once the command is over (a dialog it showed included).
        it->connection = connect(action, &QAction::triggered, this, [this, run] {
            run();
            ScheduleUpdate();
        });
    }
    if (!it->command.enabled) action->setEnabled(true);
    ApplyCommandRules();
}

void TEditorWindow::ApplyCommandRules() {
    for (const HookedCommand& c : commands_) {
        if (c.command.enabled) c.action->setEnabled(c.command.enabled());
        if (c.command.checked) {
            c.action->setCheckable(true);
            c.action->setChecked(c.command.checked());
        }
        if (c.command.visible) c.action->setVisible(c.command.visible());
    }
}

int TEditorWindow::CurrentObjectKind() const {
    const TDrawRect* current = doc_.CurrentObject();
    return current ? static_cast<int>(current->GetKind()) : static_cast<int>(kNoCurrentObject);
}

void TEditorWindow::ApplyFileHints() {
    const HintWords h = FileHints(Identity(), FromCp932(doc_.EditorTitle()));
    SetHint(Action("actNew"), h.newHint);
    SetHint(Action("actOpen"), h.openHint);
    SetHint(Action("actClose"), h.closeHint);
    SetHint(Action("actSave"), h.saveHint);
    SetHint(Action("actSaveAs"), h.saveAsHint);
    SetHint(Action("actPrint"), h.printHint);
    SetHint(Action("actExit"), h.exitHint);
}

void TEditorWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    // Adds the named actions this editor has; "-" a separator, a name with a trailing '>' the
    // sub-menu of that parent action filled with the names up to "<".
    auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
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
                QMenu* sub = stack.back()->addMenu(a ? a->text() : QString());
                const QString subName = parent == "actRecent" ? QStringLiteral("mmiRecent")
                                        : parent == "actGrid" ? QStringLiteral("mmiGrid")
                                                              : QString::fromStdString(parent) + "Menu";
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
    fill(file, {"actNew", "actOpen", "actRecent>", "<", "actClose", "-", "actSave", "actSaveAs", "-", "actFormat",
                "actPrintSet", "actPrint", "-", "actExit"});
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
    for (const char* name : kGridActionNames) gridPopup->addAction(Action(name));

    QMenu* option = bar->addMenu(U("オプション(&O)"));
    option->setObjectName("mmiOption");
    option->addAction(Action("mmiShowMenu"));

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
            connect(item, &QAction::triggered, this, [this, item] {
                const QString target = item->data().toString();
                if (QAction* a = target.isEmpty() ? nullptr : findChild<QAction*>(target)) a->trigger();
            });
            item->setData(QString::fromLatin1(def.action));
            popupMenu_->addAction(item);
        }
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
        if (std::string_view(def->item) == "pmiViewSet") {
            const char* bound = ViewSetAction(kind);
            target = bound ? bound : "";
        }
        QAction* a = target.empty() ? nullptr : Action(target.c_str());
        item->setData(QString::fromStdString(target));
        if (!def->caption && a) item->setText(a->text());
        item->setCheckable(a && a->isCheckable());
        item->setChecked(a && a->isChecked());
        item->setEnabled(a && a->isEnabled());
        item->setVisible(shown && a && a->isVisible());
    }
}

void TEditorWindow::ShowCardPopup(const QPoint& globalPos) { popupMenu_->popup(globalPos); }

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
        b->setToolButtonStyle(bar->toolButtonStyle());
        b->setCheckable(action->isCheckable());
        auto sync = [b, action] {
            b->setEnabled(action->isEnabled());
            b->setToolTip(action->toolTip());
            b->setStatusTip(action->statusTip());
            if (action->isCheckable()) b->setChecked(action->isChecked());
        };
        sync();
        QObject::connect(action, &QAction::changed, b, sync);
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
    mainToolBar_->addWidget(pnlSpacer_);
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
        if (!def.action) {
            commandToolBar_->addWidget(new QLabel(U(" 選択枠"), commandToolBar_));
            auto* viewRect = new QComboBox(commandToolBar_);
            viewRect->setObjectName("cbxViewRect");
            viewRect->setMinimumContentsLength(7);
            viewRect->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            viewRect->addItem(U("なし"));
            viewRect->setMaximumWidth(110);
            commandToolBar_->addWidget(viewRect);
            continue;
        }
        const QString name = QStringLiteral("tbtn") + QString::fromLatin1(def.action).mid(3);
        if (std::string_view(def.action) == "pmiViewSet") {
            // Runs the settings command of whatever object is current.
            viewSetButton_ = new QToolButton(commandToolBar_);
            viewSetButton_->setObjectName("tbtnViewSet");
            viewSetButton_->setText(U(def.text));
            viewSetButton_->setToolTip(U("表示の設定"));
            viewSetButton_->setStatusTip(U("選択されている枠の表示方法を設定します"));
            viewSetButton_->setEnabled(false);
            connect(viewSetButton_, &QToolButton::clicked, this, [this] {
                if (const char* bound = ViewSetAction(CurrentObjectKind()))
                    if (QAction* a = Action(bound); a && a->isEnabled()) a->trigger();
            });
            commandToolBar_->addWidget(viewSetButton_);
            continue;
        }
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
    box->setFocusPolicy(Qt::NoFocus);
    QPalette pal = box->viewport()->palette();
    pal.setColor(QPalette::Window, QColor(171, 171, 171));
    box->viewport()->setPalette(pal);
    box->viewport()->setAutoFillBackground(true);
    auto* spacer = new QFrame(box->viewport());
    spacer->setObjectName("bvSpacer");
    spacer->setFrameShape(QFrame::NoFrame);
    spacer->hide();
    auto* card = new TPaintPanel(box->viewport());
    card->setObjectName("pnlCard");
    card->SetColor(Qt::white);
    card->SetBevelOuter(TBevelCut::bvNone);
    card->setFocusPolicy(Qt::StrongFocus);
    card->hide();
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(card, &QWidget::customContextMenuRequested, this,
            [this, card](const QPoint& pos) { ShowCardPopup(card->mapToGlobal(pos)); });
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
    bar->addWidget(statusHint_, 1);
    bar->addPermanentWidget(statusZoom_);
    bar->addPermanentWidget(empty);
}

void TEditorWindow::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    PrepareDocument();
    // Hints and title follow the mode the label editor has been given by now.
    ApplyFileHints();
    doc_.Caption = doc_.EditorTitle();
    SetTitleCaption();
    setMinimumSize(MinClientWidth(Identity()), kMinClientHeight);
    LoadSettings();
}

void TEditorWindow::LoadSettings() {
    const IniFile ini(SettingsFile());
    const EditorIdentity id = Identity();
    const char* section = SettingsSection(id);

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = services_.workArea ? services_.workArea()
                                          : (screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const WindowPlacement place = PlaceEditorWindow(ReadGeometry(ini, section), id, work, dpi, ToolRowWidth());
    resize(place.clientSize);
    move(place.pos);
    if (ini.ReadBool(section, "Max", false)) setWindowState(windowState() | Qt::WindowMaximized);

    doc_.RecentFiles = ReadHistory(ini, section, PrintDataFolder(EditorDataKind(id)));

    const char* view = ViewSection(id);
    const bool toolBar = ini.ReadBool(view, "ToolBar", true);
    Action("mmiToolBar")->setChecked(toolBar);
    pnlToolBar_->setVisible(toolBar);
    Action("mmiShowMenu")->setChecked(ini.ReadBool(view, "Menu", true));

    const bool printer = services_.hasPrinter ? services_.hasPrinter() : ProgramPrinter().HasPrinter();
    if (printer) doc_.PrinterInfo = std::make_unique<TPrinterInfo>(fs::path(G().gUserPath) / PrinterSettingsFile(id));

    if (id.kind != EditorKind::Design && gDefaultSender == 0)
        gDefaultSender = ReadSenderIni(fs::path(G().gDataPath) / kSenderIniName).Default;
    for (const auto& read : SettingsReaders) read(ini);
}

void TEditorWindow::SaveSettings() {
    if (settingsSaved_ || !prepared_) return;
    settingsSaved_ = true;
    // Read afresh: the setting dialogs and the other windows may have written meanwhile.
    IniFile ini(SettingsFile());
    const EditorIdentity id = Identity();
    const char* section = SettingsSection(id);
    const bool max = isMaximized();
    const QRect normal = max ? normalGeometry() : geometry();
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    const QPoint pos = max ? normal.topLeft() - frameOffset : frameGeometry().topLeft();
    QScreen* screen = QGuiApplication::primaryScreen();
    WriteGeometry(ini, section, pos, normal.size(), max, screen ? screen->logicalDotsPerInch() : 96.0);
    WriteHistory(ini, section, doc_.RecentFiles);
    const char* view = ViewSection(id);
    ini.WriteBool(view, "ToolBar", Action("mmiToolBar")->isChecked());
    ini.WriteBool(view, "Menu", Action("mmiShowMenu")->isChecked());
    if (doc_.PrinterInfo) {
        try {
            doc_.PrinterInfo->Save();
        } catch (const std::runtime_error& e) {
            ShowMsgBoxPos(this, e.what(), "", MB_OK | MB_ICONERROR);
        }
    }
    for (const auto& write : SettingsWriters) write(ini);
    if (!ini.UpdateFile()) ShowSaveFailed(this, ini.FileName());
}

void TEditorWindow::SetTitleCaption() { setWindowTitle(FromCp932(doc_.Caption)); }

bool TEditorWindow::QuerySave() {
    if (!doc_.Modified) return true;
    if (isMinimized()) showNormal();
    const SavePromptTexts texts = SavePrompts(Identity());
    const int answer = ShowMsgBoxPos(this, text::Sjis(texts.ask), "", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL || (answer != IDYES && answer != IDNO)) return false;
    if (answer == IDYES) {
        SaveLayout();
        return !doc_.Modified;
    }
    const std::string& again = doc_.FileName.empty() ? texts.discardNew : texts.revertNamed;
    if (ShowMsgBoxPos(this, text::Sjis(again), "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return false;
    doc_.Modified = false;
    return true;
}

void TEditorWindow::ResetView() {
    // The paper panel and the scroll position belong to the canvas; emptying the document is what
    // the window itself owes.
    doc_.ClearLayout();
    doc_.LayoutReady = false;
}

void TEditorWindow::NewLayout() {
    if (!doc_.FileCommandsEnabled()) return;
    std::function<void()> apply;
    if (!ChoosePaper(apply)) return;
    repaint();
    if (!QuerySave()) return;
    WaitCursor wait;
    ResetView();
    doc_.FileName.clear();
    if (apply) apply();
    doc_.InitNewLayout();
    doc_.Modified = true;
    SetTitleCaption();
    UpdateActions();
}

void TEditorWindow::OpenLayout() {
    if (!services_.files || !doc_.FileCommandsEnabled()) return;
    auto dialog = dialogs_->OpenDialog();
    dialog->SetFileKind(EditorMenuKind(Identity()));
    if (doc_.Kind() == EditorKind::Address) dialog->SetPaperKind(doc_.PaperFormat.Kind);
    dialog->SetCurrentTitle(doc_.FileName.empty() ? std::string() : TitleOf(doc_.FileName));
    const int result = dialog->Execute();
    doc_.FilesChanged = dialog->FilesChanged();
    if (result != kModalOk) return;
    const std::string title = dialog->GetTitle();
    dialog.reset();
    if (!QuerySave()) return;
    OpenTitle(title);
}

std::optional<fs::path> TEditorWindow::TitlePath(const std::string& cp932Title) {
    if (cp932Title.empty()) return std::nullopt;
    // The dialogs refuse these characters already; the title is checked again because it becomes
    // part of a path here.
    if (HasForbiddenTitleChar(cp932Title)) {
        ShowMsgBoxPos(this, ForbiddenTitleCharsMessage(), "", MB_OK | MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    return PrintDataPath(EditorDataKind(Identity()), cp932Title);
}

void TEditorWindow::OpenTitle(const std::string& cp932Title) {
    if (!services_.files) return;
    const std::optional<fs::path> file = TitlePath(cp932Title);
    if (!file) return;
    WaitCursor wait;
    ResetView();
    // A paper change that follows the reading (its paper is gone) leaves the document modified
    // and titled as changed.
    doc_.Modified = false;
    if (services_.files->LoadFromFile(doc_, *file)) {
        doc_.FileName = *file;
        doc_.RecentFiles.insert(doc_.RecentFiles.begin(), *file);
        DedupeRecentFiles(doc_.RecentFiles);
        if (!doc_.Modified) doc_.Caption = doc_.EditorTitle() + " - " + TitleOf(*file);
    } else {
        doc_.CloseDocument();
        doc_.FileName.clear();
    }
    SetTitleCaption();
    UpdateActions();
}

void TEditorWindow::CloseLayout() {
    // While the preview is shown this closes the preview, which arrives with the print preview.
    if (doc_.State() == DocumentState::Preview) return;
    if (!QuerySave()) return;
    doc_.CloseDocument();
    doc_.FileName.clear();
    SetTitleCaption();
    UpdateActions();
}

void TEditorWindow::SaveLayout() {
    if (!doc_.FileCommandsEnabled()) return;
    if (doc_.FileName.empty() || !services_.files) {
        SaveLayoutAs();
        return;
    }
    if (services_.files->SaveToFile(doc_, doc_.FileName, false)) {
        doc_.Modified = false;
        doc_.Caption = doc_.EditorTitle() + " - " + TitleOf(doc_.FileName);
        SetTitleCaption();
    }
    UpdateActions();
}

void TEditorWindow::SaveLayoutAs() {
    if (!services_.files || !doc_.FileCommandsEnabled()) return;
    auto dialog = dialogs_->SaveDialog();
    dialog->SetFileKind(EditorMenuKind(Identity()));
    if (doc_.Kind() == EditorKind::Address) dialog->SetPaperKind(doc_.PaperFormat.Kind);
    dialog->SetCurrentTitle(doc_.FileName.empty() ? std::string() : TitleOf(doc_.FileName));
    const int result = dialog->Execute();
    doc_.FilesChanged = dialog->FilesChanged();
    if (result != kModalOk) return;
    const std::string title = dialog->GetTitle();
    dialog.reset();
    const std::optional<fs::path> file = TitlePath(title);
    if (!file) return;
    // A failed write leaves the name, the modified flag and the title as they were.
    if (!services_.files->SaveToFile(doc_, *file, true)) return;
    doc_.FileName = *file;
    doc_.RecentFiles.insert(doc_.RecentFiles.begin(), *file);
    DedupeRecentFiles(doc_.RecentFiles);
    doc_.Modified = false;
    doc_.Caption = doc_.EditorTitle() + " - " + TitleOf(*file);
    SetTitleCaption();
    UpdateActions();
}

void TEditorWindow::ShowStartMenu() {
    std::uint8_t choice = 0;
    std::error_code ec;
    if (services_.files && !doc_.RecentFiles.empty() && fs::exists(doc_.RecentFiles.front(), ec)) choice = 2;
    if (Action("mmiShowMenu")->isChecked()) {
        auto dialog = dialogs_->PrintMenuDialog();
        dialog->SetKind(EditorMenuKind(Identity()));
        dialog->SetChoice(choice);
        if (dialog->Execute() != kModalOk) return;
        choice = dialog->GetChoice();
        Action("mmiShowMenu")->setChecked(dialog->GetShowMenu());
    }
    repaint();
    switch (choice) {
    case 0: NewLayout(); break;
    case 1: OpenLayout(); break;
    case 2:
        if (!doc_.RecentFiles.empty()) OpenTitle(TitleOf(doc_.RecentFiles.front()));
        break;
    default: break;
    }
}

void TEditorWindow::OpenRecent(std::size_t index) {
    if (index >= doc_.RecentFiles.size()) return;
    const fs::path file = doc_.RecentFiles[index];
    // The open file itself: nothing to do.
    if (!doc_.FileName.empty() && SamePath(file, doc_.FileName)) return;
    if (!QuerySave()) return;
    OpenTitle(TitleOf(file));
}

void TEditorWindow::RebuildRecentMenu() {
    DedupeRecentFiles(doc_.RecentFiles);
    if (doc_.RecentFiles.size() > kMaxRecentFiles) doc_.RecentFiles.resize(kMaxRecentFiles);
    mmiRecent_->clear();
    const QString hint = U(RecentItemHint(Identity()));
    for (std::size_t i = 0; i < doc_.RecentFiles.size(); ++i) {
        const fs::path& file = doc_.RecentFiles[i];
        QAction* item = mmiRecent_->addAction(QString::fromStdString(RecentItemCaption(i, file)));
        item->setStatusTip(hint);
        std::error_code ec;
        item->setEnabled(services_.files && fs::exists(file, ec));
        connect(item, &QAction::triggered, this, [this, i] { OpenRecent(i); });
    }
    recentShown_ = doc_.RecentFiles.size();
    doc_.FilesChanged = false;
}

void TEditorWindow::UpdateActions() {
    if (recentShown_ != doc_.RecentFiles.size() || doc_.FilesChanged) RebuildRecentMenu();
    ApplyCommandRules();
    if (viewSetButton_) {
        const char* bound = ViewSetAction(CurrentObjectKind());
        QAction* a = bound ? Action(bound) : nullptr;
        viewSetButton_->setEnabled(a && a->isEnabled() && a->isVisible());
    }
}

void TEditorWindow::ScheduleUpdate() {
    if (updateQueued_) return;
    updateQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        updateQueued_ = false;
        UpdateActions();
    });
}

int TEditorWindow::ToolRowWidth() const {
    // The main row holds the view tool bar in its spacer; the command row its small buttons.
    const int mainRow = mainToolBar_->sizeHint().width() + viewToolBar_->sizeHint().width();
    return std::max(mainRow, commandToolBar_->sizeHint().width());
}

void TEditorWindow::LayoutToolBars() {
    if (!pnlSpacer_ || !viewToolBar_) return;
    const QSize need = viewToolBar_->sizeHint();
    const int left = pnlSpacer_->width() - need.width();
    viewToolBar_->setGeometry(left, std::max(0, (pnlSpacer_->height() - need.height()) / 2), need.width(),
                              need.height());
    viewToolBar_->setVisible(left >= 0);
}

bool TEditorWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pnlSpacer_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) LayoutToolBars();
    // A click or a key in any of the window's controls may change what the commands can do.
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease) {
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this) ScheduleUpdate();
    }
    return QMainWindow::eventFilter(watched, e);
}

void TEditorWindow::showEvent(QShowEvent* e) {
    Prepare();
    QMainWindow::showEvent(e);
    LayoutToolBars();
    UpdateActions();
    if (!shownOnce_) {
        shownOnce_ = true;
        QMetaObject::invokeMethod(this, [this] { ShowStartMenu(); }, Qt::QueuedConnection);
    }
}

void TEditorWindow::closeEvent(QCloseEvent* e) {
    if (!QuerySave()) {
        e->ignore();
        return;
    }
    SaveSettings();
    doc_.PrinterInfo.reset();
    if (services_.files) services_.files->SaveObjectDefaults(doc_);
    doc_.ClearLayout();
    ClearIllustMaskFiles();
    e->accept();
}

void TEditorWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    LayoutToolBars();
}

bool TEditorWindow::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::StatusTip: {
        // Panel 0 shows the long hint, or nothing when it is blank.
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip().trimmed();
        statusHint_->setText(tip);
        return true;
    }
    case QEvent::WindowActivate:
        // A modal dialog of the program stays in front of the editor the user clicked.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && !isAncestorOf(modal)) {
            modal->raise();
            modal->activateWindow();
            return true;
        }
        ScheduleUpdate();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        ScheduleUpdate();
        break;
    default: break;
    }
    return QMainWindow::event(e);
}

}  // namespace qv
