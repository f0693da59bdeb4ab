// The sender window's controls: its title row, the personal and the company page with their
// contact lines and aids, the record buttons, and the wiring of each control to the window's
// commands. The window's behaviour is in Sender.cpp.
#include "printdialogs/Sender.h"

#include <array>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/FormNames.h"
#include "entry/NameEdit.h"
#include "printdialogs/PrtGlyphs.h"
#include "platform/InputMethod.h"
#include "platform/QtText.h"

namespace qv {

namespace {

using forms::U;

// The limit set here counts characters, where ByteEdit counts CP932 bytes: a limit of 15 takes
// fifteen kanji as well as fifteen letters.
QLineEdit* NameEdit(QWidget* parent, NameEditKind kind, const QString& name, int maxChars) {
    QLineEdit* e = MakeNameEdit(kind, parent);
    e->setObjectName(name);
    e->setMaxLength(maxChars);
    return e;
}

// Auto-default is switched off because a push button in a dialog has it by default, and Enter in
// an edit could then press the aid. The object name is read as Latin-1, the caption goes through
// U.
QPushButton* AidButton(QWidget* parent, const char* name, const char* caption, const char* glyph) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("bitmapButton", true);
    b->setAutoDefault(false);
    SetPrintGlyph(b, glyph);
    return b;
}

// A checkable button has already flipped its state when it emits clicked, so the handlers wired in
// BuildForm see the new state. No icon is set here; those handlers call UpdateToggleGlyphs or
// ContactPrintClick after a click.
QToolButton* Toggle(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setProperty("bitmapButton", true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

// The sender table's texts are CP932 bytes wide and a save cuts what does not fit, so the edits
// take no more bytes than their field holds (a Japanese character takes two).
QLineEdit* ByteEdit(QWidget* parent, const char* name, int maxBytes) {
    QLineEdit* e = NewNamedEdit(parent, name, maxBytes);
    LimitTypedBytes(*e, maxBytes);
    return e;
}

// A telephone number or postal code: a number field as the entry editor's, so that an input method
// left on neither makes the digits full-width nor lets the byte limit cut them.
QLineEdit* NumberEdit(QWidget* parent, const char* name, int maxBytes) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    SetNumberInput(*e, maxBytes);
    return e;
}

// An editable list that accepts free text: NoInsert keeps Enter from adding what was typed to the
// drop-down entries.
QComboBox* Combo(QWidget* parent, const QString& name, int maxBytes) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // This limit counts characters, the next one bytes. One number serves both, since a CP932
    // character takes at least one byte and the character limit is therefore never the tighter of
    // the two.
    c->lineEdit()->setMaxLength(maxBytes);
    LimitTypedBytes(*c->lineEdit(), maxBytes);
    // A floor for the width, so that a list without entries does not shrink to its arrow. The
    // contact headings lower it to 8.
    c->setMinimumContentsLength(14);
    return c;
}

}  // namespace

