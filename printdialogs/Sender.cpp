#include "Sender.h"

#include <exception>
#include <optional>
#include <set>


#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "AppSubForm.h"
#include "AppSubMsgBox.h"
#include "AppSubText.h"
#include "DBInfo.h"
#include "EnterKey.h"
#include "EntrySaving.h"
#include "IniFile.h"
#include "InputLst.h"
#include "MessageBoxService.h"
#include "NameEdit.h"
#include "PrtGlyphs.h"
#include "QtText.h"
#include "Settings.h"
#include "Table.h"
#include "TelHyphen.h"
#include "TrimBlanks.h"
#include "WaitCursor.h"

namespace qv {

namespace {

constexpr const char* kSection = "SENDER";
constexpr int kUnsetPosition = 2147483647;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QLineEdit* NameEdit(QWidget* parent, NameEditKind kind, const QString& name, int maxChars) {
    QLineEdit* e = MakeNameEdit(kind, parent);
    e->setObjectName(name);
    e->setMaxLength(maxChars);
    return e;
}

QPushButton* AidButton(QWidget* parent, const char* name, const char* caption, const char* glyph) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("bitmapButton", true);
    b->setAutoDefault(false);
    SetPrintGlyph(b, glyph);
    return b;
}

QToolButton* Toggle(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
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

QComboBox* Combo(QWidget* parent, const QString& name, int maxBytes) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(maxBytes);
    LimitTypedBytes(*c->lineEdit(), maxBytes);
    c->setMinimumContentsLength(14);
    return c;
}

std::string TelShown(std::string_view digits) { return FormatTelHyphen(digits, ""); }

}  // namespace

TSenderForm::TSenderForm(QWidget* owner, TDMQuvarn215* dm) : QDialog(owner), dm_(dm) {
    setObjectName("SenderForm");
    setWindowTitle(U("差出人の編集"));
    setProperty("helpContext", kHelpContext);
    dicSearchMaker_ = ProgramDicSearchMaker();
    t_ = dm_ && dm_->SenderTable && dm_->SenderTable->Active() ? dm_->SenderTable.get() : nullptr;
    BuildForm();
    ReadPosition();
    lastNo_ = ReadSenderIni(SenderIniPath()).LastNo;
    pgcInfo->setCurrentIndex(kPageJoint);

    if (t_) {
        try {
            if (t_->RecordCount() == 0) {
                if (AppendSender(*t_, 1, ToCp932(U("差出人1")))) lastNo_ = 1;
                else Tell("差出人情報の作成に失敗しました  ", MB_ICONERROR);
            } else {
                lastNo_ = std::max(lastNo_, HighestSenderRecNo(*t_));
            }
            hasSender_ = t_->RecordCount() > 0;
            if (hasSender_ && gDefaultSender == 0) {
                t_->First();
                gDefaultSender = t_->GetInteger("RecNo");
            }
        } catch (const std::exception&) {
            hasSender_ = false;
        }
    }
    ShowCount();
    RefillCombo(cbxDptmnt, false);
    RefillCombo(cbxPost, true);
    UpdatePrintChecks();
    UpdateToggleGlyphs();
}

TSenderForm::~TSenderForm() = default;

std::filesystem::path TSenderForm::SenderIniPath() const {
    return std::filesystem::path(G().gDataPath) / kSenderIniName;
}

