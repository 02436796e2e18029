// The Qt side of the pictures: icons and the About picture carry the core's
// pixels at each scale, so that a window at 200 % draws the 2x art.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "app/Pictures.h"
#include "description/Pictures.h"
#include "dialogs/About.h"

using namespace qmv;

namespace {

// Pixmaps keep premultiplied pixels, so both sides are compared so.
QImage Pixels(QImage image) {
    // Setting the ratio to 1.0 on both sides leaves size, format and pixel values as what the
    // comparison rests on.
    image.setDevicePixelRatio(1.0);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Core images pass through the same conversion as the Qt side, so only their pixels count.
QImage Core(const Image& image) { return Pixels(ToQImage(image)); }

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    // For each of the four tool pictures at scales 1, 1.5 and 2, the icon's pixmap must match the
    // core image, and its disabled mode must match DisabledImage of that same image.
    void toolIconsCarryEveryScale() {
        for (const ToolPicture which : {ToolPicture::Open, ToolPicture::Save, ToolPicture::Edit, ToolPicture::Exit}) {
            const QIcon icon = ToolIcon(which);
            for (const double scale : {1.0, 1.5, 2.0}) {
                const Image enabled = ToolPictureImage(which, scale);
                const QPixmap normal = icon.pixmap(QSize(16, 16), scale, QIcon::Normal);
                const QPixmap disabled = icon.pixmap(QSize(16, 16), scale, QIcon::Disabled);
                // The pixmap's size is in device pixels, so it is checked against the core image's
                // width and height, not 16x16.
                QCOMPARE(normal.size(), QSize(enabled.width, enabled.height));
                QCOMPARE(Pixels(normal.toImage()), Core(enabled));
                QCOMPARE(Pixels(disabled.toImage()), Core(DisabledImage(enabled, scale)));
            }
        }
    }

    void programIconCarriesTheIconSizes() {
        const QList<QSize> sizes = ProgramIcon().availableSizes();
        for (const int side : {16, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
        QCOMPARE(Pixels(ProgramIcon().pixmap(QSize(32, 32), 1.0).toImage()), Core(ProgramIconImage(32)));
    }

    // At each scale the About picture keeps a 136x112 logical size and matches the core picture
    // pixel for pixel.
    void aboutPictureAtEachScale() {
        for (const double scale : {1.0, 1.5, 2.0}) {
            const QImage picture = DrawAboutPicture(scale);
            QCOMPARE(picture.format(), QImage::Format_RGB888);
            QCOMPARE(picture.devicePixelRatio(), scale);
            QCOMPARE(picture.deviceIndependentSize(), QSizeF(136, 112));
            QCOMPARE(Pixels(picture), Core(AboutPicture(scale)));
        }
    }
};

// QTEST_MAIN supplies main and runs each private slot as a test; the moc include builds the
// Q_OBJECT code for a class declared in this .cpp.
QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
