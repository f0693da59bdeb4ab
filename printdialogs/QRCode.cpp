/*
 * Edits the contents, colour and size of a QR code on a private copy and previews the symbol.
 * LoadFromRect fills the copy, the first show moves it into the controls through ShowRect, and
 * ApplyContents, run by the refresh button or OK, carries the controls back and prepares the
 * symbol again. TQRContents is the bridge: Unicode for the controls, CP932 in the rectangle. The
 * updating_ flag marks that the controls must be loaded at the next show and holds back the
 * preview layout meanwhile. A sender's record can fill the phone book page.
 */
#include "printdialogs/QRCode.h"

#include <algorithm>
#include <exception>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "app/shared/EnterKey.h"
#include "printmodel/ImageUtils.h"
#include "platform/IniFile.h"
#include "platform/InputMethod.h"
#include "printmodel/LimitedScrollBox.h"
#include "entry/NameEdit.h"
#include "printdialogs/ObjSetCommon.h"
#include "printdialogs/PrtGlyphs.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/table/Table.h"
#include "platform/text/TrimBlanks.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

constexpr const char* kQrSection = "DESIGN";

using ::qv::forms::U;

// The text goes through CP932 and back because the character filter works on CP932 strings.
QString QrDigits(const QString& s) { return FromCp932(ExtractNumChars(ToCp932(s), kNumDigits)); }

// The paint box of the preview: the working copy's symbol at its origin.
class TQRPreviewBox final : public QWidget {
public:
    explicit TQRPreviewBox(TQRCodeSettingDialog* dialog) : dialog_(dialog) { setObjectName("pbxPreview"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QImage image = dialog_->PreviewImage();
        // The image is stretched to the widget, whose size LayoutPreview takes from the layout
        // rectangle; a null image leaves the box blank.
        if (!image.isNull()) p.drawImage(QRect(QPoint(0, 0), size()), image);
    }

private:
    TQRCodeSettingDialog* dialog_;
};

}  // namespace

// ----- rules ---------------------------------------------------------------------------------------

int QRKindCode(int kindRadio, int carrier) {
    // Plain text has no carrier variants, so the carrier is ignored here.
    if (kindRadio <= 0) return qkText;
    // Relies on each SoftBank code being the docomo code plus one. Radio 2 with carrier 1 gives
    // qkMatmsg + 1, which QRKindControls must recognise as qkMailto for the choice to survive a
    // reload.
    return (kindRadio == 1 ? qkMecard : qkMatmsg) + (carrier == 1 ? 1 : 0);
}

void QRKindControls(int code, int& kindRadio, int& carrier) {
    // The inverse of QRKindCode. A code it does not recognise falls back to plain text with the
    // first carrier.
    kindRadio = code == qkMecard || code == qkMemory ? 1 : code == qkMatmsg || code == qkMailto ? 2 : 0;
    carrier = code == qkMemory || code == qkMailto ? 1 : 0;
}

// Copies the fields of all kinds, not just the current one, so switching the kind in the dialog
// shows whatever the other pages hold.
TQRContents QRContentsOf(const TQRCodeRect& r) {
    TQRContents c;
    c.Kind = r.Kind();
    c.Size = r.Size();
    c.Color = r.Color();
    c.Text = FromCp932(r.Text());
    c.Name = FromCp932(r.Name());
    c.Kana = FromCp932(r.Kana());
    c.Memo = FromCp932(r.Memo());
    for (int i = 0; i < 2; ++i) {
        c.Tel[std::size_t(i)] = FromCp932(r.GetTel(i));
        c.Mail[std::size_t(i)] = FromCp932(r.GetMail(i));
    }
    c.MailTo = FromCp932(r.MailTo());
    c.Subject = FromCp932(r.Subject());
    c.Body = FromCp932(r.Body());
    return c;
}

