// "外部リンクの登録": one web address for the entry's outside links, typed or taken from the
// browser (URL取り込み, through the browser-address reader of the entry links).
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace qv {

class TAddExtURL : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 57;

    explicit TAddExtURL(QWidget* owner);
    // After OK: the trimmed address.
    QString GetURL() const;

    // "URL取り込み": the browser's address (empty when there is none) in place of the field's text.
    void btnGetURLClick();
    // "登録": closes with OK only when the trimmed address is not empty.
    void btnRegisterClick();

    QLineEdit* edtURL = nullptr;
    QPushButton* btnGetURL = nullptr;
    QPushButton* btnRegister = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows the dialog modally, centred on owner; the address after 登録, else an empty text.
QString AskExtURL(QWidget* owner);

}  // namespace qv
