// Writes the program icon and the session files' icon for the desktop's icon theme (a build
// step): a PNG at each of the theme's sizes and a scalable SVG, in the theme's folder layout
// under the folder given.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <cstdio>

#include "app/app_icon.h"

namespace {

constexpr const char* kProgramName = "mosaikon";
constexpr const char* kSessionName = "application-x-mosaikon-session";

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size() && file.commit();
}

// The program icon keeps the indexed form it was first drawn in: its six colours in their
// first order.
QImage Indexed(const QImage& icon) {
    const QVector<QRgb> colours = {qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 0),
                                   qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 0, 0)};
    return icon.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither);
}

bool WritePng(const QString& path, const QImage& image) {
    return !image.isNull() && QDir().mkpath(QFileInfo(path).path()) && image.save(path, "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s THEME_FOLDER\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const auto path = [&](const QString& size, const char* kind, const char* name,
                          const char* ext) {
        return QStringLiteral("%1/%2/%3/%4.%5")
            .arg(root, size, QLatin1String(kind), QLatin1String(name), QLatin1String(ext));
    };
    bool ok = true;
    for (const int size : mosaikon::kIconSizes) {
        const QString folder = QStringLiteral("%1x%1").arg(size);
        ok = ok && WritePng(path(folder, "apps", kProgramName, "png"),
                            Indexed(mosaikon::AppIconImage(size)));
        ok = ok && WritePng(path(folder, "mimetypes", kSessionName, "png"),
                            mosaikon::SessionIconImage(size));
    }
    const QString scalable = QStringLiteral("scalable");
    ok = ok && WriteFile(path(scalable, "apps", kProgramName, "svg"), mosaikon::AppIconSvg());
    ok = ok &&
         WriteFile(path(scalable, "mimetypes", kSessionName, "svg"), mosaikon::SessionIconSvg());
    if (!ok) {
        std::fprintf(stderr, "cannot write the icons under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
