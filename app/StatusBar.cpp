#include "app/StatusBar.h"

#include <QPaintEvent>
#include <QPainter>

namespace qmv {

namespace {

// Frames of the panels start 2 pixels below the top edge, 2 pixels apart.
constexpr int kFrameTop = 2;
constexpr int kGap = 2;

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

} // namespace

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted here, also when one panel is drawn directly.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TRect TStatusBar::PanelRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += Panels[static_cast<size_t>(i)].Width + kGap;
    const bool last = index + 1 == static_cast<int>(Panels.size());
    const int right = last ? width() - 1 : left + Panels[static_cast<size_t>(index)].Width;
    return {left + 1, kFrameTop + 1, right - 1, height() - 1};
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    TStatusPanel& panel = Panels.at(static_cast<size_t>(index));
    if (panel.Text == text)
        return;
    panel.Text = text;
    const TRect r = PanelRect(index);
    repaint(ToQRect(r));
}

void TStatusBar::DrawPanelNow(int index, const TRect& rect) {
    if (!isVisible() || rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    direct_ = DirectDraw{index, rect};
    repaint(ToQRect(rect));
    direct_.reset();
}

void TStatusBar::DrawPanel(QPainter& painter, int index, const TRect& rect) {
    TStatusPanel& panel = Panels[static_cast<size_t>(index)];
    if (panel.Style == TStatusPanel::TStyle::OwnerDraw) {
        if (OnDrawPanel) {
            canvas_ = &painter;
            OnDrawPanel(this, &panel, rect);
            canvas_ = nullptr;
        }
        return;
    }
    const QRect inside = ToQRect(rect);
    painter.fillRect(inside, palette().color(QPalette::Button));
    if (panel.Text.isEmpty())
        return;
    QRect textRect = inside.adjusted(2, 0, -1, 0);
    QFont f = font();
    // A text a little too long for its panel is narrowed rather than cut.
    for (int stretch = 98; stretch >= 75 && QFontMetrics(f).horizontalAdvance(panel.Text) > textRect.width();
         stretch -= 2)
        f.setStretch(stretch);
    painter.save();
    painter.setClipRect(inside);
    painter.setFont(f);
    painter.setPen(Qt::black);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, panel.Text);
    painter.restore();
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (direct_) {
        painter.setClipRect(ToQRect(direct_->rect));
        DrawPanel(painter, direct_->index, direct_->rect);
        return;
    }
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(rect(), face);
    for (int i = 0; i < static_cast<int>(Panels.size()); ++i) {
        const TRect r = PanelRect(i);
        // Lowered bevel just outside the panel's inside.
        const int l = r.Left - 1, t = r.Top - 1, rr = r.Right, b = r.Bottom;
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(l, t, rr, t);
        painter.drawLine(l, t, l, b);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(l + 1, b, rr, b);
        painter.drawLine(rr, t + 1, rr, b);
        DrawPanel(painter, i, r);
    }
}

} // namespace qmv
