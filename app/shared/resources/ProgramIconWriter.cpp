// qv-program-icon SVG FILE: draws the program's icon (an SVG file) at each size a desktop asks for
// and writes the pictures, as PNG bytes, into FILE as C++ source. The program then shows its icon
// without reading SVG: no SVG library is loaded when it starts.
#include <QBuffer>
#include <QByteArray>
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
    out << "// Written by qv-program-icon from resources/Quvarn215.svg: the icon at each size, as PNG.\n"
        << "#pragma once\n\n#include <cstddef>\n\nnamespace qv {\n\n"
        << "struct ProgramIconPicture {\n    int size;\n    const unsigned char* png;\n    std::size_t bytes;\n};\n\n";
    for (int size : kSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            std::fprintf(stderr, "%s: the %d-pixel picture could not be written as PNG\n", argv[0], size);
            return 1;
        }
        out << "inline constexpr unsigned char kProgramIconPng" << size << "[] = {";
        for (int i = 0; i < png.size(); ++i)
            out << (i % 20 == 0 ? "\n    " : "") << static_cast<unsigned>(static_cast<unsigned char>(png[i])) << ',';
        out << "\n};\n";
    }
    out << "\ninline constexpr ProgramIconPicture kProgramIconPictures[] = {\n";
    for (int size : kSizes)
        out << "    {" << size << ", kProgramIconPng" << size << ", sizeof kProgramIconPng" << size << "},\n";
    out << "};\n\n}  // namespace qv\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
