// The look of a free text, set on a working copy shown in a square preview: font, size,
// width-to-height ratio, writing direction, alignment, line spacing, wrapping, frame and
// background. After OK the editor assigns the working copy into its object, keeping the object's
// top-left corner.
#pragma once

#include <memory>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "printmodel/WordRect.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace qv {

class TColorPanel;
class TFramePage;
class TObjPreview;
class TPrtNumberEdit;

class TWordSettingDialog : public QDialog, public IWordSettingDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    explicit TWordSettingDialog(QWidget* owner);
    ~TWordSettingDialog() override;

    void LoadFromRect(const TWordRect& rect);
    TWordRect& EditRect() { return *editRect_; }

    // The handlers, as the controls call them.
    void SetDirection(int tag);
    void SetHorizontalAlign(int tag);
    void SetVerticalAlign(int tag);
    void SelectFont(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowFont();
    void Redraw();
    void SetFontStyle();

    std::unique_ptr<TWordRect> editRect_;
    bool updating_ = false;
    QTabWidget* pgcSetting_;
    QRadioButton* rbDirection_[2];
    TObjPreview* preview_;
    QListWidget* lbFonts_;
    QLabel* lblCharset_;
    QCheckBox* cbBold_;
    QCheckBox* cbItalic_;
    TColorPanel* fontColor_;
    QComboBox* cbxFSize_;
    TPrtNumberEdit* edVHRatio_;
    QRadioButton* rbHorz_[3];
    QRadioButton* rbVert_[3];
    QCheckBox* cbWrap_;
    QCheckBox* cbLineSpace_;
    QComboBox* cbxLineSpace_;
    TFramePage* framePage_;
};

}  // namespace qv