// Writes back the fields of all pages, whichever kind is selected. Text is converted to CP932 on
// the way, and the symbol is not rebuilt here: the caller has to run Prepare afterwards.
void ApplyQRContents(TQRCodeRect& r, const TQRContents& c) {
    r.SetKind(static_cast<std::uint8_t>(c.Kind));
    r.SetSize(c.Size);
    r.SetColor(c.Color);
    r.SetText(ToCp932(c.Text));
    r.SetName(ToCp932(c.Name));
    r.SetKana(ToCp932(c.Kana));
    // The numbers (addresses) that are there fill the slots from the first; a cleared edit
    // leaves nothing behind in the symbol.
    auto fill = [](const std::array<QString, 2>& edits, bool digits) {
        std::array<std::string, 2> filled;
        std::size_t n = 0;
        for (const QString& e : edits) {
            // Digits are filtered before the test for emptiness, so a phone edit without a usable
            // character does not take up a slot. With the first edit empty and a number in the
            // second, the number moves to slot 0 and slot 1 becomes empty.
            const std::string v = digits ? ToCp932(QrDigits(e)) : ToCp932(e);
            if (!v.empty()) filled[n++] = v;
        }
        return filled;
    };
    const auto tels = fill(c.Tel, true), mails = fill(c.Mail, false);
    // Both slots are written even when nothing filled them, which erases the old values.
    for (int i = 0; i < 2; ++i) {
        r.SetTel(i, tels[std::size_t(i)]);
        r.SetMail(i, mails[std::size_t(i)]);
    }
    r.SetMemo(ToCp932(c.Memo));
    r.SetMailTo(ToCp932(c.MailTo));
    r.SetSubject(ToCp932(c.Subject));
    r.SetBody(ToCp932(c.Body));
}

TQRSenderFill QRFillFromSender(const table::Table& t) {
    TQRSenderFill f;
    // The name is stored as hex-coded wide characters, unlike the other fields read here, which
    // are CP932.
    f.Name = QString::fromStdU16String(DecodeWideHex(TrimBlanks(t.GetString("Name"))));
    f.Tel[0] = FromCp932(TrimBlanks(t.GetString("Tel")));
    std::array<QString, 2> mobile, mail;
    int mobiles = 0, mails = 0;
    // The record has four free pairs of a heading and a value; the heading decides whether the
    // value is a mobile number or a mail address.
    for (int i = 1; i <= 4; ++i) {
        const QString head = FromCp932(TrimBlanks(t.GetString(NumberedField("Head", i))));
        const QString value = FromCp932(TrimBlanks(t.GetString(NumberedField("Addition", i))));
        // The counters keep the arrays within their two places: a third mobile number or mail
        // address is passed over. Headings are compared without regard to case.
        if (head.compare(U("携帯"), Qt::CaseInsensitive) == 0 && mobiles < 2) mobile[std::size_t(mobiles++)] = QrDigits(value);
        else if (head.compare(QStringLiteral("E-Mail"), Qt::CaseInsensitive) == 0 && mails < 2) mail[std::size_t(mails++)] = value;
    }
    // The fixed line number goes first when there is one. With a fixed line T and mobiles A and B
    // the result is T, A; without T it is A, B.
    if (!f.Tel[0].isEmpty()) {
        f.Tel[1] = mobile[0];
    } else {
        f.Tel[0] = mobile[0];
        f.Tel[1] = mobile[1];
    }
    f.Mail = mail;
    return f;
}

int QRSizeAfterEdit(const QString& text, int position) {
    bool ok = false;
    const QString t = text.trimmed();
    const int value = t.toInt(&ok);
    // Text that is no number, or a negative one, keeps the previous size; other numbers are pulled
    // into the allowed range.
    if (!ok || value < 0) return position;
    return std::clamp(value, kQRSizeMin, kQRSizeMax);
}

QString InsertAtCaret(const QString& text, int& caret, const QString& prefix) {
    // A caret outside the text is moved to the nearest end. With text ab, caret 1 and prefix TEL:
    // the result is aTEL:b, and the caret moves to 5, just behind the prefix.
    const int at = std::clamp(caret, 0, int(text.size()));
    caret = at + int(prefix.size());
    return text.left(at) + prefix + text.mid(at);
}

// ----- the dialog ----------------------------------------------------------------------------------

