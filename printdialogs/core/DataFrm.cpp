/*
 * Supplies the starting text format for a new layout and the dialog that edits such a format.
 * NewLayoutDataFormat builds the defaults for each editor. In the dialog, SetDataFormat loads a
 * setting into the controls and GetDataFormat writes the controls back into a setting;
 * SetPaperKind and SetDesignMode grey out what the paper or editor does not use. OK closes the
 * dialog only after the four honorific texts pass their check.
 */
#include "printdialogs/core/DataFrm.h"

#include <string>
#include <string_view>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/FieldText.h"
#include "printdialogs/core/LayoutDlgParts.h"
#include "app/shared/OkCancelRow.h"
#include "printdialogs/core/PrtEdits.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(U(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    ShowCheckedInBlue(c);
    return c;
}

// A three-way choice: its own exclusive group, tags 0 to 2.
std::vector<QRadioButton*> Radios(QWidget* parent, const char* const (&names)[3], const char* const (&captions)[3]) {
    // Radio buttons under one parent exclude each other by default. The addressee's and the
    // sender's marks share a box, so without a group of their own a choice in one row would clear
    // the other.
    auto* group = new QButtonGroup(parent);
    std::vector<QRadioButton*> out;
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(U(captions[i]), parent);
        r->setObjectName(QString::fromLatin1(names[i]));
        group->addButton(r, i);
        ShowCheckedInBlue(r);
        out.push_back(r);
    }
    return out;
}

// The limit counts CP932 bytes, not characters: a full-width character such as 様 takes two.
QLineEdit* HonorEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    LimitCp932Bytes(e, TDataFormDialog::kHonorBytes);
    e->setMaximumWidth(110);
    return e;
}

// The position is the stored mark value: 0 digits only, 1 with 〒, 2 with a hyphen. Both mark rows
// use it.
constexpr const char* kMarkCaptions[3] = {"数字のみ", "〒を付加", "ハイフンを付加"};

}  // namespace

// paperPicture matters for the Address editor alone. What is not set here keeps the default of
// TDataFormSetting, such as the honorifics for Card and Design.
TDataFormSetting NewLayoutDataFormat(TFormatEditor editor, bool paperPicture) {
    TDataFormSetting d;
    // The six size setters have the same signature, so one loop over member pointers gives them
    // all 3. It has to run before the switch, where Design sets the addition size back to 0.
    for (auto set : {&TDataFormSetting::SetAddressSize, &TDataFormSetting::SetNameSize, &TDataFormSetting::SetAdditionSize,
                     &TDataFormSetting::SetSendAddressSize, &TDataFormSetting::SetSendNameSize,
                     &TDataFormSetting::SetSendAdditionSize})
        (d.*set)(3);
    d.SetCorpRatio(3);
    d.SetDptmntRatio(4);
    d.SetPostRatio(5);
    d.SetCharSpace(1);
    if (editor == TFormatEditor::Address || editor == TFormatEditor::Label) {
        d.SetDefHonor(text::Sjis("様"));
        d.SetCorpHonor(text::Sjis("御中"));
        d.SetPostHonor(text::Sjis("様"));
        d.SetSenderHonor(text::Sjis("行"));
    }
    switch (editor) {
    case TFormatEditor::Address:
        // With a paper picture both marks are digits only; without one the addressee gets the
        // hyphen and the sender the 〒.
        d.SetPosMark(paperPicture ? 0 : 2);
        d.SetSendPosMark(paperPicture ? 0 : 1);
        break;
    case TFormatEditor::Label:
        d.SetPosMark(2);
        break;
    case TFormatEditor::Card:
        d.SetPosMark(1);
        break;
    case TFormatEditor::Design:
        d.SetAdditionSize(0);
        d.SetSendPosMark(1);
        break;
    }
    return d;
}

