// Writes the program icon in the sizes of the hicolor theme, from the same
// picture that the window uses, so the launcher and the window never show
// two different drawings.
//
//   qmv-icon-sizes OUTDIR SIZE...   writes OUTDIR/SIZE.png each

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "description/Pictures.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*argv[i] == '\0' || *end != '\0' || size < 1 || size > 256) {
            // Upscaling would only blur; the theme falls back to the next size.
            std::fprintf(stderr, "bad size %s (1 to 256)\n", argv[i]);
            return 2;
        }
        const qmv::Image icon = qmv::ProgramIconImage(int(size));
        const QImage image(icon.rgba.data(), icon.width, icon.height, icon.width * 4, QImage::Format_RGBA8888);
        const QString target = outDir + QLatin1Char('/') + QString::number(size) + QStringLiteral(".png");
        if (!image.save(target, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
