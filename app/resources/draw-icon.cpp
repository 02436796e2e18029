// Draws the program's icon: a ferris wheel over a park road on a grass
// tile. Run once to produce qmv-save-game-modifier.png; the PNG is what the
// program and the desktop files use.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

static QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    // Grass tile with a darker rim.
    QLinearGradient grass(0, 0, 0, 256);
    grass.setColorAt(0, QColor(120, 200, 90));
    grass.setColorAt(1, QColor(50, 140, 50));
    p.setPen(QPen(QColor(30, 90, 30), 6));
    p.setBrush(grass);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 36, 36);

    // Sky band behind the wheel.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(11, 11, 234, 234), 33, 33);
    p.save();
    p.setClipPath(tile);
    QLinearGradient sky(0, 0, 0, 150);
    sky.setColorAt(0, QColor(110, 170, 245));
    sky.setColorAt(1, QColor(190, 225, 255));
    p.fillRect(QRectF(0, 0, 256, 160), sky);

    // Road across the front, with its centre line.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 80, 86));
    QPainterPath road;
    road.moveTo(0, 200);
    road.lineTo(256, 176);
    road.lineTo(256, 226);
    road.lineTo(0, 250);
    road.closeSubpath();
    p.drawPath(road);
    p.setPen(QPen(QColor(250, 235, 120), 5, Qt::DashLine, Qt::FlatCap));
    p.drawLine(QPointF(0, 225), QPointF(256, 201));
    p.restore();

    // Wheel stand.
    const QPointF hub(128, 100);
    p.setPen(QPen(QColor(90, 60, 40), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(hub, QPointF(88, 186));
    p.drawLine(hub, QPointF(168, 186));

    // Rim and spokes.
    const qreal radius = 70;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 40, 40), 7));
    p.drawEllipse(hub, radius, radius);
    p.setPen(QPen(QColor(240, 240, 240), 3));
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(hub, hub + QPointF(radius * qCos(a), radius * qSin(a)));
    }

    // Gondolas in bright colours.
    const QColor colours[] = {QColor(255, 200, 0), QColor(0, 120, 255), QColor(255, 90, 170), QColor(255, 140, 0)};
    p.setPen(QPen(QColor(40, 40, 40), 2));
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4 + M_PI / 8;
        const QPointF c = hub + QPointF(radius * qCos(a), radius * qSin(a));
        p.setBrush(colours[i % 4]);
        p.drawRoundedRect(QRectF(c.x() - 11, c.y() - 6, 22, 18), 5, 5);
    }
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(hub, 10, 10);
    return image;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("qmv-save-game-modifier.png");
    if (!DrawIcon(256).save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
