/*
 * Helpers that keep the windows close to their design-time layout: the face they were drawn for,
 * how far a control's caption overflows the room its style gives it, and a single centring of a
 * window on its screen.
 */
#include "dialogs/Layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>

namespace qmv {

QFont LayoutFont() {
    QFont font = QApplication::font();
    // A pixel size, not a point size, so the character height stays 11 pixels whatever the
    // screen's dpi.
    font.setPixelSize(11);
    return font;
}

int MissingTextWidth(const QAbstractButton* control) {
    QStyleOptionButton option;
    option.initFrom(control);
    option.text = control->text();
    option.icon = control->icon();
    option.iconSize = control->iconSize();
    const QStyle* style = control->style();
    int room = 0;
    if (auto* button = qobject_cast<const QPushButton*>(control)) {
        // The default features are copied so the contents rect is measured with the same frame the
        // style gives this button.
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        // The button margin is taken off the contents width as room the text must leave free.
        room = style->subElementRect(QStyle::SE_PushButtonContents, &option, control).width() -
               style->pixelMetric(QStyle::PM_ButtonMargin, &option, control);
    } else {
        room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, control).width();
    }
    // TextShowMnemonic measures the caption as drawn, with its "&" markers not counted as
    // characters.
    const int text = control->fontMetrics().size(Qt::TextShowMnemonic, control->text()).width();
    return std::max(0, text - room);
}

void PlaceAtFirstShowing(QWidget* window) {
    // A dynamic property on the window records that it has been placed, so each window is centred
    // only once.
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
    // The larger of the frame size and the client size is used, because the frame may not be known
    // before the window's first showing.
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    QPoint topLeft(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    // A window wider than the area would get a negative offset: on a 1280-wide area, a 1400-wide
    // window gives x = -60, clamped to area.x().
    topLeft.setX(std::max(topLeft.x(), area.x()));
    topLeft.setY(std::max(topLeft.y(), area.y()));
    window->move(topLeft);
}

} // namespace qmv
