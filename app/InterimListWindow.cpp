/*
 * Builds a dialog that shows the address book's name, converted from CP932, centred above a Close
 * button.
 */
#include "InterimListWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "AppInfo.h"
#include "QtText.h"
#include "Settings.h"

namespace qv {

InterimListWindow::InterimListWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("AddressList");
    setWindowTitle(QString::fromLatin1(kProductTitle));
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    auto* label = new QLabel(FromCp932(G().gAdrsName), this);
    label->setObjectName("lblBook");
    label->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so the box emits rejected and the dialog ends with the
    // Rejected result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label, 1);
    layout->addWidget(buttons);
    resize(800, 600);
}

}  // namespace qv
