/*
 * Shows an address as a QR code that holds a map link, with a cell size the user can change.
 * SetAddress and the size field both end in Redraw, which builds the link, has QRSymbolImage draw
 * it and puts the image on the label. size_ is the size in force: it is read and normalised in the
 * constructor, follows the spin box and is written back by the destructor.
 */
#include "entry/QRMap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/shared/EnterKey.h"
#include "platform/IniFile.h"
#include "outside/QRmaker/QRmakerControl.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "entry/WebSch.h"
#include "platform/InputMethod.h"

namespace qv {

namespace {
constexpr const char* kQrMapSection = "QRMAP";
}

int NormalizeQRSize(int stored) { return stored >= 1 && stored <= 5 ? stored : 3; }

int SizeFromText(const QString& text, int previous) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || text.trimmed().isEmpty() || value < 1 || value > 5) return previous;
    // toInt also takes a sign, so "+3" reaches this loop and is turned down here.
    for (QChar ch : text.trimmed())
        if (!ch.isDigit()) return previous;
    return value;
}

std::string QRMapLink(const QString& address, const std::string& host) {
    return "http://" + host + "/link.cgi?W=D&ZM=11&ADDR=" + EncodeSjisForm(ToCp932(address.trimmed()));
}

QImage QRSymbolImage(const std::string& text, int size) {
    TQRmakerControl control;
    control.SetData(text);
    control.SetSize(static_cast<std::int16_t>(size));
    control.SetResolution(96);
    // Empty text or a failed Refresh gives the null image that Redraw shows as a blank label.
    if (text.empty() || !control.Refresh()) return {};
    const Dib& symbol = control.Picture();
    QImage image(symbol.width, symbol.height, QImage::Format_RGB32);
    for (int y = 0; y < symbol.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Format_RGB32 wants the top byte of each pixel at 0xFF; Rgb supplies the colour bits
        // below it.
        for (int x = 0; x < symbol.width; ++x) line[x] = 0xFF000000u | symbol.Rgb(x, y);
    }
    return image;
}

TQRCodeMap::TQRCodeMap(QWidget* owner) : QDialog(owner) {
    setObjectName("QRCodeMap");
    setWindowTitle(QString::fromUtf8("iMapFan/ケータイ地図MapFan"));
    setProperty("helpContext", kHelpContext);
    size_ = NormalizeQRSize(IniFile(SettingsFilePath()).ReadInteger(kQrMapSection, "Size", 3));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("表示住所"), this));
    edtAddress = new QLineEdit(this);
    edtAddress->setObjectName("edtAddress");
    SetReadOnly(*edtAddress, true);
    row->addWidget(edtAddress);
    top->addLayout(row);
    pnlQR = new QLabel(this);
    pnlQR->setObjectName("pnlQR");
    pnlQR->setAlignment(Qt::AlignCenter);
    pnlQR->setAutoFillBackground(true);
    pnlQR->setStyleSheet("background: white");
    pnlQR->setMinimumSize(240, 240);
    top->addWidget(pnlQR, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QString::fromUtf8("サイズ"), this));
    spnSize = new NumberSpinBox(this);
    spnSize->setObjectName("spnSize");
    spnSize->setRange(1, 5);
    // Set before valueChanged is connected, so that the constructor does not draw a symbol while
    // there is no address yet.
    spnSize->setValue(size_);
    // A typed size counts when the field is left or Enter applies it, not at every key.
    spnSize->setKeyboardTracking(false);
    bottom->addWidget(spnSize);
    bottom->addStretch();
    btnClose = new QPushButton(QString::fromUtf8("閉じる"), this);
    btnClose->setObjectName("btnClose");
    bottom->addWidget(btnClose);
    top->addLayout(bottom);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(spnSize, &QSpinBox::valueChanged, this, [this](int value) {
        size_ = value;
        Redraw();
    });
    // valueChanged stays silent when the typed text gives no new size; this signal lets SizeEdited
    // deal with that text as well.
    connect(spnSize->findChild<QLineEdit*>(), &QLineEdit::editingFinished, this, &TQRCodeMap::SizeEdited);
    spnSize->installEventFilter(this);
}

bool TQRCodeMap::eventFilter(QObject* watched, QEvent* event) {
    if (watched == spnSize && IsEnterKey(event)) {
        // With size 3, typing 5 and Enter makes SizeEdited set the box, whose valueChanged sets
        // size_ to 5, and the focus stays. A second Enter finds 5 unchanged and goes to the
        // button.
        const int before = size_;
        SizeEdited();
        if (size_ == before) btnClose->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TQRCodeMap::~TQRCodeMap() {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kQrMapSection, "Size", size_);
    ini.UpdateFile();
}

void TQRCodeMap::SetAddress(const QString& address) {
    if (address == address_) return;
    address_ = address.trimmed();
    edtAddress->setText(address_);
    // The field is narrower than most addresses: show their beginning (the prefecture), not their end.
    edtAddress->setCursorPosition(0);
    Redraw();
}

void TQRCodeMap::SizeEdited() { spnSize->setValue(SizeFromText(spnSize->text(), size_)); }

void TQRCodeMap::Redraw() {
    // Read at each redraw, so a changed host counts from the next one.
    const std::string host = IniFile(SettingsFilePath()).ReadString(kQrMapSection, "LinkHost", kDefaultQRMapLinkHost);
    symbol_ = QRSymbolImage(QRMapLink(address_, host.empty() ? kDefaultQRMapLinkHost : host), size_);
    // The empty pixmap takes the previous symbol away, which would otherwise still lead to the old
    // address.
    pnlQR->setPixmap(symbol_.isNull() ? QPixmap() : QPixmap::fromImage(symbol_));
}

}  // namespace qv