void TSenderForm::BuildForm() {
    auto* top = new QVBoxLayout(this);

    // Title, default and navigation.
    auto* head = new QGridLayout;
    head->addWidget(new QLabel(U("登録名"), this), 0, 0);
    edtTitle = ByteEdit(this, "edtTitle", 30);
    head->addWidget(edtTitle, 0, 1);
    ckbDefault = new QCheckBox(U("この差出人を標準にする"), this);
    ckbDefault->setObjectName("ckbDefault");
    head->addWidget(ckbDefault, 0, 2);
    auto* nav = new QHBoxLayout;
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
    int r = 0;
    g->addWidget(new QLabel(U("名前"), main), r, 0);
    nmedtName = NameEdit(main, NameEditKind::Surname, QStringLiteral("nmedtName"), 15);
    g->addWidget(nmedtName, r++, 1, 1, 2);
    g->addWidget(new QLabel(U("TEL"), main), r, 0);
    edtTel = ByteEdit(main, "edtTel", 13);
    g->addWidget(edtTel, r, 1);
    bbtnLookup[0] = AidButton(main, "bbtnTelSearch", "電話番号検索", "TELSCH");
    g->addWidget(bbtnLookup[0], r++, 2);
    g->addWidget(new QLabel(U("FAX"), main), r, 0);
    edtFax = ByteEdit(main, "edtFax", 13);
    g->addWidget(edtFax, r++, 1);
    g->addWidget(new QLabel(U("〒"), main), r, 0);
    edtPos = ByteEdit(main, "edtPos", 8);
    g->addWidget(edtPos, r, 1);
    bbtnLookup[1] = AidButton(main, "bbtnPosSearch", "郵便番号検索", "POSSCH");
    g->addWidget(bbtnLookup[1], r++, 2);
    g->addWidget(new QLabel(U("住所"), main), r, 0);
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
    for (int i = 0; i < kSenderJoints; ++i) {
        const auto n = std::size_t(i);
        jg->addWidget(new QLabel(QString::number(i + 1), joint), i + 1, 0);
        nmedtJoint[n] = NameEdit(joint, NameEditKind::GivenName, QStringLiteral("nmedtJoint%1").arg(i + 1), 11);
        jg->addWidget(nmedtJoint[n], i + 1, 1);
        edtNote[n] = ByteEdit(joint, "", 20);
        edtNote[n]->setObjectName(QStringLiteral("edtNote%1").arg(i + 1));
        jg->addWidget(edtNote[n], i + 1, 2);
    }
    auto* printBox = new QGroupBox(U("印刷対象"), joint);
    auto* pb = new QHBoxLayout(printBox);
    sbtnNamePrint = Toggle(printBox, QStringLiteral("sbtnNamePrint"), U("本"));
    pb->addWidget(sbtnNamePrint);
    for (int i = 0; i < kSenderJoints; ++i) {
        sbtnJointPrint[std::size_t(i)] = Toggle(printBox, QStringLiteral("sbtnJointPrint%1").arg(i + 1), QString::number(i + 1));
        pb->addWidget(sbtnJointPrint[std::size_t(i)]);
    }
    jg->addWidget(printBox, kSenderJoints + 1, 0, 1, 3);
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
        for (const char* h : kSenderHeadings) cbxHead[n]->addItem(U(h));
        cbxHead[n]->setCurrentIndex(0);
        kg->addWidget(cbxHead[n], i + 1, 0);
        edtAddition[n] = ByteEdit(contact, "", 128);
        edtAddition[n]->setObjectName(QStringLiteral("edtAddition%1").arg(i + 1));
        kg->addWidget(edtAddition[n], i + 1, 1);
        sbtnAdditionPrint[n] = Toggle(contact, QStringLiteral("sbtnAdditionPrint%1").arg(i + 1), QString::number(i + 1));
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
    for (int tag = 0; tag < 3; ++tag)
        connect(bbtnLookup[std::size_t(tag)], &QPushButton::clicked, this, [this, tag] { LookupClick(tag); });
    connect(dptList, &QPushButton::clicked, this, [this] { EditListClick(0); });
    connect(postList, &QPushButton::clicked, this, [this] { EditListClick(1); });
    connect(ckbDefault, &QCheckBox::clicked, this, &TSenderForm::DefaultClicked);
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
    connect(edtTitle, &QLineEdit::textEdited, this, [this] {
        MarkChanged();
        if (!loading_) titleChanged_ = true;
    });
    const std::vector<QLineEdit*> plain = {nmedtName, edtPos, edtTdfkn, edtAdrs1, edtAdrs2, edtAdrs3, edtCorp};
    for (QLineEdit* e : plain) connect(e, &QLineEdit::textChanged, this, &TSenderForm::MarkChanged);
    for (int i = 0; i < kSenderJoints; ++i) {
        connect(nmedtJoint[std::size_t(i)], &QLineEdit::textChanged, this, &TSenderForm::MarkChanged);
        connect(edtNote[std::size_t(i)], &QLineEdit::textChanged, this, &TSenderForm::MarkChanged);
    }
    connect(cbxDptmnt, &QComboBox::editTextChanged, this, &TSenderForm::MarkChanged);
    connect(cbxPost, &QComboBox::editTextChanged, this, &TSenderForm::MarkChanged);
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
        for (int i = 0; i < kSenderContacts; ++i) edtAddition[std::size_t(i)]->setText(c.Addition[std::size_t(i)]);
        MarkChanged();
    });
    for (int i = 0; i < kSenderContacts; ++i) {
        const auto n = std::size_t(i);
        connect(edtAddition[n], &QLineEdit::textChanged, this, &TSenderForm::MarkChanged);
        connect(cbxHead[n], &QComboBox::activated, this, [this, i](int index) {
            if (loading_) return;
            TSenderControls c = Controls();
            HeadingChosen(c, i, index);
            edtAddition[std::size_t(i)]->setText(c.Addition[std::size_t(i)]);
            MarkChanged();
        });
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

    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w)) w->installEventFilter(this);
}

