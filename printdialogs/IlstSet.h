// The look of a picture, set on a working copy shown in a scrolling preview: mirror and turn it,
// cut it out with one of the program's mask shapes whose rectangle the user drags and sizes, or
// leave out one colour, and its decorative frame and background. After OK the editor assigns the
// working copy into its object, keeping the object's top-left corner.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>
#include <QImage>

#include "printdialogs/core/EditorContracts.h"
#include "printmodel/IllustRect.h"
#include "printdialogs/ObjSetRules.h"

class QLabel;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QFrame;

namespace qv {

class TFramePage;
class TObjPreview;
class TMaskThumbBox;

class TIllustSettingDialog : public QDialog, public IIllustSettingDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    explicit TIllustSettingDialog(QWidget* owner);
    ~TIllustSettingDialog() override;

    void LoadFromRect(const TIllustRect& rect);
    TIllustRect& EditRect() { return *editRect_; }

    // The handlers, as the controls call them.
    void SetZoomMode(int mode);
    int ZoomMode() const { return zoomMode_; }
    void RunFlip();
    void RunRotate();
    void SetDisplay(int tag);
    int Display() const;
    int SelectedMask() const { return selectedMask_; }
    void SelectMask(int index);
    void ThumbKey(TThumbKey key);
    TColor TransparentPanelColor() const { return transparentColor_; }

    // The mask thumbnails, 62 x 62 each.
    const std::vector<QImage>& MaskThumbs() const { return thumbs_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Redraw();
    void PlaceInPreview();
    void SetTransparentPanel(TColor color);
    void PaintMask(QPainter& painter);
    void PreviewPress(QMouseEvent* e);
    void PreviewMove(QMouseEvent* e);
    void PreviewRelease(QMouseEvent* e);

    std::unique_ptr<TIllustRect> editRect_;
    std::vector<QImage> thumbs_;
    int selectedMask_ = 0;
    int zoomMode_ = izWhole;
    TColor transparentColor_ = kWhite;

    // the mask drag
    bool dragStarted_ = false;
    bool pressed_ = false;
    bool dragMove_ = false;
    QPoint last_;
    int hZone_ = 5, vZone_ = 5;

    QTabWidget* pgcSetting_;
    std::vector<QToolButton*> zoomButtons_;  // three per page
    QScrollArea* sbPreview_;
    TObjPreview* preview_;
    QRadioButton* rbFlip_[2];    // by tag: 0 上下, 1 左右
    QRadioButton* rbRotate_[3];  // by tag: 0 左90°, 1 右90°, 2 180°
    QRadioButton* rbDisplay_[3];
    QScrollArea* sbThumbs_;
    TMaskThumbBox* thumbBox_;
    QLabel* lblHint_;
    QWidget* pnlTransparent_;
    QFrame* transparentSwatch_;
    TFramePage* framePage_;
};

}  // namespace qv
