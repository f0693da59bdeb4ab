// Pieces the object settings dialogs share: the colour choice (with or without the custom colours
// every colour dialog of the program shares), the colour panel with its button, and the page of
// the decorative frame and background of pictures and free texts.
#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "app/shared/EnterKey.h"

#include "platform/draw/DrawTypes.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QToolButton;

namespace qv {

class TRectFrame;

// The user's colour starting at initial; none when cancelled. shared: with the custom colours of
// CstmClr.ini (written back on OK); otherwise the dialog offers no custom colours.
// With keepOnCancel the shared custom colours are written back also when the dialog is cancelled.
std::optional<TColor> ChooseObjectColor(QWidget* owner, TColor initial, bool shared, bool keepOnCancel = false);
// Tests answer the dialog: the function replaces it while installed (empty: the dialog again).
using ObjectColorChooser = std::function<std::optional<TColor>(TColor initial, bool shared)>;
void SetObjectColorChooser(ObjectColorChooser chooser);

// A sunken panel that shows a colour, and the button that opens the colour dialog beside it.
class TColorPanel : public QWidget {
    Q_OBJECT
public:
    TColorPanel(const QString& name, bool shared, QWidget* parent);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    QToolButton* Button() const { return button_; }
    // Opens the colour dialog; true when a colour was taken.
    bool Choose();
    // The shared custom colours are kept also when the colour dialog is cancelled.
    void KeepCustomColorsOnCancel() { keepOnCancel_ = true; }

signals:
    void colorChosen(TColor color);

private:
    QFrame* swatch_;
    QToolButton* button_;
    TColor color_ = kBlack;
    bool shared_;
    bool keepOnCancel_ = false;
};

// The frame page: 枠線 with line kind, corner, width and colour; 背景 with its colour.
class TFramePage : public QWidget {
    Q_OBJECT
public:
    TFramePage(bool sharedColors, QWidget* parent);
    // Shows frame's settings; an unchecked border or background shows (and gives the frame) the
    // stand-in colours red and light red, so that checking it shows something at once.
    void Load(TRectFrame& frame);
    std::function<void()> Changed;

    QCheckBox* FrameBox() const { return cbFrame_; }
    QCheckBox* BackBox() const { return cbBack_; }
    QComboBox* LineCountList() const { return cbxLineCount_; }
    QComboBox* CornerList() const { return cbxCorner_; }
    QComboBox* LineWidthList() const { return cbxLineWidth_; }
    // Both colour panels keep the custom colours of a cancelled colour dialog.
    void KeepCustomColorsOnCancel();

private:
    void UpdateEnabled();
    void ListsChanged();

    TRectFrame* frame_ = nullptr;
    bool loading_ = false;
    QCheckBox* cbFrame_;
    QCheckBox* cbBack_;
    QComboBox* cbxLineCount_;
    QComboBox* cbxCorner_;
    QComboBox* cbxLineWidth_;
    TColorPanel* frameColor_;
    TColorPanel* backColor_;
    QLabel* lblLineCount_;
    QLabel* lblCorner_;
    QLabel* lblLineWidth_;
    QLabel* lblFrameColor_;
    QLabel* lblBackColor_;
};


}  // namespace qv