// ----- showing ---------------------------------------------------------------------------------------

void TSenderForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!started_) {
        started_ = true;
        StartShow();
    }
}

void TSenderForm::StartShow() {
    started_ = true;
    if (!t_ || !hasSender_) return;
    try {
        if (!t_->FindKey({SenderRecNo}) && !t_->FindKey({gDefaultSender})) {
            t_->First();
            gDefaultSender = t_->GetInteger("RecNo");
        }
        SenderRecNo = t_->GetInteger("RecNo");
    } catch (const std::exception&) {
        return;
    }
    FillFromRow();
    nmedtName->end(false);
    nmedtName->setFocus();
}

void TSenderForm::FillFromRow() {
    if (!t_ || t_->IsEmpty()) return;
    const TSenderControls c = ReadSenderRow(*t_, TelShown);
    ShowControls(c);
    {
        const QSignalBlocker block(ckbDefault);
        ckbDefault->setChecked(t_->GetInteger("RecNo") == gDefaultSender);
        MarkChecked(*ckbDefault);
    }
    if (pgcInfo->currentIndex() != kPageContact) pgcInfo->setCurrentIndex(c.PrintCorp ? kPageCorp : kPageJoint);
    ShowCount();
    changed_ = false;
    titleChanged_ = false;
}

void TSenderForm::ShowControls(const TSenderControls& c) {
    loading_ = true;
    edtTitle->setText(c.Title);
    nmedtName->setText(c.Name);
    edtTel->setText(c.Tel);
    edtFax->setText(c.Fax);
    edtPos->setText(c.Pos);
    edtTdfkn->setText(c.Tdfkn);
    edtAdrs1->setText(c.Adrs1);
    edtAdrs2->setText(c.Adrs2);
    edtAdrs3->setText(c.Adrs3);
    ckbJoint->setChecked(c.PrintJoint);
    ckbCorp->setChecked(c.PrintCorp);
    for (int i = 0; i < kSenderJoints; ++i) {
        const auto n = std::size_t(i);
        nmedtJoint[n]->setText(c.Joint[n]);
        edtNote[n]->setText(c.Note[n]);
        sbtnJointPrint[n]->setChecked(c.JointPrint[n]);
    }
    sbtnNamePrint->setChecked(c.NamePrint);
    edtCorp->setText(c.Corp);
    for (auto [combo, text] : {std::pair{cbxDptmnt, c.Dptmnt}, std::pair{cbxPost, c.Post}}) {
        const int index = combo->findText(text);
        if (index >= 0 && !text.isEmpty()) combo->setCurrentIndex(index);
        combo->setEditText(text);
    }
    for (int i = 0; i < kSenderContacts; ++i) {
        const auto n = std::size_t(i);
        const int index = SenderHeadingIndex(c.Head[n]);
        if (index >= 0) cbxHead[n]->setCurrentIndex(index);
        cbxHead[n]->setEditText(c.Head[n]);
        edtAddition[n]->setText(c.Addition[n]);
        sbtnAdditionPrint[n]->setChecked(c.AdditionPrint[n]);
    }
    UpdatePrintChecks();
    UpdateToggleGlyphs();
    loading_ = false;
}

