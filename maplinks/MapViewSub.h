// What the two map windows (ProAtlas 2002, MapFan IV/V) share: their frame, the rectangle a
// selection covers, the corner text of a copied map, the clipboard, printing the map and the
// buttons' glyphs.
#pragma once

#include <cstdint>
#include <string>

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include "maplinks/MapCmn.h"

class QAction;
class QHBoxLayout;
class QRubberBand;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qv {

// A position in ms as "35度40分12.005秒".
QString DmsKanjiText(std::int64_t ms);
// The copied map's corners: "左上 北緯 : … 東経 : …\r\n右下 北緯 : … 東経 : …\r\n".
QString MapCornerText(std::int64_t topLatitude, std::int64_t leftLongitude, std::int64_t bottomLatitude,
                      std::int64_t rightLongitude);

// The rectangle between two points (left and top the smaller, width and height the differences);
// the whole client area when there is no selection.
QRect SelectionRect(bool selected, QPoint start, QPoint end, QSize client);

// The point kept inside the client rectangle.
QPoint ClampToClient(QPoint point, QSize client);

// The image, and the text when there is one, on the clipboard as one item.
void PutMapOnClipboard(const QImage& image, const QString& text = {});

// Prints the map on one page after the printer-setup dialog, scaled from the screen's resolution
// (screenDpiX/Y) to the printer's; says "印刷しました" when done. False when cancelled or failed.
bool PrintMapImage(QWidget* owner, const QImage& image, int screenDpiX, int screenDpiY, const std::string& titleCp932);

// The glyph of a button by its resource name ("PROATLAS_CLIP", "MAPFAN_PRINT", …).
QIcon MapGlyph(const char* resourceName);
// A flat tool button of the map windows with its hint and glyph.
QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint, const char* glyph);

// The frame of both map windows: a tool bar (the window's own choices, then the selection, copy,
// print and close buttons) over the outside map control, the first positioning when the window is
// first shown, and the rectangle dragged out on the map while the selection button is down. Each
// window keeps its control and what it does with it.
class TMapWindow : public QDialog {
public:
    // False when the map control could not be made (the window then shows no map).
    bool HasControl() const { return MapWidget() != nullptr; }
    bool HasSelection() const { return selected_; }

    virtual void InitialPositioning() = 0;
    void ClipClicked();
    virtual void Copy() = 0;
    virtual void Print() = 0;

    QToolButton* sbtnClip = nullptr;
    QToolButton* sbtnCopy = nullptr;
    QToolButton* sbtnPrint = nullptr;
    QToolButton* sbtnExit = nullptr;
    QAction* actCopy = nullptr;

protected:
    TMapWindow(QWidget* owner, const char* name, const QString& title);

    // The window's choices go into ToolRow() in its constructor, then AddButtons with the prefix of
    // the glyphs ("MAPFAN" for MAPFAN_CLIP, …), then PlaceMap with the control's window (or none).
    QWidget* ToolPanel() const { return top_; }
    QHBoxLayout* ToolRow() const { return row_; }
    void AddButtons(const char* glyphPrefix);
    void PlaceMap(QWidget* map);

    // The search parameters kept; the result is ResolveLinkMode's.
    int TakeSearchParams(const TMapSearchParams& params);
    bool HasPosition() const { return qv::HasPosition(latitude_, longitude_); }

    virtual QWidget* MapWidget() const = 0;
    // While the selection button is down the map must not move with the mouse.
    virtual void SetMapNoMove(bool noMove) = 0;
    virtual void ClearSelection() = 0;

    // The dragged rectangle: begun at a point, followed (kept inside the map), ended. EndDrag is
    // false, and nothing is selected, when the rectangle is empty; FinishClip lets the selection
    // button up again.
    void BeginDrag(QPoint at);
    void DragTo(QPoint at);
    bool EndDrag();
    void FinishClip();
    void HideBand();
    QRect SelectionRectangle() const;

    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    std::int32_t mode_ = 0;
    std::uint32_t latitude_ = 0;
    std::uint32_t longitude_ = 0;
    std::string address_;
    bool selected_ = false;
    bool dragging_ = false;
    QPoint start_, end_;

private:
    QVBoxLayout* layout_ = nullptr;
    QWidget* top_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QPointer<QRubberBand> band_;
    bool positioned_ = false;
};

}  // namespace qv
