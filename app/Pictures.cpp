#include "app/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qmv {

namespace {

constexpr int kSide = 16;

void DrawOpen(QPainter& p) {
    // An open folder.
    p.setPen(QColor(120, 90, 0));
    p.setBrush(QColor(230, 190, 60));
    p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(13, 5), QPoint(13, 13), QPoint(1, 13)}));
    p.setBrush(QColor(255, 225, 110));
    p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
}

void DrawSave(QPainter& p) {
    // A disk.
    p.setPen(QColor(20, 30, 90));
    p.setBrush(QColor(40, 70, 170));
    p.drawRect(1, 1, 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(4, 2, 8, 5);
    p.setBrush(QColor(190, 190, 200));
    p.drawRect(4, 9, 8, 5);
    p.setBrush(QColor(40, 70, 170));
    p.drawRect(9, 10, 2, 3);
}

void DrawEdit(QPainter& p) {
    // A tree beside a path: scenery.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(130, 130, 135));
    p.drawPolygon(QPolygon({QPoint(9, 15), QPoint(11, 10), QPoint(14, 10), QPoint(15, 15)}));
    p.setBrush(QColor(110, 70, 30));
    p.drawRect(5, 10, 2, 5);
    p.setPen(QColor(0, 90, 20));
    p.setBrush(QColor(40, 160, 50));
    p.drawEllipse(1, 1, 10, 10);
}

void DrawExit(QPainter& p) {
    // A door with an arrow leading out.
    p.setPen(QColor(80, 50, 20));
    p.setBrush(QColor(170, 110, 50));
    p.drawRect(1, 1, 8, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 80));
    p.drawRect(7, 8, 1, 2);
    p.setBrush(QColor(210, 30, 30));
    p.drawRect(7, 7, 5, 3);
    p.drawPolygon(QPolygon({QPoint(11, 4), QPoint(15, 8), QPoint(15, 9), QPoint(11, 13)}));
}

// The disabled image, in the style of an engraving: the darker parts of the
// picture in grey with a white shadow below and to the right; the lighter
// parts drop out.
QImage Disabled(const QImage& enabled) {
    QImage out(enabled.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    auto dark = [&](int x, int y) {
        const QRgb c = enabled.pixel(x, y);
        return qAlpha(c) > 127 && qGray(c) < 160;
    };
    for (int y = 0; y + 1 < enabled.height(); ++y)
        for (int x = 0; x + 1 < enabled.width(); ++x)
            if (dark(x, y))
                out.setPixel(x + 1, y + 1, qRgba(255, 255, 255, 255));
    for (int y = 0; y < enabled.height(); ++y)
        for (int x = 0; x < enabled.width(); ++x)
            if (dark(x, y))
                out.setPixel(x, y, qRgba(128, 128, 128, 255));
    return out;
}

} // namespace

QImage DrawToolPicture(ToolPicture which) {
    QImage enabled(kSide, kSide, QImage::Format_ARGB32);
    enabled.fill(Qt::transparent);
    {
        QPainter p(&enabled);
        switch (which) {
        case ToolPicture::Open:
            DrawOpen(p);
            break;
        case ToolPicture::Save:
            DrawSave(p);
            break;
        case ToolPicture::Edit:
            DrawEdit(p);
            break;
        case ToolPicture::Exit:
            DrawExit(p);
            break;
        }
    }
    QImage picture(2 * kSide, kSide, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.drawImage(0, 0, enabled);
    p.drawImage(kSide, 0, Disabled(enabled));
    return picture;
}

QIcon IconFromPicture(const QImage& picture) {
    const int side = picture.height();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(picture.copy(0, 0, side, side)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(picture.copy(side, 0, side, side)), QIcon::Disabled);
    return icon;
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/qmv/qmv-save-game-modifier.png")); }

} // namespace qmv
