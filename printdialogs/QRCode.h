// QRコードの設定: what a QR-code object of a print layout holds (a free text, a phone-book entry or
// a prepared mail, for one of two carriers' formats), its size and colour, on a working copy with
// a preview of the symbol. The phone-book page can take a stored sender's data. The editor copies
// its object in with LoadFromRect and, after OK, takes EditRect() back.
//
// The rules (kind codes, the sender fill, the size edit, the prefix insertion, applying the
// controls) are free functions that tests call without a screen.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <QDialog>
#include <QString>

#include "printmodel/BarRect.h"
#include "platform/draw/DrawTypes.h"
#include "printdialogs/core/EditorContracts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QComboBox;
class QScrollArea;

namespace qv {

class TDMQuvarn215;
class TLimitedScrollBox;
class TColorPanel;

namespace table {
class Table;
}

// The kind code of the object for the kind radio (0 文章, 1 電話帳登録, 2 メール作成) and the
// carrier (0 docomo, 1 SoftBank), and back.
int QRKindCode(int kindRadio, int carrier);
void QRKindControls(int code, int& kindRadio, int& carrier);

// What the content pages hold (UTF-16 as the controls hold it).
struct TQRContents {
    int Kind = 0;  // the object's kind code
    int Size = 3;
    TColor Color = kBlack;
    QString Text;  // 文章
    QString Name, Kana, Memo;
    std::array<QString, 2> Tel, Mail;
    QString MailTo, Subject, Body;
};

// The controls' values of an object.
TQRContents QRContentsOf(const TQRCodeRect& rect);
// Puts the values into the object. Numbers keep their digits; the non-empty numbers (mail
// addresses) fill the slots from the first, and an emptied edit empties its slot.
void ApplyQRContents(TQRCodeRect& rect, const TQRContents& c);

// The phone-book page filled from the current sender row: the name, the telephone and the first
// two contacts headed 携帯 (digits) and E-Mail.
struct TQRSenderFill {
    QString Name;
    std::array<QString, 2> Tel, Mail;
};
TQRSenderFill QRFillFromSender(const table::Table& sender);

// The size after the size edit was left with text: a text that is not a number, or a negative one,
// keeps position; any other value is kept within 1 to 5.
int QRSizeAfterEdit(const QString& text, int position);

// text with prefix inserted at caret (in characters); caret becomes the position after it.
QString InsertAtCaret(const QString& text, int& caret, const QString& prefix);

class TQRCodeSettingDialog : public QDialog, public IQRCodeSettingDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    static constexpr int kMinWidth = 580, kMinHeight = 460;
    static constexpr int kUnsetSize = 32767;

    // dm: the data module whose sender table fills the sender list (the program's by default).
    explicit TQRCodeSettingDialog(QWidget* owner, TDMQuvarn215* dm = nullptr);
    ~TQRCodeSettingDialog() override;

    // The working copy takes source, zoom 1.0, and an empty layout rectangle.
    void LoadFromRect(const TQRCodeRect& source);
    TQRCodeRect& EditRect() { return *editRect_; }

    // The actions of the controls, callable without a screen.
    void ShowRect();  // the controls take the working copy (done when shown)
    void ApplyContents();  // 更新 (without the preview's layout when updating)
    void SenderFillClick();
    void PrefixClick(int tag);  // 0 "TEL:", 1 "http://"
    void SizeEdited();
    void ChooseColor();
    TQRContents Contents() const;
    // The preview's size; its picture is the working copy's symbol.
    QSize PreviewSize() const;
    QImage PreviewImage() const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void KindChanged();
    void LayoutPreview();
    void SetPanelColor(TColor color);

    std::unique_ptr<TQRCodeRect> editRect_;
    TDMQuvarn215* dm_;
    bool updating_ = true;
    TColor color_ = kBlack;

    std::array<QRadioButton*, 3> rbKind{};
    std::array<QRadioButton*, 2> rbCarrier{};
    QLabel* lblAu = nullptr;
    QStackedWidget* pages = nullptr;
    QPlainTextEdit* memText = nullptr;
    QLineEdit *nmedtName = nullptr, *edtKana = nullptr, *edtMemo = nullptr;
    std::array<QLineEdit*, 2> edtTel{}, edtMail{};
    QComboBox* cbxSender = nullptr;
    QPushButton* btnSender = nullptr;
    QLineEdit *edtMailTo = nullptr, *edtSubject = nullptr, *edtBody = nullptr;
    TColorPanel* pnlColor = nullptr;
    QLineEdit* edtSize = nullptr;
    QSpinBox* udSize = nullptr;
    TLimitedScrollBox* sbxPreview = nullptr;
    QWidget* pbxPreview = nullptr;
};

}  // namespace qv