TSenderControls TSenderForm::Controls() const {
    TSenderControls c;
    c.Title = edtTitle->text();
    c.Name = nmedtName->text();
    c.Tel = edtTel->text();
    c.Fax = edtFax->text();
    c.Pos = edtPos->text();
    c.Tdfkn = edtTdfkn->text();
    c.Adrs1 = edtAdrs1->text();
    c.Adrs2 = edtAdrs2->text();
    c.Adrs3 = edtAdrs3->text();
    c.PrintJoint = ckbJoint->isChecked();
    c.PrintCorp = ckbCorp->isChecked();
    for (int i = 0; i < kSenderJoints; ++i) {
        const auto n = std::size_t(i);
        c.Joint[n] = nmedtJoint[n]->text();
        c.Note[n] = edtNote[n]->text();
        c.JointPrint[n] = sbtnJointPrint[n]->isChecked();
    }
    c.NamePrint = sbtnNamePrint->isChecked();
    c.Corp = edtCorp->text();
    c.Dptmnt = cbxDptmnt->currentText();
    c.Post = cbxPost->currentText();
    for (int i = 0; i < kSenderContacts; ++i) {
        const auto n = std::size_t(i);
        c.Head[n] = cbxHead[n]->currentText();
        c.Addition[n] = edtAddition[n]->text();
        c.AdditionPrint[n] = sbtnAdditionPrint[n]->isChecked();
    }
    return c;
}

int TSenderForm::ContactsPrinted() const {
    int n = 0;
    for (QToolButton* b : sbtnAdditionPrint) n += b->isChecked() ? 1 : 0;
    return n;
}

void TSenderForm::ShowCount() {
    int pos = 0, count = 0;
    if (t_) {
        try {
            count = t_->RecordCount();
            pos = count > 0 ? t_->RecordNumber() : 0;
        } catch (const std::exception&) {
        }
    }
    lblCount->setText(QStringLiteral("%1 / %2").arg(pos).arg(count));
    btnFirst->setEnabled(pos > 1);
    btnPrior->setEnabled(pos > 1);
    btnNext->setEnabled(pos < count);
    btnLast->setEnabled(pos < count);
}

void TSenderForm::UpdatePrintChecks() {
    MarkChecked(*ckbJoint);
    MarkChecked(*ckbCorp);
    const bool joint = ckbJoint->isChecked();
    sbtnNamePrint->setEnabled(joint);
    for (QToolButton* b : sbtnJointPrint) b->setEnabled(joint);
}

void TSenderForm::UpdateToggleGlyphs() {
    auto glyph = [](QToolButton* b) { SetPrintGlyph(b, b->isChecked() ? "PRINTER" : "NOPRINT"); };
    glyph(sbtnNamePrint);
    for (QToolButton* b : sbtnJointPrint) glyph(b);
    for (QToolButton* b : sbtnAdditionPrint) glyph(b);
}

void TSenderForm::MarkChanged() {
    if (!loading_) changed_ = true;
}

void TSenderForm::Tell(const char* utf8, unsigned icon) { ShowMsgBoxPos(this, ToCp932(U(utf8)), "", MB_OK | icon); }

