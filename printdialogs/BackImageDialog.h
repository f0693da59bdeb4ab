// The background dialog of the message-side design editor (背景の選択): none, a picture (fitted to
// the paper, centred or tiled, flipped and turned), one colour, or a gradation of two colours at
// an angle, shown live on a scaled card. It works on its own copy of the editor's background;
// pictures come from the image tool (OnSelectPicture, TakePicture) or are dropped on the card.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>

#include "printmodel/BackImage.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace qv {

class TFileDD;

// The gradation angle of the angle edit's text: a whole number of 0 to 359 degrees; nullopt for
// an empty text or one out of that range.
std::optional<int> GradationAngle(const QString& text);
inline constexpr int kMaxGradationAngle = 359;

class TBackImageDialog : public QDialog {
public:
    static constexpr int kHelpContext = 121;
    // The preview's side in pixels; the card stands centred in it.
    static constexpr int kPreviewSize = 315;

    explicit TBackImageDialog(QWidget* owner = nullptr);
    ~TBackImageDialog() override;

    // Takes a copy of the editor's background and sets the controls from it.
    void SetBackImage(const TBackImage& source);
    TBackImage& BackImage() { return *backImage_; }
    double PreviewZoom() const { return backImage_->Zoom(); }
    QRect CardGeometry() const;

    // A picture from the image tool or the first dropped file: "画像を使用" is chosen and the
    // picture taken; a file that holds no picture leaves the background as it was.
    void TakePicture(const std::filesystem::path& file);
    // 画像を選択(&S): the owner raises or starts the image tool; while it waits the button is off.
    std::function<void()> OnSelectPicture;
    void SetPictureWaiting(bool waiting);

    // The angle edit's steps (also reached by its keys and by leaving it). Leaving it empty shows
    // the angle again; a number out of range stays shown, for OK to say so.
    void AngleEditDone();
    void AngleKey(int key);
    int AnglePosition() const { return angle_; }

    // OK with a gradation whose angle is out of range says so and keeps the dialog open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ChooseKind(int tag);
    void ChoosePlacement(int tag);
    void ChooseColorKind(int tag);
    void ApplyKind();
    void ChooseColor(int tag);
    void ShowAngle(int position);
    void ShowColors();
    void Repaint();

    std::unique_ptr<TBackImage> backImage_;
    std::unique_ptr<TFileDD> drop_;
    bool angleUpdating_ = false;
    int angle_ = 0;
    int kindTag_ = 0, placementTag_ = 0, colorKindTag_ = 0;

    std::vector<QRadioButton*> kinds_, placements_, flips_, turns_, colorKinds_;
    QPushButton* btnSelect_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QFrame* color1_ = nullptr;
    QFrame* color2_ = nullptr;
    QToolButton* btnColor1_ = nullptr;
    QToolButton* btnColor2_ = nullptr;
    QLabel* lblColor2_ = nullptr;
    QLabel* lblAngle_ = nullptr;
    QLineEdit* edtAngle_ = nullptr;
    QWidget* udAngle_ = nullptr;
    QWidget* preview_ = nullptr;
    QWidget* card_ = nullptr;
    QPushButton* btnOk_ = nullptr;
};

}  // namespace qv
