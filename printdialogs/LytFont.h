// フォントの設定: the typeface, style and colour of a layout's data frames, chosen on a sample.
// The size plays no part (the frames size their text themselves). The dialog works on its own copy
// of the font: the caller's font changes only when it takes GetSampleFont after OK.
#pragma once

#include <vector>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "app/shared/AppSubFont.h"
#include "platform/draw/DrawFont.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QToolButton;

namespace qv {

class TLayoutFontDialog : public QDialog, public ILayoutFontDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    static constexpr int kHelpContext = 111;
    static constexpr int kSamplePoints = 14;

    // The list holds the Japanese and Latin scalable faces of the system.
    explicit TLayoutFontDialog(QWidget* owner);
    // The list holds fonts (tests, and callers that have the list already).
    TLayoutFontDialog(QWidget* owner, std::vector<FontListEntry> fonts);

    // The working font becomes font, horizontal, at the sample's size.
    void SetSampleFont(const AppFont& font);
    const AppFont& GetSampleFont() const { return sample_; }
    bool GetChangeAll() const;
    // Shows the working font in the controls (done when the dialog is shown).
    void ShowSampleFont();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FontChosen(int row);
    void StyleClicked();
    void ChooseColor();
    // The sample text and the character-set label for charset; other sets leave both.
    void ShowCharset(int charset);
    void PaintSample();

    AppFont sample_;
    bool updating_ = false;

    QListWidget* lbFont_;
    QLabel* lblCharset_;
    QCheckBox *ckbBold_, *ckbItalic_;
    QLabel* pnlColor_;
    QToolButton* btnColor_;
    QLabel* pnlSample_;
    QCheckBox* ckbChangeAll_;
};

}  // namespace qv