TQRCodeSettingDialog::TQRCodeSettingDialog(QWidget* owner, TDMQuvarn215* dm)
    : QDialog(owner), editRect_(std::make_unique<TQRCodeRect>()), dm_(dm ? dm : DMQuvarn215) {
    setObjectName("QRCodeSettingDialog");
    setWindowTitle(U("QRコードの設定"));
    BuildForm();
    setSizeGripEnabled(true);

    const QSize minimum(ScaleByDpi(kMinWidth, true), ScaleByDpi(kMinHeight, true));
    setMinimumSize(minimum);
    // Sizes are stored independent of the screen's DPI and scaled when read. The saved size counts
    // when both sides are present, and neither side may fall below the minimum.
    IniFile ini(SettingsFilePath());
    const int w = ini.ReadInteger(kQrSection, "QRWidth", kUnsetSize), h = ini.ReadInteger(kQrSection, "QRHeight", kUnsetSize);
    if (w != kUnsetSize && h != kUnsetSize)
        resize(ScaleByDpi(std::max(w, kMinWidth), true), ScaleByDpi(std::max(h, kMinHeight), true));
    else resize(minimum.expandedTo(sizeHint()));

    // The sender list, in table order.
    bool any = false;
    if (dm_) {
        // The destructor closes the sender table on each way out of this block, also when opening
        // fails or reading throws.
        struct Close {
            TDMQuvarn215* dm;
            ~Close() { dm->CloseSender(); }
        } close{dm_};
        if (dm_->OpenSender() && dm_->SenderTable) {
            try {
                table::Table& t = *dm_->SenderTable;
                // Rows with a blank title are added too, because SenderFillClick uses the list
                // index as the row's position.
                for (t.First(); !t.Eof(); t.Next()) cbxSender->addItem(FromCp932(TrimBlanks(t.GetString("Title"))));
                any = cbxSender->count() > 0;
            } catch (const std::exception&) {
                // A list read halfway is thrown away, so the combo box falls back to the entry for
                // no senders and the button is disabled.
                cbxSender->clear();
                any = false;
            }
        }
    }
    if (!any) cbxSender->addItem(U("なし"));
    cbxSender->setCurrentIndex(0);
    btnSender->setEnabled(any);
    // Left set on purpose: the first showEvent sees it and loads the controls from the working
    // copy.
    updating_ = true;
}

TQRCodeSettingDialog::~TQRCodeSettingDialog() {
    // For a maximized window the normal size is saved, so the next dialog does not open at screen
    // size. This happens after Cancel as well as after OK.
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kQrSection, "QRWidth", ScaleByDpi(r.width(), false));
    ini.WriteInteger(kQrSection, "QRHeight", ScaleByDpi(r.height(), false));
    ini.UpdateFile();
}

