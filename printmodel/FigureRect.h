// The figure object of the print layouts: a straight line (up to four directions), rectangle,
// rounded rectangle, ellipse, quarter-ellipse sector or rhombus filling its rectangle, outlined in
// one of five line types, with a background of one colour or a linear gradation at any angle.
//
// The figure is recorded once at the printer's resolution and stretched from that recording on
// the screen; a gradation is a bitmap of its own, clipped to the figure's shape.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QRegion>

#include "platform/stream/Dib.h"
#include "printmodel/DrawRect.h"
#include "printmodel/MetafileEx.h"

namespace qv {

enum TFigureKind : std::uint8_t { fkLine = 0, fkRectangle = 1, fkRoundRect = 2, fkEllipse = 3, fkSector = 4, fkRhombus = 5 };
// Directions of a straight line.
enum : std::uint8_t { ldHorizontal = 1, ldVertical = 2, ldDiagonalDown = 4, ldDiagonalUp = 8 };

// The dash pattern of a line type (1 to 4) in line widths; empty for a solid line (0).
const std::vector<double>& LineTypePattern(std::uint8_t lineType);

class TFigureRect : public TDrawRect {
public:
    TFigureRect();
    ~TFigureRect() override;

    void Assign(const TDrawRect& source) override;
    void SetZoom(double zoom) override;
    void SetLayoutRect(const TRect& rect) override;
    void SetScreenRect(const TRect& rect) override;
    std::uint8_t GetKind() const override { return dkFigure; }
    void Prepare(bool force) override;
    void DrawScreen(TCanvas& canvas, int dx, int dy) override;
    void DrawPrinter(TCanvas& canvas, int dx, int dy) override;
    void CalcPrinterRect(TPoint offset, bool keepPhysicalOffset) override;
    std::string KindName() const override { return "図形"; }
    // Frees the print gradation (the editors call it after a print run).
    void EndPrint();

    std::uint8_t FigureKind() const { return figureKind_; }
    void SetFigureKind(std::uint8_t kind);
    std::uint8_t LineDirs() const { return lineDirs_; }
    void SetLineDirs(std::uint8_t dirs);
    // Corner steps of a rounded rectangle: axis 0 the corner ellipse's width, 1 its height; each
    // 0, 1 or 2 for 0.2, 1/3 or 0.5 of the figure's shorter side.
    std::uint8_t GetDiameter(int axis) const;
    void SetDiameter(int axis, std::uint8_t step);
    std::uint8_t SectorDir() const { return sectorDir_; }
    void SetSectorDir(std::uint8_t dir);
    std::uint8_t Frame() const { return frameLine_; }
    void SetFrame(std::uint8_t frame);  // a straight line always has its line
    std::uint8_t Back() const { return back_; }
    void SetBack(std::uint8_t back);
    std::uint8_t Gradation() const { return gradation_; }
    void SetGradation(std::uint8_t gradation);
    std::uint8_t LineType() const { return lineType_; }
    void SetLineType(std::uint8_t lineType);  // 5 and above are ignored
    int LineWidth() const { return lineWidth_; }
    void SetLineWidth(int width);
    TColor LineColor() const { return lineColor_; }
    void SetLineColor(TColor color);
    TColor Color1() const { return color1_; }
    void SetColor1(TColor color);
    TColor Color2() const { return color2_; }
    void SetColor2(TColor color);
    int Angle() const { return angle_; }
    void SetAngle(int angle);

    // The recorded figure and the caches, as drawing leaves them.
    const TMetafileEx& Metafile() const { return *metafile_; }
    bool Valid() const { return valid_; }
    bool GradientValid() const { return gradientValid_; }
    const Dib* ScreenGradient() const { return screenGradient_.get(); }
    const std::optional<QRegion>& ScreenRegion() const { return screenRegion_; }
    const Dib* PrintGradient() const { return printGradient_.get(); }
    const std::optional<QRegion>& PrintRegion() const { return printRegion_; }

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    bool GradientBack() const { return back_ && gradation_; }
    void Dirty() { valid_ = false; }
    void GradientDirty() {
        if (GradientBack()) gradientValid_ = false;
    }
    void RenderFigure();
    // The figure's shape (kinds 2 to 5) in the rectangle r; none for lines and rectangles.
    std::optional<QRegion> ShapeRegion(const QRect& r) const;

    std::unique_ptr<TMetafileEx> metafile_;
    bool valid_ = false;
    bool gradientValid_ = false;
    std::optional<QRegion> screenRegion_;
    std::unique_ptr<Dib> screenGradient_;
    std::uint8_t back_ = 0;
    std::uint8_t gradation_ = 0;
    std::uint8_t frameLine_ = 1;
    int lineWidth_ = 5;
    int angle_ = 0;
    TColor lineColor_ = 0;
    TColor color2_ = 0;
    TColor color1_ = 0;
    std::uint8_t figureKind_ = fkLine;
    std::uint8_t lineDirs_ = ldHorizontal;
    std::uint8_t lineType_ = 0;
    std::array<std::uint8_t, 4> diameter_{};
    std::unique_ptr<Dib> printGradient_;
    std::optional<QRegion> printRegion_;
    std::uint8_t sectorDir_ = 0;
};

// The ellipse of a sector whose apex is the corner dir of a w x h figure at (0, 0), and the arc's
// two ends (counter-clockwise from the first): {left, top, right, bottom, x3, y3, x4, y4}.
std::array<int, 8> SectorGeometry(int w, int h, std::uint8_t dir);

}  // namespace qv