TDataFormDialog::TDataFormDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("DataFormDialog");
    setWindowTitle(U("書式の設定"));
    FixDialogBorder(*this);

    auto* convert = new QGroupBox(U("文字の変換"), this);
    convert->setObjectName("gbxConvert");
    ckbTdfkn_ = Check(convert, "ckbTdfkn", "都道府県を表示しない");
    ckbVertNumeral_ = Check(convert, "ckbVertNumeral", "縦書き時に住所の数字も縦に並べる");
    ckbChineseNumeral_ = Check(convert, "ckbChineseNumeral", "数字を漢数字に変換する");
    ckbConnect_ = Check(convert, "ckbConnect", "「－」 を 「の」 に変換する");
    auto* cv = new QVBoxLayout(convert);
    for (QWidget* w : {ckbTdfkn_, ckbVertNumeral_, ckbChineseNumeral_, ckbConnect_}) cv->addWidget(w);

    auto* corp = new QGroupBox(U("法人格の表記"), this);
    corp->setObjectName("gbxCorp");
    // The order gives the stored value: 0 leaves the company form as written, 1 shortens it, 2
    // spells it out.
    corpOmit_ = Radios(corp, {"rbNone", "rbOmittion", "rbFull"},
                       {"そのまま", "省略（株式会社→（株））", "展開（（株）→株式会社）"});
    auto* co = new QVBoxLayout(corp);
    for (QWidget* w : corpOmit_) co->addWidget(w);

    auto* mark = new QGroupBox(U("郵便記号"), this);
    mark->setObjectName("gbxPosMark");
    lblPosMark_ = new QLabel(U("宛先："), mark);
    lblPosMark_->setObjectName("lblPosMark");
    posMark_ = Radios(mark, {"rbPosNone", "rbPosMark", "rbPosHyphen"}, kMarkCaptions);
    lblSendPosMark_ = new QLabel(U("差出人："), mark);
    lblSendPosMark_->setObjectName("lblSendPosMark");
    sendPosMark_ = Radios(mark, {"rbSendPosNone", "rbSendPosMark", "rbSendPosHyphen"}, kMarkCaptions);
    auto* mg = new QGridLayout(mark);
    mg->addWidget(lblPosMark_, 0, 0);
    mg->addWidget(lblSendPosMark_, 1, 0);
    // Column 0 holds the row labels, so choice i goes to column i + 1.
    for (int i = 0; i < 3; ++i) {
        mg->addWidget(posMark_[std::size_t(i)], 0, i + 1);
        mg->addWidget(sendPosMark_[std::size_t(i)], 1, i + 1);
    }

    gbxHonor_ = new QGroupBox(U("敬称"), this);
    gbxHonor_->setObjectName("gbxHonor");
    edDefHonor_ = HonorEdit(gbxHonor_, "edDefHonor");
    edCorpHonor_ = HonorEdit(gbxHonor_, "edCorpHonor");
    edPostHonor_ = HonorEdit(gbxHonor_, "edPostHonor");
    edSenderHonor_ = HonorEdit(gbxHonor_, "edSenderHonor");
    lblNote_ = new QLabel(U("※連名のない場合のみ"), gbxHonor_);
    lblNote_->setObjectName("lblNote");
    // Stays hidden until SetPaperKind is called with 2.
    lblNote_->hide();
    auto* hg = new QGridLayout(gbxHonor_);
    // Used twice: the order sets the place in the grid and the order in which OK checks the
    // fields.
    const std::pair<const char*, QLineEdit*> honors[] = {
        {"標準の敬称：", edDefHonor_}, {"会社：", edCorpHonor_}, {"役職：", edPostHonor_}, {"差出人宛：", edSenderHonor_}};
    int row = 0;
    for (const auto& [caption, edit] : honors) {
        auto* l = new QLabel(U(caption), gbxHonor_);
        l->setBuddy(edit);
        hg->addWidget(l, row / 2, (row % 2) * 2);
        hg->addWidget(edit, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    hg->addWidget(lblNote_, 2, 2, 1, 2, Qt::AlignRight);

    auto buttons = MakeOkCancelRow(this);
    buttons.ok->setDefault(true);
    // honors is captured by copy because the local array is gone when the button is clicked. Its
    // pointers stay valid: the captions are literals and the edits belong to the dialog.
    connect(buttons.ok, &QPushButton::clicked, this, [this, honors] {
        for (const auto& [caption, edit] : honors) {
            std::string field = caption;
            // Cuts the closing full-width colon off the caption to get the field name for the
            // check: 会社： becomes 会社. The colon is several bytes long, so its length is measured,
            // and every caption in honors must end with it.
            field.resize(field.size() - std::string_view("：").size());
            // The first text that fails gets the focus and the dialog stays open; accept is
            // reached once all four have passed.
            if (!CheckCp932Field(this, edit->text(), field, true)) {
                edit->setFocus();
                return;
            }
        }
        accept();
    });
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(convert);
    top->addWidget(corp);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(mark);
    v->addWidget(gbxHonor_);
    v->addLayout(buttons.row);

    (new TEnterMovesOn(this))->WatchChildren(this);
}

// Fills disabled controls as well. They keep the loaded values, so GetDataFormat gives those back
// for parts the user cannot edit.
void TDataFormDialog::SetDataFormat(const TDataFormSetting& format) {
    ckbTdfkn_->setChecked(format.HideTdfkn() != 0);
    ckbVertNumeral_->setChecked(format.VertNumeral() != 0);
    ckbChineseNumeral_->setChecked(format.ChineseNumeral() != 0);
    ckbConnect_->setChecked(format.ConnectNo() != 0);
    CheckAt(corpOmit_, format.CorpOmit());
    CheckAt(posMark_, format.PosMark());
    CheckAt(sendPosMark_, format.SendPosMark());
    edDefHonor_->setText(FromCp932(format.DefHonor()));
    edCorpHonor_->setText(FromCp932(format.CorpHonor()));
    edPostHonor_->setText(FromCp932(format.PostHonor()));
    edSenderHonor_->setText(FromCp932(format.SenderHonor()));
}

// Writes just the fields that have a control. Sizes, ratios and character spacing in format stay
// untouched, so pass the setting that was loaded, not an empty one, to keep them.
void TDataFormDialog::GetDataFormat(TDataFormSetting& format) const {
    format.SetHideTdfkn(ckbTdfkn_->isChecked());
    format.SetVertNumeral(ckbVertNumeral_->isChecked());
    format.SetChineseNumeral(ckbChineseNumeral_->isChecked());
    format.SetConnectNo(ckbConnect_->isChecked());
    // Nothing checked reads as the last choice, as a group of three answers "not the first two".
    format.SetCorpOmit(CheckedIndex(corpOmit_, 2));
    format.SetPosMark(CheckedIndex(posMark_, 2));
    format.SetSendPosMark(CheckedIndex(sendPosMark_, 2));
    format.SetDefHonor(ToCp932(edDefHonor_->text()));
    format.SetCorpHonor(ToCp932(edCorpHonor_->text()));
    format.SetPostHonor(ToCp932(edPostHonor_->text()));
    format.SetSenderHonor(ToCp932(edSenderHonor_->text()));
}

// Kinds 2 and 3, label and card, have no sender mark; the card loses the honorifics too, and the
// label shows the note. Nothing is enabled or hidden again, so a later call with another kind does
// not undo an earlier one. Other kinds just get the help page.
void TDataFormDialog::SetPaperKind(std::uint8_t kind) {
    if (kind == 2 || kind == 3) {
        lblSendPosMark_->setEnabled(false);
        for (QWidget* w : sendPosMark_) w->setEnabled(false);
    }
    if (kind == 2) lblNote_->show();
    if (kind == 3) gbxHonor_->setEnabled(false);
    SetHelpContext(this, kHelpContext);
}

// Disables the addressee's mark and the honorifics but leaves the sender's mark usable. Passing
// false does nothing and does not lift an earlier true.
void TDataFormDialog::SetDesignMode(bool design) {
    if (!design) return;
    lblPosMark_->setEnabled(false);
    for (QWidget* w : posMark_) w->setEnabled(false);
    gbxHonor_->setEnabled(false);
    SetHelpContext(this, kHelpContext);
}

}  // namespace qv
