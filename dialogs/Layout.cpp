#include "dialogs/Layout.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace qmv {

QFont LayoutFont() {
    QFont font = QApplication::font();
    font.setPixelSize(11);
    return font;
}

void PlaceAtFirstShowing(QWidget* window) {
    static const char* const kPlaced = "qmvPlaced";
    if (window->property(kPlaced).toBool())
        return;
    window->setProperty(kPlaced, true);
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The size it will have: fixed-size windows get it from their layout.
    window->ensurePolished();
    if (window->layout())
        window->layout()->activate();
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    QPoint topLeft(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    topLeft.setX(std::max(topLeft.x(), area.x()));
    topLeft.setY(std::max(topLeft.y(), area.y()));
    window->move(topLeft);
}

} // namespace qmv
