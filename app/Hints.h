#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

namespace qmv {

// The parts of a hint "short|long", in the toolkit's text.
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

// Hints of controls and menu items are kept as a property, so that the
// toolkit's own status tips stay out of the way.
void SetHint(QObject* object, const QString& hint);
QString HintOf(const QObject* object);

// The application's current hint: the long part of the hint of the control
// under the pointer (its parents' when it has none, disabled controls
// included) or of the highlighted item of an open menu. Recomputed when the
// event queue has run dry after pointer, key or menu activity; OnHint runs
// only when the text changes.
class HintTracker : public QObject {
public:
    explicit HintTracker(QObject* parent = nullptr);
    ~HintTracker() override;

    // The application's hint event.
    std::function<void()> OnHint;
    // While true, the hint is left alone.
    std::function<bool()> Suspended;

    const QString& Hint() const { return hint_; }

    // The work done once the queue is empty; tests call it directly.
    void Idle();

    // The current hint as Idle would compute it now.
    static QString HintAtPointer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer idle_;
    QString hint_;
};

// The one tracker of the application, created on first use.
HintTracker& ApplicationHints();

} // namespace qmv
