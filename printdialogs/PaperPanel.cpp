/*
 * Locates and loads the pictures of papers, checks the names of custom papers and paints the
 * preview card. A picture is read by LoadPaperPicture, brought to its final size by
 * ResampledPicture and handed over in a Look; the card draws it unscaled. SetLook replaces the
 * whole Look, and each later paint draws from that stored one.
 */
#include "PaperPanel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "AppSubMsgBox.h"
#include "Folders.h"
#include "MessageBoxService.h"
#include "QtText.h"
#include "SjisLiteral.h"
#include "ImageUtils.h"
#include "Resample.h"

namespace qv {

PaperFiles PaperFiles::Default() {
    const std::filesystem::path common = folders::ProgramFolder() / "Common";
    // Without a data folder the custom papers are looked for in the program folder itself.
    const auto data = folders::AppDataFolder();
    return {common / kShippedPaperFile, (data ? *data : folders::ProgramFolder()) / kCustomPaperFile, common / "Format"};
}

QImage LoadPaperPicture(const std::filesystem::path& folder, const std::string& name) {
    // The name comes from a file: it must stay a plain name inside the folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
    // A picture that fails to load must not stop the dialog, so a standard exception ends as a
    // null image too.
    try {
        int dpi = 96;
        auto graphic = LoadPictureFile(folder / name, dpi);
        if (!graphic) return {};
        return ToQImage(graphic->bitmap);
    } catch (const std::exception&) {
        return {};
    }
}

QImage ResampledPicture(const QImage& picture, QSize size) {
    if (picture.isNull() || size.isEmpty()) return {};
    Dib source = FromQImage(picture);
    ResampleBitmap(&source, nullptr, size.width(), ResampleMode::Area, size.height());
    return ToQImage(source);
}

namespace {

}  // namespace


bool CustomPaperNameAccepted(QWidget* owner, QLineEdit* edit, const CustomPapers& custom, std::uint8_t kind) {
    // The name is tested in the form CustomPaperName gives it, not as typed. Emptiness comes
    // first, so an empty name is never reported as used.
    const std::string name = CustomPaperName(ToCp932(edit->text()));
    const char* message = name.empty()                           ? "用紙名を入力してください  "
                          : CustomNameUsed(custom, kind, name) ? "指定された用紙名はすでに使われています  "
                                                               : nullptr;
    if (!message) return true;
    ShowMsgBoxPos(owner, text::Sjis(message), "", MB_OK | MB_ICONINFORMATION);
    edit->setFocus();
    return false;
}

TPaperCard::TPaperCard(QWidget* parent) : QWidget(parent) { setObjectName("pnlCard"); }

void TPaperCard::SetLook(Look look) {
    look_ = std::move(look);
    update();
}

void TPaperCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const bool picture = !look_.picture.isNull() && !look_.whiteBack;
    if (picture && look_.pieces.empty()) p.drawImage(QPoint(0, 0), look_.picture);
    // Behind the pieces, a picture whose corner pixel is not white colours the whole sheet with
    // its middle pixel.
    if (picture && !look_.pieces.empty() && look_.picture.pixelColor(0, 0) != QColor(Qt::white))
        p.fillRect(rect(), look_.picture.pixelColor(look_.picture.width() / 2, look_.picture.height() / 2));
    p.setPen(look_.frame);
    // An outline is drawn one pixel beyond the rectangle's width and height; without the
    // adjustment its right and bottom lines would fall outside the card.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const QRect& piece : look_.pieces) {
        if (picture) p.drawImage(piece.topLeft(), look_.picture);
        p.setPen(Qt::gray);
        p.drawRect(piece);
    }
    p.setPen(Qt::blue);
    // An area without an entry in shownAreas is shown: three areas with the single entry false
    // still draw the last two.
    for (std::size_t i = 0; i < look_.areas.size(); ++i)
        if (i >= look_.shownAreas.size() || look_.shownAreas[i]) p.drawRect(look_.areas[i]);
}

}  // namespace qv
