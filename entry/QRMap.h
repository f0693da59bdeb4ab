// The QR map dialog "iMapFan/ケータイ地図MapFan": a QR code of the mobile-map link for the entry's
// address, for a mobile telephone to read. The symbol is drawn in memory, never through a file.
//
// Settings: QRMAP/Size (cell size 1-5, 3 when out of range; written when the dialog closes) and
// QRMAP/LinkHost (the mobile map service's host).
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv {

inline constexpr const char* kDefaultQRMapLinkHost = "www.mapfan.com";

// A stored cell size: 1-5 as stored, anything else 3.
int NormalizeQRSize(int stored);
// The size field left with text: digits inside 1-5 become the size, anything else keeps previous.
int SizeFromText(const QString& text, int previous);
// The mobile-map link for an address (trimmed here). Plain HTTP, as the service links it: the
// address leaves the machine unencrypted.
std::string QRMapLink(const QString& address, const std::string& host);
// The QR symbol of text with cells of size pixels each (and a quiet zone of four cells); a null
// image when the text cannot be encoded.
QImage QRSymbolImage(const std::string& text, int size);

class TQRCodeMap : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 53;
    explicit TQRCodeMap(QWidget* owner);
    ~TQRCodeMap() override;
    void SetAddress(const QString& address);
    int Size() const { return size_; }
    const QImage& Symbol() const { return symbol_; }

protected:
    // Enter in the size field applies it as leaving it does, and goes on to 閉じる when the size
    // stays.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Redraw();
    void SizeEdited();

    QString address_;
    int size_ = 3;
    QImage symbol_;
    QLineEdit* edtAddress = nullptr;
    QSpinBox* spnSize = nullptr;
    QLabel* pnlQR = nullptr;
    QPushButton* btnClose = nullptr;
};

}  // namespace qv