void TQRCodeSettingDialog::BuildForm() {
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 3);

    auto* kindBox = new QGroupBox(U("種類"), this);
    auto* kg = new QGridLayout(kindBox);
    const char* kinds[] = {"文章", "電話帳登録", "メール作成"};
    const char* kindNames[] = {"rbText", "rbPhoneBook", "rbMail"};
    for (int i = 0; i < 3; ++i) {
        rbKind[std::size_t(i)] = new QRadioButton(U(kinds[i]), kindBox);
        rbKind[std::size_t(i)]->setObjectName(QString::fromLatin1(kindNames[i]));
        rbKind[std::size_t(i)]->setProperty("helpContext", i == 2 ? 130 : 129);
        kg->addWidget(rbKind[std::size_t(i)], 0, i);
        // toggled also fires for the button being switched off, so the page changes just once, for
        // the new choice.
        connect(rbKind[std::size_t(i)], &QRadioButton::toggled, this, [this](bool on) {
            if (on) KindChanged();
        });
    }
    auto* carrierBox = new QGroupBox(U("キャリア"), kindBox);
    auto* cg = new QGridLayout(carrierBox);
    const char* carriers[] = {"docomo", "SoftBank"};
    const char* carrierNames[] = {"rbDocomo", "rbSoftBank"};
    for (int i = 0; i < 2; ++i) {
        rbCarrier[std::size_t(i)] = new QRadioButton(U(carriers[i]), carrierBox);
        rbCarrier[std::size_t(i)]->setObjectName(QString::fromLatin1(carrierNames[i]));
        cg->addWidget(rbCarrier[std::size_t(i)], 0, i);
        connect(rbCarrier[std::size_t(i)], &QRadioButton::toggled, this, [this] { KindChanged(); });
    }
    lblAu = new QLabel(U("※auはどちらの仕様にも対応しています"), carrierBox);
    lblAu->setObjectName("lblAu");
    cg->addWidget(lblAu, 1, 0, 1, 2);
    kg->addWidget(carrierBox, 1, 0, 1, 3);
    left->addWidget(kindBox);

    auto* contentBox = new QGroupBox(U("内容"), this);
    auto* cl = new QVBoxLayout(contentBox);
    pages = new QStackedWidget(contentBox);
    pages->setObjectName("pgcContents");
    cl->addWidget(pages);
    // 文章
    auto* textPage = new QWidget;
    auto* tg = new QGridLayout(textPage);
    tg->addWidget(new QLabel(U("文章："), textPage), 0, 0, 1, 2);
    memText = new QPlainTextEdit(textPage);
    memText->setObjectName("memText");
    tg->addWidget(memText, 1, 0, 1, 2);
    const char* prefixes[] = {"「TEL:」を付加", "「http://」を付加"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(U(prefixes[i]), textPage);
        b->setObjectName(i == 0 ? "btnTelPrefix" : "btnHttpPrefix");
        b->setAutoDefault(false);
        tg->addWidget(b, 2, i);
        connect(b, &QPushButton::clicked, this, [this, i] { PrefixClick(i); });
    }
    pages->addWidget(textPage);
    // 電話帳登録
    auto* phonePage = new QWidget;
    auto* pg = new QGridLayout(phonePage);
    int r = 0;
    pg->addWidget(new QLabel(U("名前："), phonePage), r, 0);
    nmedtName = MakeNameEdit(NameEditKind::Surname, phonePage);
    nmedtName->setObjectName("nmedtName");
    nmedtName->setMaxLength(15);
    pg->addWidget(nmedtName, r++, 1, 1, 2);
    pg->addWidget(new QLabel(U("カナ："), phonePage), r, 0);
    edtKana = NewNamedEdit(phonePage, "edtKana", 30);
    pg->addWidget(edtKana, r++, 1, 1, 2);
    pg->addWidget(new QLabel(U("TEL："), phonePage), r, 0);
    for (int i = 0; i < 2; ++i) {
        edtTel[std::size_t(i)] = NewNamedEdit(phonePage, i == 0 ? "edtTel1" : "edtTel2", 13);
        edtTel[std::size_t(i)]->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText);
        SetNumberInput(*edtTel[std::size_t(i)]);
        pg->addWidget(edtTel[std::size_t(i)], r, 1 + i);
        edtTel[std::size_t(i)]->setAccessibleName(U("TEL：") + QString::number(i + 1));
    }
    ++r;
    pg->addWidget(new QLabel(U("E-Mail："), phonePage), r, 0);
    for (int i = 0; i < 2; ++i) {
        edtMail[std::size_t(i)] = NewNamedEdit(phonePage, i == 0 ? "edtMail1" : "edtMail2", 128);
        pg->addWidget(edtMail[std::size_t(i)], r, 1 + i);
        edtMail[std::size_t(i)]->setAccessibleName(U("E-Mail：") + QString::number(i + 1));
    }
    ++r;
    pg->addWidget(new QLabel(U("メモ："), phonePage), r, 0);
    edtMemo = NewNamedEdit(phonePage, "edtMemo", 200);
    pg->addWidget(edtMemo, r++, 1, 1, 2);
    cbxSender = new QComboBox(phonePage);
    cbxSender->setObjectName("cbxSender");
    cbxSender->setAccessibleName(QString::fromUtf8("差出人"));
    cbxSender->setMinimumContentsLength(12);
    pg->addWidget(cbxSender, r, 1);
    btnSender = new QPushButton(U("差出人から取得"), phonePage);
    btnSender->setObjectName("btnSender");
    btnSender->setAutoDefault(false);
    pg->addWidget(btnSender, r++, 2);
    pg->setRowStretch(r, 1);
    connect(btnSender, &QPushButton::clicked, this, &TQRCodeSettingDialog::SenderFillClick);
    pages->addWidget(phonePage);
    // メール作成
    auto* mailPage = new QWidget;
    auto* mg = new QGridLayout(mailPage);
    mg->addWidget(new QLabel(U("宛先："), mailPage), 0, 0);
    edtMailTo = NewNamedEdit(mailPage, "edtMailTo", 128);
    mg->addWidget(edtMailTo, 0, 1);
    mg->addWidget(new QLabel(U("件名："), mailPage), 1, 0);
    edtSubject = NewNamedEdit(mailPage, "edtSubject", 100);
    mg->addWidget(edtSubject, 1, 1);
    mg->addWidget(new QLabel(U("本文："), mailPage), 2, 0);
    edtBody = NewNamedEdit(mailPage, "edtBody", 200);
    mg->addWidget(edtBody, 2, 1);
    mg->setRowStretch(3, 1);
    pages->addWidget(mailPage);
    left->addWidget(contentBox, 1);

    auto* viewBox = new QGroupBox(U("表示"), this);
    auto* vg = new QHBoxLayout(viewBox);
    vg->addWidget(new QLabel(U("色："), viewBox));
    pnlColor = new TColorPanel(QStringLiteral("pnlColor"), true, viewBox);
    connect(pnlColor, &TColorPanel::colorChosen, this, [this](TColor c) { color_ = c; });
    vg->addWidget(pnlColor);
    vg->addSpacing(16);
    vg->addWidget(new QLabel(U("サイズ："), viewBox));
    edtSize = NewNamedEdit(viewBox, "edtSize", 1);
    SetNumberInput(*edtSize, 1);
    edtSize->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00")) + 12);
    vg->addWidget(edtSize);
    udSize = new NumberSpinBox(viewBox);
    udSize->setObjectName("udSize");
    udSize->setRange(kQRSizeMin, kQRSizeMax);
    udSize->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    udSize->setFixedWidth(udSize->sizeHint().height());  // arrows alone: the edit shows the value
    udSize->setFocusPolicy(Qt::NoFocus);
    // Too narrow for its own text, which would show as a clipped sliver beside the arrows.
    if (auto* own = udSize->findChild<QLineEdit*>()) own->hide();
    // Spin box and edit mirror each other without a loop: setText does not raise editingFinished,
    // and valueChanged stays quiet when the value is the same.
    connect(udSize, &QSpinBox::valueChanged, this, [this](int v) { edtSize->setText(QString::number(v)); });
    connect(edtSize, &QLineEdit::editingFinished, this, &TQRCodeSettingDialog::SizeEdited);
    vg->addWidget(udSize);
    vg->addStretch();
    left->addWidget(viewBox);

    auto* right = new QVBoxLayout;
    top->addLayout(right, 2);
    sbxPreview = new TLimitedScrollBox(this);
    sbxPreview->setObjectName("sbxPreview");
    sbxPreview->setAccessibleName(QString::fromUtf8("プレビュー"));
    // The paint box must keep the fixed size that LayoutPreview gives it instead of being
    // stretched to the view.
    sbxPreview->setWidgetResizable(false);
    sbxPreview->setAlignment(Qt::AlignCenter);
    pbxPreview = new TQRPreviewBox(this);
    sbxPreview->setWidget(pbxPreview);
    right->addWidget(sbxPreview, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("btnOK");
    auto* cancel = new QPushButton(U("キャンセル"), this);
    cancel->setObjectName("btnCancel");
    auto* refresh = new QPushButton(U("更新"), this);
    refresh->setObjectName("btnRefresh");
    for (QPushButton* b : {ok, cancel, refresh}) {
        // A focused auto-default button would take over the default role from OK.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    ok->setDefault(true);
    right->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TQRCodeSettingDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &TQRCodeSettingDialog::reject);
    // Typing does not redraw the symbol; the preview follows the controls when this button is
    // pressed.
    connect(refresh, &QPushButton::clicked, this, &TQRCodeSettingDialog::ApplyContents);

    // Has to run after the controls are created, since it finds them among the children. The
    // multi-line text edit is not included and keeps Enter for line breaks.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QRadioButton*>(w)) w->installEventFilter(this);
    // These checks come last because they trigger KindChanged, which touches the pages, the
    // carrier buttons and the label.
    rbKind[0]->setChecked(true);
    rbCarrier[0]->setChecked(true);
}