// Creates every control first and connects the signals last, so the headings and indexes set
// during construction reach no handler and cannot mark the record as changed. The member pointers
// are filled here, so code that touches the controls must run afterwards. Widgets and layouts
// belong to their Qt parents and are not deleted by hand.
void TSenderForm::BuildForm() {
    auto* top = new QVBoxLayout(this);

    // Title, default and navigation.
    auto* head = new QGridLayout;
    head->addWidget(new QLabel(U("登録名"), this), 0, 0);
    // 30 bytes hold fifteen two-byte characters or thirty single-byte ones.
    edtTitle = ByteEdit(this, "edtTitle", 30);
    head->addWidget(edtTitle, 0, 1);
    ckbDefault = new QCheckBox(U("この差出人を標準にする"), this);
    ckbDefault->setObjectName("ckbDefault");
    head->addWidget(ckbDefault, 0, 2);
    auto* nav = new QHBoxLayout;
    // Each call appends to the row, so the order of the calls is the order on screen; lblCount is
    // added between two calls for that reason.
    auto navButton = [this, nav](const char* name, const char* caption) {
        auto* b = new QPushButton(U(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        nav->addWidget(b);
        return b;
    };
    btnFirst = navButton("btnFirst", "先頭");
    btnPrior = navButton("btnPrior", "前");
    lblCount = new QLabel(this);
    lblCount->setObjectName("lblCount");
    lblCount->setAlignment(Qt::AlignCenter);
    // Reserves room for two three-digit numbers plus 8 pixels, so the buttons beside the label
    // stay in place while the count grows from one digit to three.
    lblCount->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000 / 000")) + 8);
    nav->addWidget(lblCount);
    btnNext = navButton("btnNext", "次");
    btnLast = navButton("btnLast", "最後");
    nav->addSpacing(12);
    btnNew = navButton("btnNew", "新規");
    btnDelete = navButton("btnDelete", "削除");
    head->addLayout(nav, 1, 0, 1, 3);
    top->addLayout(head);

    // Name and address.
    auto* main = new QGroupBox(U("差出人"), this);
    auto* g = new QGridLayout(main);
    // The current grid row. The last widget of each row advances it with r++, so a control added
    // to a row must go in before that one, or it lands a row lower.
    int r = 0;
    g->addWidget(new QLabel(U("名前"), main), r, 0);
    nmedtName = NameEdit(main, NameEditKind::Surname, QStringLiteral("nmedtName"), 15);
    g->addWidget(nmedtName, r++, 1, 1, 2);
    g->addWidget(new QLabel(U("TEL"), main), r, 0);
    edtTel = NumberEdit(main, "edtTel", 13);
    g->addWidget(edtTel, r, 1);
    // The index in bbtnLookup is the tag that LookupClick receives: 0 telephone, 1 postal code, 2
    // address. Reordering the array changes which lookup a button starts.
    bbtnLookup[0] = AidButton(main, "bbtnTelSearch", "電話番号検索", "TELSCH");
    g->addWidget(bbtnLookup[0], r++, 2);
    g->addWidget(new QLabel(U("FAX"), main), r, 0);
    edtFax = NumberEdit(main, "edtFax", 13);
    g->addWidget(edtFax, r++, 1);
    g->addWidget(new QLabel(U("〒"), main), r, 0);
    // 8 bytes fit a postal code with its hyphen exactly, as in 000-0000.
    edtPos = NumberEdit(main, "edtPos", 8);
    g->addWidget(edtPos, r, 1);
    bbtnLookup[1] = AidButton(main, "bbtnPosSearch", "郵便番号検索", "POSSCH");
    g->addWidget(bbtnLookup[1], r++, 2);
    g->addWidget(new QLabel(U("住所"), main), r, 0);
    // 8 bytes are four two-byte characters, enough for 神奈川県. It shares one grid cell with edtAdrs1
    // at a width ratio of 1 to 3.
    edtTdfkn = ByteEdit(main, "edtTdfkn", 8);
    edtAdrs1 = ByteEdit(main, "edtAdrs1", 32);
    auto* adrsRow = new QHBoxLayout;
    adrsRow->addWidget(edtTdfkn, 1);
    adrsRow->addWidget(edtAdrs1, 3);
    g->addLayout(adrsRow, r, 1);
    bbtnLookup[2] = AidButton(main, "bbtnAdrsSearch", "住所検索", "ADRSSCH");
    g->addWidget(bbtnLookup[2], r++, 2);
    edtAdrs2 = ByteEdit(main, "edtAdrs2", 100);
    g->addWidget(edtAdrs2, r++, 1, 1, 2);
    edtAdrs3 = ByteEdit(main, "edtAdrs3", 100);
    g->addWidget(edtAdrs3, r++, 1, 1, 2);
    // One caption stands for four fields: each is said as the address's parts are called.
    const std::array<std::pair<QLineEdit*, const char*>, 4> addressParts = {
        {{edtTdfkn, "都道府県"}, {edtAdrs1, "住所1"}, {edtAdrs2, "住所2"}, {edtAdrs3, "住所3"}}};
    for (const auto& [edit, spoken] : addressParts) edit->setAccessibleName(U(spoken));
    // The sample has 14 characters, one more than the 13 bytes the field takes, so a full number
    // stays visible without scrolling.
    edtTel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-0000-0000")) + 16);
    top->addWidget(main);

    auto* checks = new QHBoxLayout;
    ckbJoint = new QCheckBox(U("連名を印刷する"), this);
    ckbJoint->setObjectName("ckbJoint");
    ckbCorp = new QCheckBox(U("会社情報を印刷する"), this);
    ckbCorp->setObjectName("ckbCorp");
    checks->addWidget(ckbJoint);
    checks->addWidget(ckbCorp);
    checks->addStretch();
    top->addLayout(checks);

    pgcInfo = new QTabWidget(this);
    pgcInfo->setObjectName("pgcInfo");
    // 連名
    auto* joint = new QWidget;
    auto* jg = new QGridLayout(joint);
    jg->addWidget(new QLabel(U("連名"), joint), 0, 1);
    jg->addWidget(new QLabel(U("備考"), joint), 0, 2);
    // Row 0 holds the captions, so entry i sits in row i + 1. Object names and visible numbers
    // count from 1, the arrays from 0: nmedtJoint1 is nmedtJoint[0].
    for (int i = 0; i < kSenderJoints; ++i) {
        const auto n = std::size_t(i);
        jg->addWidget(new QLabel(QString::number(i + 1), joint), i + 1, 0);
        nmedtJoint[n] = NameEdit(joint, NameEditKind::GivenName, QStringLiteral("nmedtJoint%1").arg(i + 1), 11);
        jg->addWidget(nmedtJoint[n], i + 1, 1);
        edtNote[n] = ByteEdit(joint, "", 20);
        // The numbered name is a QString, which ByteEdit does not take, so it is set afterwards.
        edtNote[n]->setObjectName(QStringLiteral("edtNote%1").arg(i + 1));
        jg->addWidget(edtNote[n], i + 1, 2);
    }
    auto* printBox = new QGroupBox(U("印刷対象"), joint);
    auto* pb = new QHBoxLayout(printBox);
    // The toggles show a character or a number; each tip says what it prints. Where the contacts'
    // toggles show the same number, the tips tell them apart to a screen reader; a character or
    // number no other toggle shows is said as its tip says.
    sbtnNamePrint = Toggle(printBox, QStringLiteral("sbtnNamePrint"), U("本"), U("差出人を印刷"));
    sbtnNamePrint->setAccessibleName(sbtnNamePrint->toolTip());
    pb->addWidget(sbtnNamePrint);
    for (int i = 0; i < kSenderJoints; ++i) {
        QToolButton* b = Toggle(printBox, QStringLiteral("sbtnJointPrint%1").arg(i + 1), QString::number(i + 1),
                                U("連名%1を印刷").arg(i + 1));
        // The contact toggles show 1 to kSenderContacts. From this index on a joint toggle's
        // number is shown by no other toggle, so it can be spoken by its tip alone.
        if (i >= kSenderContacts) b->setAccessibleName(b->toolTip());
        sbtnJointPrint[std::size_t(i)] = b;
        pb->addWidget(b);
    }
    jg->addWidget(printBox, kSenderJoints + 1, 0, 1, 3);
    // The page was created without a parent; addTab hands it to the tab widget, which then owns
    // it. The other two pages work the same way.
    pgcInfo->addTab(joint, U("連名"));
    // 会社
    auto* corp = new QWidget;
    auto* cg = new QGridLayout(corp);
    cg->addWidget(new QLabel(U("会社名"), corp), 0, 0);
    edtCorp = ByteEdit(corp, "edtCorp", 100);
    cg->addWidget(edtCorp, 0, 1, 1, 2);
    cg->addWidget(new QLabel(U("部署"), corp), 1, 0);
    cbxDptmnt = Combo(corp, QStringLiteral("cbxDptmnt"), 100);
    cg->addWidget(cbxDptmnt, 1, 1);
    auto* dptList = AidButton(corp, "bbtnDptmnt", "編集", "LISTEDIT");
    cg->addWidget(dptList, 1, 2);
    cg->addWidget(new QLabel(U("役職"), corp), 2, 0);
    cbxPost = Combo(corp, QStringLiteral("cbxPost"), 50);
    cg->addWidget(cbxPost, 2, 1);
    auto* postList = AidButton(corp, "bbtnPost", "編集", "LISTEDIT");
    cg->addWidget(postList, 2, 2);
    // Both show 「編集」: a screen reader says which list each edits.
    dptList->setAccessibleName(U("部署リストの編集"));
    postList->setAccessibleName(U("役職リストの編集"));
    // Row 3 is empty and takes up the spare height, which keeps the three rows together at the
    // top.
    cg->setRowStretch(3, 1);
    cg->setColumnStretch(1, 1);
    pgcInfo->addTab(corp, U("会社"));
    // 連絡先
    auto* contact = new QWidget;
    auto* kg = new QGridLayout(contact);
    kg->addWidget(new QLabel(U("見出し"), contact), 0, 0);
    kg->addWidget(new QLabel(U("連絡先"), contact), 0, 1);
    kg->addWidget(new QLabel(U("印刷対象"), contact), 0, 2);
    for (int i = 0; i < kSenderContacts; ++i) {
        const auto n = std::size_t(i);
        cbxHead[n] = Combo(contact, QStringLiteral("cbxHead%1").arg(i + 1), 10);
        cbxHead[n]->setMinimumContentsLength(8);
        // The entries go in the order of kSenderHeadings into an empty list, so a combo index is
        // also an index into that array. HeadingChosen is given this index.
        for (const char* h : kSenderHeadings) cbxHead[n]->addItem(U(h));
        cbxHead[n]->setCurrentIndex(0);
        kg->addWidget(cbxHead[n], i + 1, 0);
        edtAddition[n] = ByteEdit(contact, "", 128);
        edtAddition[n]->setObjectName(QStringLiteral("edtAddition%1").arg(i + 1));
        kg->addWidget(edtAddition[n], i + 1, 1);
        sbtnAdditionPrint[n] = Toggle(contact, QStringLiteral("sbtnAdditionPrint%1").arg(i + 1), QString::number(i + 1),
                                      U("連絡先%1を印刷").arg(i + 1));
        kg->addWidget(sbtnAdditionPrint[n], i + 1, 2);
    }
    kg->setColumnStretch(1, 1);
    kg->setRowStretch(kSenderContacts + 1, 1);
    pgcInfo->addTab(contact, U("連絡先"));
    top->addWidget(pgcInfo);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnSelect = new QPushButton(U("選択"), this);
    btnSelect->setObjectName("btnSelect");
    // With this and btnClose, no push button created here is auto-default, so Enter in a field
    // does not start a command by way of them.
    btnSelect->setAutoDefault(false);
    btnClose = new QPushButton(U("閉じる"), this);
    btnClose->setObjectName("btnClose");
    btnClose->setAutoDefault(false);
    bottom->addWidget(btnSelect);
    bottom->addWidget(btnClose);
    top->addLayout(bottom);

    // Wiring.
    connect(btnFirst, &QPushButton::clicked, this, &TSenderForm::FirstClick);
    connect(btnPrior, &QPushButton::clicked, this, &TSenderForm::PriorClick);
    connect(btnNext, &QPushButton::clicked, this, &TSenderForm::NextClick);
    connect(btnLast, &QPushButton::clicked, this, &TSenderForm::LastClick);
    connect(btnNew, &QPushButton::clicked, this, &TSenderForm::NewClick);
    connect(btnDelete, &QPushButton::clicked, this, &TSenderForm::DeleteClick);
    connect(btnSelect, &QPushButton::clicked, this, &TSenderForm::SelectClick);
    connect(btnClose, &QPushButton::clicked, this, &TSenderForm::reject);
    // The tag is captured by value because the lambda outlives the loop; a reference would dangle.
    for (int tag = 0; tag < 3; ++tag)
        connect(bbtnLookup[std::size_t(tag)], &QPushButton::clicked, this, [this, tag] { LookupClick(tag); });
    // The number selects the list to edit: 0 for departments, 1 for posts.
    connect(dptList, &QPushButton::clicked, this, [this] { EditListClick(0); });
    connect(postList, &QPushButton::clicked, this, [this] { EditListClick(1); });
    connect(ckbDefault, &QCheckBox::clicked, this, &TSenderForm::DefaultClicked);
    // The two check boxes exclude each other, but both may be off. The handlers hang on clicked,
    // which setChecked does not emit, so clearing the other box does not run its handler in turn.
    // UpdatePrintChecks comes after that, when both states are final.
    connect(ckbJoint, &QCheckBox::clicked, this, [this](bool on) {
        if (on) ckbCorp->setChecked(false);
        UpdatePrintChecks();
        MarkChanged();
    });
    connect(ckbCorp, &QCheckBox::clicked, this, [this](bool on) {
        if (on) ckbJoint->setChecked(false);
        UpdatePrintChecks();
        MarkChanged();
    });
    // textEdited reports typing only, not setText, so a title put in by code does not set
    // titleChanged_.
    connect(edtTitle, &QLineEdit::textEdited, this, [this] {
        MarkChanged();
        if (!loading_) titleChanged_ = true;
    });
    // textChanged also fires when code sets a text, so a value filled in by a command counts as a
    // change too. The title, telephone and fax edits are left out because they have handlers of
    // their own.
    const std::vector<QLineEdit*> plain = {nmedtName, edtPos, edtTdfkn, edtAdrs1, edtAdrs2, edtAdrs3, edtCorp};
    for (QLineEdit* e : plain) connect(e, &QLineEdit::textChanged, this, &TSenderForm::MarkChanged);
    for (int i = 0; i < kSenderJoints; ++i) {
        connect(nmedtJoint[std::size_t(i)], &QLineEdit::textChanged, this, &TSenderForm::MarkChanged);
        connect(edtNote[std::size_t(i)], &QLineEdit::textChanged, this, &TSenderForm::MarkChanged);
    }
    connect(cbxDptmnt, &QComboBox::editTextChanged, this, &TSenderForm::MarkChanged);
    connect(cbxPost, &QComboBox::editTextChanged, this, &TSenderForm::MarkChanged);
    // The number is copied into the contact lines through a snapshot: Controls() returns the
    // state, CopyTelToContacts alters the snapshot, and the loop writes its lines back. Without
    // the loading_ test, filling in a record's number would run the copy over that record's own
    // contact lines.
    connect(edtTel, &QLineEdit::textChanged, this, [this] {
        if (loading_) return;
        TSenderControls c = Controls();
        CopyTelToContacts(c);
        for (int i = 0; i < kSenderContacts; ++i) edtAddition[std::size_t(i)]->setText(c.Addition[std::size_t(i)]);
        MarkChanged();
    });
    connect(edtFax, &QLineEdit::textChanged, this, [this] {
        if (loading_) return;
        TSenderControls c = Controls();
        CopyFaxToContacts(c);
        // Lines the copy left alone get the text they already had, for which Qt emits no
        // textChanged.
        for (int i = 0; i < kSenderContacts; ++i) edtAddition[std::size_t(i)]->setText(c.Addition[std::size_t(i)]);
        MarkChanged();
    });
    for (int i = 0; i < kSenderContacts; ++i) {
        const auto n = std::size_t(i);
        connect(edtAddition[n], &QLineEdit::textChanged, this, &TSenderForm::MarkChanged);
        // activated comes from a choice by the user, not from setCurrentIndex. Only line i is
        // written back, so a heading chosen for one contact leaves the other edits alone.
        connect(cbxHead[n], &QComboBox::activated, this, [this, i](int index) {
            if (loading_) return;
            TSenderControls c = Controls();
            HeadingChosen(c, i, index);
            edtAddition[std::size_t(i)]->setText(c.Addition[std::size_t(i)]);
            MarkChanged();
        });
        // Covers a heading typed by hand, which is not picked from the list.
        connect(cbxHead[n], &QComboBox::editTextChanged, this, &TSenderForm::MarkChanged);
        connect(sbtnAdditionPrint[n], &QToolButton::clicked, this, [this, i](bool down) { ContactPrintClick(i, down); });
    }
    connect(sbtnNamePrint, &QToolButton::clicked, this, [this] {
        UpdateToggleGlyphs();
        MarkChanged();
    });
    for (QToolButton* b : sbtnJointPrint)
        connect(b, &QToolButton::clicked, this, [this] {
            UpdateToggleGlyphs();
            MarkChanged();
        });

    // Must stay last: findChildren sees only widgets that already exist and are attached to the
    // window, which includes the pages only after addTab. The search is recursive, so an editable
    // combo and the line edit inside it both get the filter.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w)) w->installEventFilter(this);
}

}  // namespace qv
