/*
 * Offers a list of discs and gives back the id of the one chosen. Each show event starts a scan,
 * which fills entries_ and the combo box in the same order, and OK copies the id stored with the
 * current item into drive_. The opener sets its proposal before the dialog is shown and reads the
 * answer after acceptance. A timer that has nothing to do with the list swaps the picture once a
 * second.
 */
#include "app/install/ChgDisc.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/WaitCursor.h"

namespace qv {

QPixmap DiscPicture(bool lit, int size) {
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // The two-pixel margin keeps the outline inside the pixmap: at size 48 the disc is 44 pixels
    // wide, and the hole below gets a radius of 48 / 6.0 = 8.
    const QRectF outer(2, 2, size - 4, size - 4);
    QRadialGradient shine(outer.center(), outer.width() / 2);
    shine.setColorAt(0.0, lit ? QColor(255, 255, 210) : QColor(235, 235, 235));
    shine.setColorAt(1.0, lit ? QColor(120, 170, 255) : QColor(160, 160, 170));
    p.setBrush(shine);
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.drawEllipse(outer);
    const double hole = size / 6.0;
    p.setBrush(Qt::white);
    p.drawEllipse(outer.center(), hole, hole);
    return pix;
}

TChangeDisc::TChangeDisc(IDriveTable& drives, QWidget* parent) : QDialog(parent), table_(drives) {
    setObjectName(QStringLiteral("ChangeDisc"));
    setProperty("helpContext", kHelpContext);
    // The first optical drive of the last scan is the proposal until SetDrive replaces it. With no
    // drives known drive_ stays empty, and Refresh falls back to the first row.
    if (!G().gDrives.empty()) drive_ = G().gDrives.front();
    setWindowTitle(FromCp932(kProductTitle));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    imgCD = new QLabel(this);
    imgCD->setObjectName(QStringLiteral("imgCD"));
    imgCD->setPixmap(DiscPicture(false));
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    cbxCD = new QComboBox(this);
    cbxCD->setObjectName(QStringLiteral("cbxCD"));
    cbxCD->setMinimumWidth(260);
    cbxCD->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btnRefresh = new QPushButton(QString::fromUtf8("更新"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setIcon(QIcon(DiscPicture(false, 16)));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* top = new QHBoxLayout;
    top->addWidget(imgCD, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(lblMsg);
    right->addWidget(new QLabel(QString::fromUtf8("CDドライブ："), this));
    auto* pick = new QHBoxLayout;
    pick->addWidget(cbxCD, 1);
    pick->addWidget(btnRefresh);
    right->addLayout(pick);
    top->addLayout(right, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(btnRefresh, &QPushButton::clicked, this, &TChangeDisc::Refresh);
    connect(btnOK, &QPushButton::clicked, this, &TChangeDisc::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TChangeDisc::reject);

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TChangeDisc::Blink);
    timer_->start();
}

void TChangeDisc::showEvent(QShowEvent* event) {
    // Runs before the base class handles the event, so the list is filled and the proposed row
    // selected by then.
    Refresh();
    QDialog::showEvent(event);
}

// Reads drive_ but does not change it, so a refresh goes back to the proposed disc even when the
// user has meanwhile moved to another row.
void TChangeDisc::Refresh() {
    WaitCursor wait;
    cbxCD->clear();
    entries_ = table_.Scan();
    for (const TDriveEntry& e : entries_)
        cbxCD->addItem(QString::fromStdString(DriveCaption(e)), QString::fromStdString(e.id));
    // With no entries the combo box has no current item, which btnOKClick turns into an empty id.
    if (entries_.empty()) return;
    int pick = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == drive_) {
            pick = static_cast<int>(i);
            break;
        }
    cbxCD->setCurrentIndex(pick);
}

void TChangeDisc::btnOKClick() {
    // The id comes from the item's data because the visible text may also carry the volume label.
    drive_ = cbxCD->currentIndex() >= 0 ? cbxCD->currentData().toString().toStdString() : std::string();
    accept();
}

void TChangeDisc::Blink() {
    // The constructor shows the unlit picture and phase_ starts as true, so the first tick, one
    // second later, lights the disc.
    imgCD->setPixmap(DiscPicture(phase_));
    phase_ = !phase_;
}

}  // namespace qv
