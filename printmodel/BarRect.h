// The two drawing objects whose picture an outside component makes: the postal customer barcode
// of the addressee (Strobika.so, from the postal code and the address, in one of four sizes,
// horizontal or vertical) and the QR code (the QR-code control, from a text, an address-book
// entry or mail data). Both keep the size their content gives them: they move, never stretch.
//
// Their pictures never pass through a file in a shared folder: the barcode library writes into the
// process's private temporary folder (0700, removed when the program ends), whose file is read and
// deleted at once; the QR control hands its symbol over in memory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/stream/Dib.h"
#include "printmodel/DrawRect.h"

namespace qv {

// ---- the customer-barcode library: one module and one reference count for the program ----

enum : int { kBarcodeOk = 0, kBarcodeLoadFailed = 101, kBarcodeNoFunction = 102, kBarcodeNotLoaded = 103 };

// Takes a reference; loads folder/Strobika.so on the first. 101 (the reference stays taken) or 102
// (the reference is given back) with their messages when the library or its function is missing.
int LoadBarcodeLibrary(const std::filesystem::path& folder);
void FreeBarcodeLibrary();
int BarcodeLibraryReferences();
// 103 without a loaded library; else the library's result.
int CreateBarcodeFile(const std::string& posCode, const std::string& address, int vertical,
                      const std::filesystem::path& libraryFolder, const std::filesystem::path& dicFolder,
                      const std::filesystem::path& fileName);

// The point sizes of the four barcode sizes.
inline constexpr std::array<int, 4> BarcodeSizes = {8, 9, 10, 11};
int BarcodeHeight(int sizeIndex);  // layout units (1/96 inch)
int BarcodeLength(int sizeIndex);
int BarcodeLengthTenthMm(int sizeIndex);  // 0.1 mm, rounded up
// The largest size whose length (0.1 mm) is below width; false (sizeIndex untouched) when none is.
bool FitBarcodeSize(int width, int& sizeIndex);

// The three folders of a barcode, named so that they cannot be swapped unnoticed. work is where
// the original program put its temporary file; ours goes to a private temporary folder instead.
struct BarcodeFolders {
    std::filesystem::path library;  // the program folder, holding Strobika.so
    std::filesystem::path dic;      // its Dic/ folder with the postal data
    std::filesystem::path work;
};

// The longest head of address (CP932) of at most 255 bytes that ends on a character boundary.
std::string CutBarcodeAddress(const std::string& address);

class TBarcodeRect : public TDrawRect {
public:
    TBarcodeRect();
    ~TBarcodeRect() override;

    std::uint8_t GetKind() const override { return dkBarcode; }
    std::string KindName() const override { return "バーコード"; }
    void SetLayoutRect(const TRect& rect) override;
    void SetScreenRect(const TRect& rect) override;
    Qt::CursorShape GetCursor(int x, int y) const override { return Qt::ArrowCursor; }
    void DrawScreen(TCanvas& canvas, int dx, int dy) override;
    void DrawPrinter(TCanvas& canvas, int dx, int dy) override;

    void ClearBarcode() { bitmap_ = Dib(); }
    // The barcode of a postal code and an address (CP932; made full-width and cut to 255 bytes).
    void MakeBarcode(const std::string& posCode, const std::string& address, const BarcodeFolders& folders);
    std::uint8_t SizeIndex() const { return sizeIndex_; }
    void SetSizeIndex(std::uint8_t index);
    std::uint8_t Horizontal() const { return horizontal_; }
    void SetHorizontal(std::uint8_t horizontal) { horizontal_ = horizontal; }
    void RotateBitmap180();
    const Dib& Bitmap() const { return bitmap_; }
    bool LibraryLoaded() const { return libraryLoaded_; }

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    TRect SizedAt(int left, int top) const;

    bool libraryLoaded_ = false;
    bool holdsReference_ = false;
    Dib bitmap_;
    std::uint8_t sizeIndex_ = 0;
    std::uint8_t horizontal_ = 1;
    bool resizing_ = false;
};

// ---- QR codes ----

enum TQRCodeKind : std::uint8_t { qkText = 0, qkMecard = 1, qkMemory = 2, qkMatmsg = 3, qkMailto = 4 };

class TQRmakerControl;

// The sizes a QR code takes (the settings dialog's range); a stored size outside them is kept
// inside, so that a damaged file cannot ask for a symbol of any size.
inline constexpr int kQRSizeMin = 1, kQRSizeMax = 5;

class TQRCodeRect : public TDrawRect {
public:
    TQRCodeRect();
    ~TQRCodeRect() override;
    TQRCodeRect(const TQRCodeRect&) = delete;
    TQRCodeRect& operator=(const TQRCodeRect&) = delete;

    void Assign(const TDrawRect& source) override;
    std::uint8_t GetKind() const override { return dkQRCode; }
    std::string KindName() const override { return "QRコード"; }
    void SetLayoutRect(const TRect& rect) override;
    void SetScreenRect(const TRect& rect) override;
    Qt::CursorShape GetCursor(int x, int y) const override { return Qt::ArrowCursor; }
    void Prepare(bool force) override;
    void DrawScreen(TCanvas& canvas, int dx, int dy) override;
    void DrawPrinter(TCanvas& canvas, int dx, int dy) override;
    void CalcPrinterRect(TPoint offset, bool keepPhysicalOffset) override;
    void EndPrint();

    // The text the symbol encodes, by kind (CP932).
    std::string DataText() const;

    std::uint8_t Kind() const { return kind_; }
    void SetKind(std::uint8_t kind);
    int Size() const { return size_; }
    void SetSize(int size);  // kept inside kQRSizeMin to kQRSizeMax
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor BackColor() const { return backColor_; }
    void SetBackColor(TColor color);
    std::uint8_t UpsideDown() const { return upsideDown_; }
    void SetUpsideDown(std::uint8_t upsideDown);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    const std::string& Kana() const { return kana_; }
    void SetKana(const std::string& kana);
    const std::string& GetTel(int index) const { return tel_[index & 1]; }
    void SetTel(int index, const std::string& tel);
    const std::string& GetMail(int index) const { return mail_[index & 1]; }
    void SetMail(int index, const std::string& mail);
    const std::string& Memo() const { return memo_; }
    void SetMemo(const std::string& memo);
    const std::string& MailTo() const { return mailTo_; }
    void SetMailTo(const std::string& mailTo);
    const std::string& Subject() const { return subject_; }
    void SetSubject(const std::string& subject);
    const std::string& Body() const { return body_; }
    void SetBody(const std::string& body);

    bool Valid() const { return valid_; }
    bool Printing() const { return printing_; }
    const Dib& Bitmap() const { return bitmap_; }
    // The live QR-code objects, which share one control.
    static int LiveObjects();

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    void MakeQRCode();
    void Store(std::string& field, const std::string& value, bool dirties);

    bool valid_ = false;
    Dib bitmap_;
    std::uint8_t kind_ = qkText;
    int size_ = 3;
    TColor color_ = 0x000000;
    TColor backColor_ = 0xFFFFFF;
    std::string text_, name_, kana_;
    std::array<std::string, 2> tel_, mail_;
    std::string subject_, body_, memo_, mailTo_;
    bool resizing_ = false;
    bool printing_ = false;
    std::uint8_t upsideDown_ = 0;
};

}  // namespace qv
