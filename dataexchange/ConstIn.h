// "固定値の入力": asks for a text that the import puts into every imported entry.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace qv {

class TConstantInput : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 66;

    // maxBytes: the longest value in CP932 bytes, 0 = no limit.
    TConstantInput(QWidget* owner, int maxBytes);

    // The text typed, trimmed.
    QString GetConstValue() const;

    void bbtnDateClick();
    void bbtnTimeClick();
    void btnOkClick();

    QLineEdit* edtConst = nullptr;
    QPushButton* bbtnDate = nullptr;
    QPushButton* bbtnTime = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int maxBytes_;
};

}  // namespace qv
