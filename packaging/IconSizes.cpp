// Writes the program icon in the sizes of the hicolor theme, all scaled
// from the one 256 x 256 picture that the window uses, so the launcher and
// the window never show two different drawings.
//
//   qmv-icon-sizes SOURCE.png OUTDIR SIZE...   writes OUTDIR/SIZE.png each

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE.png OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);

    QImage picture(source);
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read the picture %s\n", argv[1]);
        return 1;
    }
    if (picture.width() != picture.height()) {
        std::fprintf(stderr, "the picture %s is %d x %d; an icon must be square\n", argv[1], picture.width(),
                     picture.height());
        return 1;
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }

    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*argv[i] == '\0' || *end != '\0' || size < 1 || size > picture.width()) {
            // Upscaling would only blur; the theme falls back to the next size.
            std::fprintf(stderr, "bad size %s (1 to %d)\n", argv[i], picture.width());
            return 2;
        }
        const QImage scaled = int(size) == picture.width() ? picture
                                                           : picture.scaled(int(size), int(size), Qt::IgnoreAspectRatio,
                                                                            Qt::SmoothTransformation);
        const QString target = outDir + QLatin1Char('/') + QString::number(size) + QStringLiteral(".png");
        if (!scaled.save(target, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
