// The settings of a figure, on a working copy shown in a square preview: the kind with its
// options (line directions, corner radii, sector apex), the frame line (type, width, colour) and
// the background (one colour or a gradation of two at an angle). After OK the editor assigns the
// working copy into its object, keeping the object's top-left corner.
#pragma once

#include <memory>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "printmodel/FigureRect.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace qv {

class TColorPanel;
class TObjPreview;
class TPrtNumberEdit;
class TLineTypeGrid;

class TFigureSettingDialog : public QDialog, public IFigureSettingDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    explicit TFigureSettingDialog(QWidget* owner);
    ~TFigureSettingDialog() override;

    void LoadFromRect(const TFigureRect& rect);
    TFigureRect& EditRect() { return *editRect_; }

    // The handlers, as the controls call them.
    void SetKind(int kind);
    void SetApex(int tag);
    void SetFrameLine(bool on);
    void SetBackground(bool on);
    void SetGradation(bool on);
    void SetLineType(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Redraw();
    void UpdateBackEnabled();

    std::unique_ptr<TFigureRect> editRect_;
    bool loading_ = false;
    QTabWidget* pgcSetting_;
    TObjPreview* preview_;
    QListWidget* lbKind_;
    QGroupBox* pnlLineDir_;
    QGroupBox* pnlCorner_;
    QGroupBox* pnlApex_;
    QCheckBox* cbDir_[4];
    QComboBox* cbxCorner_[2];  // by axis: 0 横方向, 1 縦方向
    QRadioButton* rbApex_[4];
    QCheckBox* cbFrame_;
    TLineTypeGrid* grdLineType_;
    TPrtNumberEdit* edWidth_;
    TColorPanel* lineColor_;
    QLabel* lblLineType_;
    QLabel* lblWidth_;
    QLabel* lblWidthUnit_;
    QLabel* lblLineColor_;
    QCheckBox* cbBack_;
    QRadioButton* rbSingle_;
    QRadioButton* rbGradation_;
    TColorPanel* color1_;
    TColorPanel* color2_;
    QLabel* lblColor1_;
    QLabel* lblColor2_;
    QLabel* lblAngle_;
    TPrtNumberEdit* edAngle_;
};

}  // namespace qv
