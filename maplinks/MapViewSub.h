// What the two map windows (ProAtlas 2002, MapFan IV/V) share: the rectangle a selection covers,
// the corner text of a copied map, the clipboard, printing the map and the buttons' glyphs.
#pragma once

#include <cstdint>
#include <string>

#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QToolButton;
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

}  // namespace qv
