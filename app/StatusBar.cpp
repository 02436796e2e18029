/*
 * Draws a TStatusBar and presents its panels to screen readers. A full paint fills the bar with
 * the button face, draws each panel's lowered bevel and then its inside through DrawPanel.
 * SetPanelText and DrawPanelNow repaint at once, and DrawPanelNow sets direct_ so that paintEvent
 * draws only that one panel. The factory installed with the first bar gives each bar a
 * StatusBarAccessible, which makes the PanelAccessible objects on demand; text and fraction
 * changes are announced as events whose child is the panel's index.
 */
#include "app/StatusBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace qmv {

namespace {

// One panel as screen readers see it: the panel's text, or a progress bar
// named by its text.
class PanelAccessible : public QAccessibleInterface, public QAccessibleValueInterface {
public:
    // Holds the bar through a QPointer, so a destroyed bar reads as null; the panel is known only
    // by its index, which isValid checks against the current number of panels.
    PanelAccessible(TStatusBar* bar, int index) : bar_(bar), index_(index) {}

    bool isValid() const override { return bar_ && index_ < static_cast<int>(bar_->Panels.size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return Panel().Text;
        // Only a panel with a Fraction has a value, in whole percent: a fraction of 0.504 reads as
        // "50%".
        if (t == QAccessible::Value && Panel().Fraction)
            return QString::number(PercentOf(Panel().Fraction())) + "%";
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const TRect r = bar_->PanelRect(index_);
        // Right and Bottom are exclusive, so their differences are the size; the corner is mapped
        // to screen coordinates, as rect() is expected to give.
        return QRect(bar_->mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Right - r.Left, r.Bottom - r.Top));
    }
    QAccessible::Role role() const override {
        return isValid() && Panel().Fraction ? QAccessible::ProgressBar : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !bar_ || !bar_->isVisible();
        return s;
    }
    // Offered under the same condition as the progress bar role, so both change together when a
    // Fraction is set or cleared.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface && isValid() && Panel().Fraction)
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    QVariant currentValue() const override { return isValid() && Panel().Fraction ? PercentOf(Panel().Fraction()) : 0; }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const TStatusPanel& Panel() const { return bar_->Panels[static_cast<size_t>(index_)]; }

    QPointer<TStatusBar> bar_;
    int index_;
};

class StatusBarAccessible : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    ~StatusBarAccessible() override {
        for (QAccessible::Id id : panels_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(Bar()->Panels.size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Made on first use and kept by the toolkit's cache, which hands
        // out their ids; they go with the bar's own.
        while (static_cast<int>(panels_.size()) <= index)
            panels_.push_back(QAccessible::registerAccessibleInterface(
                new PanelAccessible(Bar(), static_cast<int>(panels_.size()))));
        return QAccessible::accessibleInterface(panels_[static_cast<size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* panel) const override {
        // Each child(i) call creates any missing interfaces up to i, so the comparison finds the
        // cached ones.
        for (int i = 0; i < childCount(); ++i)
            if (child(i) == panel)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y))
                return child(i);
        return nullptr;
    }

private:
    TStatusBar* Bar() const { return static_cast<TStatusBar*>(widget()); }
    mutable std::vector<QAccessible::Id> panels_;
};

QAccessibleInterface* StatusBarAccessibleFactory(const QString&, QObject* object) {
    if (auto* bar = dynamic_cast<TStatusBar*>(object))
        return new StatusBarAccessible(bar);
    return nullptr;
}

void Report(QAccessibleEvent& event, int child) {
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

// Frames of the panels start 2 pixels below the top edge, 2 pixels apart.
constexpr int kFrameTop = 2;
constexpr int kGap = 2;

// A text a little too long for its panel is narrowed rather than cut, as
// far as this; it starts 2 pixels after the bevel and keeps 1 before it.
constexpr int kNarrowest = 76;
constexpr int kTextLeft = 2, kTextRight = 1;

// Tries stretches 98, 96 and so on down to 76 until the text fits, at most twelve steps. A text
// that fits in the given font keeps it unchanged; one still too wide at 76 is left for the clip to
// cut.
QFont NarrowedToFit(QFont font, const QString& text, int width) {
    for (int stretch = 98; stretch >= kNarrowest && QFontMetrics(font).horizontalAdvance(text) > width; stretch -= 2)
        font.setStretch(stretch);
    return font;
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

} // namespace

// Clamped before rounding, so 1.3 gives 100, -0.2 gives 0 and 0.504 gives 50.
int PercentOf(double fraction) { return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)); }

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted here, also when one panel is drawn directly.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A function-local static runs its initializer once, so the factory is installed only when the
    // first bar is built.
    static const bool accessible = [] {
        QAccessible::installFactory(StatusBarAccessibleFactory);
        return true;
    }();
    (void)accessible;
}