// Works on a copy, so the source stays as it was until the caller takes the result. Zoom and
// position are reset because the preview must not depend on how the symbol sits in its layout.
// Call it before the dialog is shown; the controls are loaded then.
void TQRCodeSettingDialog::LoadFromRect(const TQRCodeRect& source) {
    editRect_->Assign(source);
    editRect_->SetZoom(1.0);
    const TRect empty{};
    editRect_->SetLayoutRect(empty);
}

void TQRCodeSettingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The flag is set by the constructor and by accept and cleared by ShowRect, so showing the
    // dialog again after Cancel keeps what the controls hold.
    if (updating_) ShowRect();
}

void TQRCodeSettingDialog::ShowRect() {
    updating_ = true;
    const TQRContents c = QRContentsOf(*editRect_);
    int kind = 0, carrier = 0;
    QRKindControls(c.Kind, kind, carrier);
    rbKind[std::size_t(kind)]->setChecked(true);
    rbCarrier[std::size_t(carrier)]->setChecked(true);
    memText->setPlainText(c.Text);
    nmedtName->setText(c.Name);
    edtKana->setText(c.Kana);
    for (int i = 0; i < 2; ++i) {
        edtTel[std::size_t(i)]->setText(c.Tel[std::size_t(i)]);
        edtMail[std::size_t(i)]->setText(c.Mail[std::size_t(i)]);
    }
    edtMemo->setText(c.Memo);
    edtMailTo->setText(c.MailTo);
    edtSubject->setText(c.Subject);
    edtBody->setText(c.Body);
    // A size outside the range is clamped for display, and the clamped value is what Contents
    // later returns.
    udSize->setValue(std::clamp(c.Size, kQRSizeMin, kQRSizeMax));
    // Set explicitly because the spin box sends no signal when its value does not change, which
    // would leave the edit empty or stale.
    edtSize->setText(QString::number(udSize->value()));
    SetPanelColor(c.Color);
    // Called directly for the same reason: checking a button that is already checked raises no
    // toggled signal.
    KindChanged();
    editRect_->Prepare(false);
    // Must be cleared before LayoutPreview, which otherwise returns at once, and after Prepare, so
    // the layout rectangle is up to date when measured.
    updating_ = false;
    LayoutPreview();
}

