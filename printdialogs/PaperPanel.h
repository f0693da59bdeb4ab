// The preview of a paper in the paper dialogs: the paper (or sheet) with its picture, the pieces
// of a grid and the frames' default places, drawn from a PaperPreview.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "EnterKey.h"
#include "PaperLists.h"

class QLineEdit;

namespace qv {

// Where the paper dialogs find their files.
struct PaperFiles {
    std::filesystem::path shipped;   // Common/Lyt.fmt of the program folder
    std::filesystem::path custom;    // CstmL.fmt of the data folder
    std::filesystem::path pictures;  // Common/Format/
    static PaperFiles Default();
};

// The picture of a blank paper (name from the record, in folder); a null image for none or one
// that cannot be read.
QImage LoadPaperPicture(const std::filesystem::path& folder, const std::string& name);
// The picture resampled (area average) to size.
QImage ResampledPicture(const QImage& picture, QSize size);

// MoveOnEnter (EnterKey.h): the paper lists move to their checked direction radio.

// The custom paper dialogs' OK: the name typed in edit must be given and not yet used by a custom
// paper of kind; otherwise the owner says why, the focus goes back to edit and the answer is false.
bool CustomPaperNameAccepted(QWidget* owner, QLineEdit* edit, const CustomPapers& custom, std::uint8_t kind);

class TPaperCard : public QWidget {
public:
    explicit TPaperCard(QWidget* parent);
    struct Look {
        QImage picture;              // already at the piece (or paper) size; null for none
        bool whiteBack = false;      // no picture drawn, a white paper
        std::vector<QRect> pieces;
        std::vector<QRect> areas;
        std::vector<bool> shownAreas;  // per area
        QColor frame = Qt::gray;
    };
    void SetLook(Look look);
    const Look& GetLook() const { return look_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look look_;
};

}  // namespace qv
