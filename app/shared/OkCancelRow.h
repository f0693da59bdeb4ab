// The OK and キャンセル buttons that close most of the program's dialogs, side by side at the
// right of their row. OK is the dialog's default button: Enter in a field that does not take Enter
// for itself presses it.
#pragma once

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>

namespace qv {

struct OkCancelRow {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;  // for the dialog's own layout to take
};

// The buttons are children of dialog, named btnOk and btnCancel.
inline OkCancelRow MakeOkCancelRow(QWidget* dialog) {
    OkCancelRow r{new QPushButton(QStringLiteral("OK"), dialog), new QPushButton(QString::fromUtf8("キャンセル"), dialog),
                  new QHBoxLayout};
    r.ok->setObjectName(QStringLiteral("btnOk"));
    r.cancel->setObjectName(QStringLiteral("btnCancel"));
    r.ok->setDefault(true);
    r.row->addStretch();
    r.row->addWidget(r.ok);
    r.row->addWidget(r.cancel);
    return r;
}

}  // namespace qv