void TQRCodeSettingDialog::KindChanged() {
    int kind = 0;
    for (int i = 0; i < 3; ++i)
        if (rbKind[std::size_t(i)]->isChecked()) kind = i;
    const bool carriers = kind != 0;
    for (QRadioButton* b : rbCarrier) b->setEnabled(carriers);
    lblAu->setEnabled(carriers);
    // Pages and radio buttons share one order: text, phone book, mail.
    pages->setCurrentIndex(kind);
    setProperty("helpContext", kind == 2 ? 130 : 129);
    for (QRadioButton* b : rbKind) MarkChecked(*b);
    for (QRadioButton* b : rbCarrier) MarkChecked(*b);
}

TQRContents TQRCodeSettingDialog::Contents() const {
    TQRContents c;
    int kind = 0;
    for (int i = 0; i < 3; ++i)
        if (rbKind[std::size_t(i)]->isChecked()) kind = i;
    // The carrier is read even for plain text, where its buttons are disabled; QRKindCode drops
    // it.
    c.Kind = QRKindCode(kind, rbCarrier[1]->isChecked() ? 1 : 0);
    c.Size = udSize->value();
    c.Color = color_;
    c.Text = memText->toPlainText();
    c.Name = nmedtName->text();
    c.Kana = edtKana->text();
    for (int i = 0; i < 2; ++i) {
        c.Tel[std::size_t(i)] = edtTel[std::size_t(i)]->text();
        c.Mail[std::size_t(i)] = edtMail[std::size_t(i)]->text();
    }
    c.Memo = edtMemo->text();
    c.MailTo = edtMailTo->text();
    c.Subject = edtSubject->text();
    c.Body = edtBody->text();
    return c;
}

void TQRCodeSettingDialog::ApplyContents() {
    WaitCursor wait;
    ApplyQRContents(*editRect_, Contents());
    editRect_->Prepare(false);
    const TRect r = editRect_->GetLayoutRect();
    // Moves the symbol to the origin and keeps its size: a rectangle from 5, 5 to 105, 105 becomes
    // 0, 0 to 100, 100.
    editRect_->SetLayoutRect({0, 0, r.Width(), r.Height()});
    LayoutPreview();
}

void TQRCodeSettingDialog::accept() {
    // Skips the preview layout during the closing ApplyContents and makes the next show reload the
    // controls from the working copy.
    updating_ = true;
    ApplyContents();
    QDialog::accept();
}

QSize TQRCodeSettingDialog::PreviewSize() const {
    const TRect r = editRect_->GetLayoutRect();
    return {r.Width(), r.Height()};
}

