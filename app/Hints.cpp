/*
 * Hints are texts kept as a property on widgets and menu actions; HintTracker watches the whole
 * application's input and, once the queued events are handled, looks up the hint under the
 * pointer. The lookup prefers the highlighted item of an open popup menu, then the widget under
 * the pointer and its parents. OnHint is called only when that hint's long form changes, and not
 * while Suspended returns true.
 */
#include "app/Hints.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "description/Program.h"

namespace qmv {

namespace {
const char* const kHintProperty = "qmvHint";
}

QString GetShortHint(const QString& hint) { return QString::fromStdString(ShortHint(hint.toStdString())); }

QString GetLongHint(const QString& hint) { return QString::fromStdString(LongHint(hint.toStdString())); }

void SetHint(QObject* object, const QString& hint) { object->setProperty(kHintProperty, hint); }

QString HintOf(const QObject* object) { return object ? object->property(kHintProperty).toString() : QString(); }

HintTracker::HintTracker(QObject* parent) : QObject(parent) {
    // With zero interval and single shot, a burst of events produces one lookup, run after they
    // are handled.
    idle_.setSingleShot(true);
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, &HintTracker::Idle);
    qApp->installEventFilter(this);
}

HintTracker::~HintTracker() {
    if (qApp)
        qApp->removeEventFilter(this);
}

QString HintTracker::HintAtPointer() {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        return GetLongHint(HintOf(menu->activeAction()));
    // The walk stops at the window, so a dialog never shows a hint of the window that owns it.
    for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QString hint = HintOf(w);
        if (!hint.isEmpty())
            return GetLongHint(hint);
    }
    return {};
}

void HintTracker::Idle() {
    if (Suspended && Suspended())
        return;
    const QString hint = HintAtPointer();
    if (hint == hint_)
        return;
    hint_ = hint;
    if (OnHint)
        OnHint();
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Show:
    case QEvent::Hide:
        if (!idle_.isActive())
            idle_.start();
        break;
    default:
        break;
    }
    // Menus highlight their items without moving the pointer.
    if (event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            // The mark keeps a menu that is shown again from being connected a second time.
            if (!menu->property("qmvHintWatched").toBool()) {
                menu->setProperty("qmvHintWatched", true);
                connect(menu, &QMenu::hovered, this, [this] {
                    if (!idle_.isActive())
                        idle_.start();
                });
            }
        }
    }
    // False lets every event go on to its target.
    return false;
}

HintTracker& ApplicationHints() {
    // The QPointer becomes null if the application object deletes the tracker, and the next call
    // then makes a new one.
    static QPointer<HintTracker> tracker;
    if (!tracker)
        tracker = new HintTracker(qApp);
    return *tracker;
}

} // namespace qmv
