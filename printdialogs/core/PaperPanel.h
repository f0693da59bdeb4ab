// The preview of a paper in the paper dialogs: the paper (or sheet) with its picture, the pieces
// of a grid and the frames' default places, drawn from a PaperPreview.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <utility>
#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "app/shared/EnterKey.h"
#include "printdialogs/paper/PaperLists.h"

class QBoxLayout;
class QDialogButtonBox;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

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

// The paper dialogs' lists: entries (CP932 texts) with their values, and the row of a text.
void FillPaperBox(QComboBox* box, const std::vector<ListEntry>& entries);
void FillPaperList(QListWidget* list, const std::vector<ListEntry>& entries);
int FindPaperRow(const QListWidget* list, const QString& text);
// Every row with the text made current in turn (the last one stays); none: the current row stays.
void SelectPaperRow(QListWidget* list, const QString& text);

// A radio button named name; pairs of them each a row of layout and a group of their own.
QRadioButton* PaperRadio(QWidget* parent, const char* name, const char* text);
void AddRadioPairs(QWidget* parent, QBoxLayout* layout, std::initializer_list<std::pair<QRadioButton*, QRadioButton*>> pairs);

// The envelope choice of the address paper dialogs, added to layout: the category (cbxEnvCategory),
// the envelopes (lbEnvelope) and the radio pairs of the paper's direction and of the writing.
void AddEnvelopeChoice(QWidget* page, QBoxLayout* layout, QComboBox*& category, QListWidget*& list, QRadioButton*& cardV,
                       QRadioButton*& cardH, QRadioButton*& wordV, QRadioButton*& wordH);

// The custom paper dialogs' "用紙名" row (edName, 20 characters at most).
QLineEdit* AddPaperNameRow(QWidget* owner, QBoxLayout* layout);

// The right side of the paper dialogs: the preview, the note that the barcode cannot be printed
// (when asked for) and OK and キャンセル, which accept and reject dialog.
class TPaperCard;
struct PaperPreviewPane {
    QWidget* panel = nullptr;  // pnlPreview
    TPaperCard* card = nullptr;
    QLabel* noBarcode = nullptr;  // lblNoBarcode, hidden
    QDialogButtonBox* buttons = nullptr;
};
PaperPreviewPane AddPaperPreviewPane(QDialog* dialog, QHBoxLayout* top, bool noBarcodeNote);

// What the paper dialogs say when the paper in use is to be deleted, and when the layout's own
// custom paper has been deleted and another must be chosen.
void ShowPaperInUse(QWidget* owner);
void ShowOpenPaperDeleted(QWidget* owner);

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
