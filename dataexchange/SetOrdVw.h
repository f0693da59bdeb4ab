// "セットした内容": shows the nine parts of one import item.
#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

namespace qv {

class TSetOrderView : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 66;

    explicit TSetOrderView(QWidget* owner);

    // The nine parts' texts into the second column (missing ones empty).
    void SetParts(const QStringList& parts);

    QTableWidget* sgSetOrder = nullptr;
    QPushButton* btnClose = nullptr;
};

}  // namespace qv
