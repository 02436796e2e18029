#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace qmv {

// A rectangle as the drawing code sees it: left and top edges included,
// right and bottom edges not.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect&) const = default;
};

struct TStatusPanel {
    enum class TStyle { Text, OwnerDraw };
    QString Text;
    int Width = 50;
    TStyle Style = TStyle::Text;
    // For an owner-drawn panel that shows a fraction (0 to 1): the fraction
    // it shows now. Screen readers then hear it as a progress bar named by
    // Text; without one, as text.
    std::function<double()> Fraction;
};

// A status bar of panels with lowered bevels, side by side from the left;
// the last one reaches to the right-hand end. Owner-drawn panels are drawn
// by OnDrawPanel onto Canvas(). To screen readers it is a status bar whose
// children are the panels: a text panel's text is its name, a panel with a
// Fraction is a progress bar of 0 to 100 %.
class TStatusBar : public QWidget {
public:
    using DrawPanelEvent = std::function<void(TStatusBar*, TStatusPanel*, const TRect&)>;

    explicit TStatusBar(QWidget* parent = nullptr);

    std::vector<TStatusPanel> Panels;
    DrawPanelEvent OnDrawPanel;

    // The surface being drawn on; only valid while a panel is drawn.
    QPainter* Canvas() const { return canvas_; }

    // Inside of a panel's bevel, in the bar's coordinates.
    TRect PanelRect(int index) const;

    // The narrowest panel that shows text whole, narrowed as far as the bar
    // narrows a text that is a little too long.
    int PanelWidthFor(const QString& text) const;

    // Sets a panel's text and shows it at once, since a long operation
    // may be running on this thread.
    void SetPanelText(int index, const QString& text);

    // Draws panel index into rect now, on the bar's surface, through
    // OnDrawPanel: for a caller that does not return to the event loop.
    void DrawPanelNow(int index, const TRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawPanel(QPainter& painter, int index, const TRect& rect);
    // Tells screen readers when a panel's fraction has changed.
    void ReportFraction(int index);

    QPainter* canvas_ = nullptr;
    struct DirectDraw {
        int index;
        TRect rect;
    };
    std::optional<DirectDraw> direct_;
    std::vector<std::optional<int>> reportedPercent_;
};

// A fraction as screen readers hear it, in whole percent.
int PercentOf(double fraction);

} // namespace qmv