QImage TQRCodeSettingDialog::PreviewImage() const {
    const Dib& bitmap = editRect_->Bitmap();
    return bitmap.IsEmpty() ? QImage() : ToQImage(bitmap);
}

void TQRCodeSettingDialog::LayoutPreview() {
    if (updating_) return;
    // The scroll box centres the paint box and brings in a scroll bar for a side it does not fit.
    pbxPreview->setFixedSize(PreviewSize().expandedTo(QSize(1, 1)));
    // Needed besides the resize, because a new symbol of the same size would not cause a repaint.
    pbxPreview->update();
}

void TQRCodeSettingDialog::SenderFillClick() {
    if (!dm_) return;
    // Opens the table anew for this click and closes it on each return below, as the constructor
    // does.
    struct Close {
        TDMQuvarn215* dm;
        ~Close() { dm->CloseSender(); }
    } close{dm_};
    if (!dm_->OpenSender() || !dm_->SenderTable) return;
    try {
        table::Table& t = *dm_->SenderTable;
        if (t.RecordCount() == 0) return;
        // The list holds the senders in table order: its index is the row's position.
        t.First();
        // Steps from the first row to the selected one. If the table has become shorter than the
        // list, the walk ends at Eof and the fields stay unchanged.
        for (int i = 0; i < cbxSender->currentIndex() && !t.Eof(); ++i) t.Next();
        if (t.Eof()) return;
        // The whole record is read before the first edit is touched, so a read that throws leaves
        // the page as it was.
        const TQRSenderFill f = QRFillFromSender(t);
        nmedtName->setText(f.Name);
        // The sender fill carries no kana, and the old reading would belong to another name. The
        // memo is left alone.
        edtKana->clear();
        for (int i = 0; i < 2; ++i) {
            edtTel[std::size_t(i)]->setText(f.Tel[std::size_t(i)]);
            edtMail[std::size_t(i)]->setText(f.Mail[std::size_t(i)]);
        }
    } catch (const std::exception&) {
    }
}

void TQRCodeSettingDialog::PrefixClick(int tag) {
    const QString prefix = tag == 0 ? QStringLiteral("TEL:") : QStringLiteral("http://");
    QTextCursor cursor = memText->textCursor();
    int caret = cursor.position();
    // setPlainText puts the cursor back at the start, so the caret worked out by InsertAtCaret is
    // restored afterwards. Selected text is not replaced: the prefix goes in at the caret.
    memText->setPlainText(InsertAtCaret(memText->toPlainText(), caret, prefix));
    cursor = memText->textCursor();
    cursor.setPosition(caret);
    memText->setTextCursor(cursor);
    memText->setFocus();
}

void TQRCodeSettingDialog::SizeEdited() {
    const int size = QRSizeAfterEdit(edtSize->text(), udSize->value());
    udSize->setValue(size);
    // Rewrites the edit even if the size stayed the same, so rejected text such as a letter gives
    // way to the valid number.
    edtSize->setText(QString::number(udSize->value()));
}

void TQRCodeSettingDialog::SetPanelColor(TColor color) {
    // The colour is held twice, in color_ for Contents and in the panel for display; both have to
    // change together.
    color_ = color;
    pnlColor->SetColor(color);
}

void TQRCodeSettingDialog::ChooseColor() {
    // A choice that was not confirmed leaves the current colour in place.
    if (pnlColor->Choose()) color_ = pnlColor->Color();
}

bool TQRCodeSettingDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtSize && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int step = key == Qt::Key_PageUp ? 10 : key == Qt::Key_PageDown ? -10 : key == Qt::Key_Up ? 1 : key == Qt::Key_Down ? -1 : 0;
        if (step != 0) {
            // The spin box limits the sum to its range, so a page step near an end stops at the
            // limit. The current value is the base, not text typed but not yet committed.
            udSize->setValue(udSize->value() + step);
            edtSize->setText(QString::number(udSize->value()));
            return true;
        }
        if (IsEnterKey(event)) {
            // Typed text is committed here, before the focus moves on to OK.
            SizeEdited();
            if (auto* ok = findChild<QPushButton*>("btnOK")) ok->setFocus();
            return true;
        }
    }
    // While the name edit's popup is showing, Enter is left to it; otherwise it steps to the next
    // control and does not reach the default button.
    if (IsEnterKey(event) && !NameEditPopupShowing()) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