TRect TStatusBar::PanelRect(int index) const {
    // Each earlier panel takes its Width plus the gap, and the inside lies 1 pixel within the
    // frame. With widths 200 and 50 on a 328 by 19 bar, panel 0 is {1,3,199,18} and panel 1, the
    // last, is {203,3,326,18}.
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += Panels[static_cast<size_t>(i)].Width + kGap;
    const bool last = index + 1 == static_cast<int>(Panels.size());
    const int right = last ? width() - 1 : left + Panels[static_cast<size_t>(index)].Width;
    return {left + 1, kFrameTop + 1, right - 1, height() - 1};
}

int TStatusBar::PanelWidthFor(const QString& text) const {
    // Measured at the narrowest stretch NarrowedToFit reaches. The inside is Width - 2 and the
    // text area 3 less again, so Width = advance + 5 leaves a text area exactly as wide as the
    // advance.
    QFont narrowest = font();
    narrowest.setStretch(kNarrowest);
    // The panel's inside is 2 pixels narrower than the panel.
    return QFontMetrics(narrowest).horizontalAdvance(text) + kTextLeft + kTextRight + 2;
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    TStatusPanel& panel = Panels.at(static_cast<size_t>(index));
    // An unchanged text causes neither a repaint nor a NameChanged event.
    if (panel.Text == text)
        return;
    panel.Text = text;
    const TRect r = PanelRect(index);
    repaint(ToQRect(r));
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    Report(changed, index);
}

void TStatusBar::DrawPanelNow(int index, const TRect& rect) {
    // Reported before the checks below, so screen readers hear the new percent even when the bar
    // is hidden or the rectangle is empty.
    ReportFraction(index);
    if (!isVisible() || rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    // repaint paints before it returns, so direct_ holds only for the paintEvent it causes.
    direct_ = DirectDraw{index, rect};
    repaint(ToQRect(rect));
    direct_.reset();
}

void TStatusBar::ReportFraction(int index) {
    if (index < 0 || index >= static_cast<int>(Panels.size()) || !Panels[static_cast<size_t>(index)].Fraction)
        return;
    // Follows the size of Panels; new slots start empty, so a panel's first report is always sent.
    reportedPercent_.resize(Panels.size());
    const int percent = PercentOf(Panels[static_cast<size_t>(index)].Fraction());
    // Only a change in whole percent is announced: 0.42 and then 0.421 both give 42, and the
    // second is skipped.
    if (reportedPercent_[static_cast<size_t>(index)] == percent)
        return;
    reportedPercent_[static_cast<size_t>(index)] = percent;
    QAccessibleValueChangeEvent changed(this, percent);
    Report(changed, index);
}

void TStatusBar::DrawPanel(QPainter& painter, int index, const TRect& rect) {
    TStatusPanel& panel = Panels[static_cast<size_t>(index)];
    if (panel.Style == TStatusPanel::TStyle::OwnerDraw) {
        if (OnDrawPanel) {
            // canvas_ is non-null only while the callback runs, the one time Canvas() may be used.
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
    const QRect textRect = inside.adjusted(kTextLeft, 0, -kTextRight, 0);
    painter.save();
    // Keeps text still too wide at the narrowest stretch from spilling over the bevel.
    painter.setClipRect(inside);
    painter.setFont(NarrowedToFit(font(), panel.Text, textRect.width()));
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