// ----- saving and moving ---------------------------------------------------------------------------

bool TSenderForm::SaveSender() {
    if (!t_ || t_->IsEmpty()) return false;
    if (TrimBlanks(ToCp932(edtTitle->text())).empty()) {
        Tell("登録名を入力してください  ", MB_ICONINFORMATION);
        edtTitle->end(false);
        edtTitle->setFocus();
        return false;
    }
    const TSenderControls c = Controls();
    const auto now = NowDateTime();
    if (dm_) {
        if (dm_->DptmntHistory && !TrimBlanks(ToCp932(c.Dptmnt)).empty()) {
            LearnHistory(*dm_->DptmntHistory, std::string(TrimBlanks(ToCp932(c.Dptmnt))), now);
            RefillCombo(cbxDptmnt, false);
            cbxDptmnt->setCurrentIndex(0);
        }
        if (dm_->PostHistory && !TrimBlanks(ToCp932(c.Post)).empty()) {
            LearnHistory(*dm_->PostHistory, std::string(TrimBlanks(ToCp932(c.Post))), now);
            RefillCombo(cbxPost, true);
            cbxPost->setCurrentIndex(0);
        }
    }
    try {
        t_->FindKey({SenderRecNo});
        t_->Edit();
        WriteSenderRow(*t_, c);
        t_->Post();
    } catch (const std::exception&) {
        try {
            t_->Cancel();
        } catch (const std::exception&) {
        }
        Tell("保存できませんでした  ", MB_ICONERROR);
        return false;
    }
    changed_ = false;
    return true;
}

bool TSenderForm::TitleOk(bool focusTitle) {
    if (!titleChanged_ || !t_ || t_->IsEmpty()) return true;
    bool taken = false;
    try {
        taken = TitleTakenByOther(*t_, ToCp932(edtTitle->text()), SenderRecNo);
    } catch (const std::exception&) {
    }
    if (!taken) return true;
    Tell("おなじ登録名が存在します．別の登録名を入力してください  ", MB_ICONINFORMATION);
    if (focusTitle) edtTitle->setFocus();
    edtTitle->selectAll();
    return false;
}

bool TSenderForm::LeaveSender() {
    if (!changed_) return true;
    if (!TitleOk(false)) return false;
    return SaveSender();
}

void TSenderForm::Move(int how) {
    if (!t_ || t_->IsEmpty() || !LeaveSender()) return;
    try {
        t_->FindKey({SenderRecNo});
        switch (how) {
            case 0: t_->First(); break;
            case 1: t_->Prior(); break;
            case 2: t_->Next(); break;
            default: t_->Last(); break;
        }
        if (t_->Eof()) t_->Last();
        SenderRecNo = t_->GetInteger("RecNo");
    } catch (const std::exception&) {
        return;
    }
    FillFromRow();
}

void TSenderForm::FirstClick() { Move(0); }
void TSenderForm::PriorClick() { Move(1); }
void TSenderForm::NextClick() { Move(2); }
void TSenderForm::LastClick() { Move(3); }

void TSenderForm::NewClick() {
    if (!t_) return;
    if (changed_ && !SaveSender()) return;
    try {
        const std::string title = NewSenderTitle(*t_);
        if (!AppendSender(*t_, lastNo_ + 1, title)) {
            t_->FindKey({SenderRecNo});
            Tell("差出人情報の作成に失敗しました  ", MB_ICONERROR);
            return;
        }
        ++lastNo_;
        SenderRecNo = lastNo_;
        t_->FindKey({SenderRecNo});
        hasSender_ = true;
    } catch (const std::exception&) {
        return;
    }
    FillFromRow();
    nmedtName->setFocus();
}

