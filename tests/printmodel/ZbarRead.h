// Reading a QR symbol back from its picture with zbarimg, for the tests of the QR object and of the
// dialogs that make one.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qv::testing_support {

// zbarimg's reading of image (its text without the final line break), through a file in folder;
// a missing zbarimg fails the test.
inline std::string ZbarRead(const QImage& image, const std::filesystem::path& folder) {
    if (QStandardPaths::findExecutable("zbarimg").isEmpty()) {
        ADD_FAILURE() << "zbarimg is missing: install the Debian package zbar-tools";
        return {};
    }
    const QString file = QString::fromStdString((folder / "qr.png").string());
    image.save(file);
    QProcess zbar;
    zbar.start("zbarimg", {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", "-Sbinary", file});
    zbar.waitForFinished(30000);
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n')) out.chop(1);
    return out.toStdString();
}

}  // namespace qv::testing_support
