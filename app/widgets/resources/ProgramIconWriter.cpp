// qv-program-icon SVG FILE: draws the program's icon (an SVG file) at each size a desktop asks for
// and writes the pictures' pixels into FILE as C++ source. The program then shows its icon without
// reading SVG or decoding a picture: no SVG library and no image plugin is loaded when it starts.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <fstream>
#include <ios>
#include <ostream>

namespace {

// Each size drawn from the outline rather than scaled from one picture, so that small ones stay
// crisp. The program scales from the nearest larger one for any other size.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SVG FILE\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QSvgRenderer svg{QString::fromLocal8Bit(argv[1])};
    if (!svg.isValid()) {
        std::fprintf(stderr, "%s: %s is not a picture that can be drawn\n", argv[0], argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "// Written by qv-program-icon from resources/Quvarn215.svg: the icon at each size, its pixels\n"
        << "// row after row as premultiplied ARGB (QImage::Format_ARGB32_Premultiplied).\n"
        << "#pragma once\n\n#include <cstdint>\n\nnamespace qv {\n\n"
        << "struct ProgramIconPicture {\n    int size;\n    const std::uint32_t* pixels;\n};\n\n";
    for (int size : kSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        out << "inline constexpr std::uint32_t kProgramIconPixels" << size << "[] = {" << std::hex;
        int n = 0;
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x, ++n) out << (n % 8 == 0 ? "\n    " : " ") << "0x" << line[x] << ',';
        }
        out << std::dec << "\n};\n";
    }
    out << "\ninline constexpr ProgramIconPicture kProgramIconPictures[] = {\n";
    for (int size : kSizes) out << "    {" << size << ", kProgramIconPixels" << size << "},\n";
    out << "};\n\n}  // namespace qv\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