void TSenderForm::DeleteClick() {
    if (!t_ || t_->IsEmpty()) return;
    const std::string text = ToCp932(U("差出人'")) + std::string(TrimBlanks(ToCp932(edtTitle->text()))) +
                             ToCp932(U("'を削除します  \r\nよろしいですか？"));
    if (ShowMsgBoxPos(this, text, "", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) return;
    try {
        t_->FindKey({SenderRecNo});
        if (t_->RecordCount() == 1) {
            if (!ClearSender(*t_)) {
                Tell("クリアできませんでした  ", MB_ICONERROR);
                return;
            }
            t_->First();
            SenderRecNo = 1;
            gDefaultSender = 1;
        } else {
            const int doomed = SenderRecNo;
            try {
                t_->Delete();
            } catch (const std::exception&) {
                try {
                    t_->Cancel();
                } catch (const std::exception&) {
                }
                t_->FindKey({doomed});
                Tell("削除できませんでした  ", MB_ICONERROR);
                return;
            }
            SenderRecNo = t_->GetInteger("RecNo");
            if (doomed == gDefaultSender) gDefaultSender = SenderRecNo;
        }
    } catch (const std::exception&) {
        return;
    }
    FillFromRow();
}

void TSenderForm::DefaultClicked(bool checked) {
    if (checked && t_ && !t_->IsEmpty()) gDefaultSender = SenderRecNo;
    MarkChecked(*ckbDefault);
}

void TSenderForm::SelectClick() {
    if (changed_ && !SaveSender()) return;
    accept();
}

void TSenderForm::done(int result) {
    if (changed_) {
        if (!TitleOk(true)) return;
        if (!SaveSender()) return;
    }
    WritePosition();
    WriteSenderIni(SenderIniPath(), {gDefaultSender, lastNo_});
    QDialog::done(result);
}

// ----- contact lines and aids ----------------------------------------------------------------------

void TSenderForm::ContactPrintClick(int index, bool down) {
    std::array<bool, kSenderContacts> on{};
    for (int i = 0; i < kSenderContacts; ++i) on[std::size_t(i)] = sbtnAdditionPrint[std::size_t(i)]->isChecked();
    on[std::size_t(index)] = !down;  // as before the click
    on = ContactPrintAfterClick(on, index, down);
    for (int i = 0; i < kSenderContacts; ++i) sbtnAdditionPrint[std::size_t(i)]->setChecked(on[std::size_t(i)]);
    UpdateToggleGlyphs();
    MarkChanged();
}

void TSenderForm::LookupClick(int tag) {
    QLineEdit* target = tag == 0 ? edtTel : tag == 1 ? edtPos : edtAdrs2;
    if (dicSearchMaker_) {
        std::unique_ptr<IDicSearchDialog> dialog = dicSearchMaker_(this);
        if (dialog) {
            dialog->SetListHelpContext(34);
            dialog->SetOptions(IDicSearchDialog::kTelWithDirectory | IDicSearchDialog::kPostalPage |
                                   IDicSearchDialog::kAddressPage,
                               0, false);
            const QString text = tag == 0 ? edtTel->text()
                                 : tag == 1 ? edtPos->text()
                                            : edtTdfkn->text().trimmed() + edtAdrs1->text().trimmed() +
                                                  edtAdrs2->text().trimmed() + edtAdrs3->text().trimmed();
            const int started = dialog->StartSearch(tag, ToCp932(text));
            if (started == 1 || (started == 0 && dialog->ExecModal())) {
                TDicFillResult result;
                dialog->GetResult(result);
                dialog.reset();
                TSenderControls c = Controls();
                const bool corp = FillSenderFromDicResult(c, result);
                ShowControls(c);
                changed_ = true;
                if (corp) pgcInfo->setCurrentIndex(kPageCorp);
            }
        }
    }
    target->end(false);
    target->setFocus();
}

void TSenderForm::RefillCombo(QComboBox* combo, bool posts) {
    THistoryData* history = dm_ ? (posts ? dm_->PostHistory.get() : dm_->DptmntHistory.get()) : nullptr;
    const bool wasLoading = loading_;
    loading_ = true;
    const QString held = combo->currentText();
    combo->clear();
    if (history)
        for (int i = 0; i < history->Count(); ++i) {
            std::string text;
            history->GetText(i, text);
            combo->addItem(FromCp932(text));
        }
    const int index = held.isEmpty() ? -1 : combo->findText(held);
    if (index > 0) combo->setCurrentIndex(index);
    else combo->setEditText(held);
    loading_ = wasLoading;
}

void TSenderForm::EditListClick(int kind) {
    std::set<int> changed;
    {
        TInputList dialog(this);
        CenterFormOnOwner(&dialog, this);
        dialog.SetListKind(kind);
        dialog.exec();
        changed = dialog.GetChangedKinds();
    }
    if (changed.count(0)) RefillCombo(cbxDptmnt, false);
    if (changed.count(1)) RefillCombo(cbxPost, true);
}

// ----- keys and position -----------------------------------------------------------------------------

bool TSenderForm::eventFilter(QObject* watched, QEvent* event) {
    if (IsEnterKey(event) && !NameEditPopupShowing()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->view()->isVisible()) return false;
        QWidget* next = w;
        for (int guard = 0; guard < 200; ++guard) {
            next = next->nextInFocusChain();
            if (!next || next == w) break;
            if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) &&
                !next->property("bitmapButton").toBool() && !qobject_cast<QTabWidget*>(next) &&
                next->window() == this)
                break;
        }
        if (next && next != w) {
            next->setFocus(Qt::TabFocusReason);
            if (auto* e = qobject_cast<QLineEdit*>(next)) e->end(false);
            if (auto* c = qobject_cast<QComboBox*>(next); c && c->lineEdit()) c->lineEdit()->end(false);
        }
        return true;
    }
    if (watched == edtTitle && event->type() == QEvent::FocusOut && titleChanged_ && isVisible() && !checkingTitle_) {
        // Leaving the title field for another control with a title another sender bears keeps the
        // user there; the focus that the message box itself takes is no leaving.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            checkingTitle_ = true;
            const bool ok = TitleOk(false);
            checkingTitle_ = false;
            if (!ok)
                QMetaObject::invokeMethod(
                    edtTitle,
                    [this] {
                        edtTitle->setFocus();
                        edtTitle->selectAll();
                    },
                    Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSenderForm::ReadPosition() {
    IniFile ini(SettingsFilePath());
    const int left = ini.ReadInteger(kSection, "Left", kUnsetPosition);
    const int top = ini.ReadInteger(kSection, "Top", kUnsetPosition);
    adjustSize();
    if (left != kUnsetPosition && top != kUnsetPosition) move(ScaleByDpi(left, true), ScaleByDpi(top, true));
    else CenterFormOnOwner(this, nullptr);
}

void TSenderForm::WritePosition() {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kSection, "Left", ScaleByDpi(x(), false));
    ini.WriteInteger(kSection, "Top", ScaleByDpi(y(), false));
    ini.UpdateFile();
}

// ----- the opener ------------------------------------------------------------------------------------

std::optional<int> RunSenderForm(QWidget* owner, TDMQuvarn215& dm, int senderRecNo,
                                 const std::function<void()>& reloadSenders) {
    struct Close {
        TDMQuvarn215& dm;
        ~Close() { dm.CloseSender(); }
    } close{dm};
    dm.OpenSender();
    if (gDefaultSender == 0) gDefaultSender = ReadSenderIni(std::filesystem::path(G().gDataPath) / kSenderIniName).Default;
    std::optional<int> chosen;
    {
        TSenderForm form(owner, &dm);
        if (owner) CenterFormOnOwner(&form, owner);
        form.SenderRecNo = senderRecNo;
        if (form.exec() == QDialog::Accepted) chosen = form.SenderRecNo;
    }
    if (reloadSenders) reloadSenders();
    return chosen;
}

}  // namespace qv
