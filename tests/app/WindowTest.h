#pragma once

// Helpers for window tests: answering modal windows from a timer, since
// exec() does not return until they close.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace qmv::test {

// Calls answer with the first modal window of type T that shows up within
// the time given. Returns a flag that tells whether it was called.
template <class T> std::shared_ptr<bool> WhenShown(std::function<void(T*)> answer, int timeoutMs = 10000) {
    auto called = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setObjectName("qmvAnswer");
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *called = true;
            answer(w);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
    return called;
}

// Drops the answers still waiting, at the end of a test.
inline void CancelPendingAnswers() {
    for (QTimer* timer : qApp->findChildren<QTimer*>("qmvAnswer", Qt::FindDirectChildrenOnly))
        delete timer;
}

// Puts path into a file dialog's name field as typing would: with the
// keyboard focus there, so that the file selected in the list gives way.
inline void EnterFileName(QFileDialog* d, const QString& path) {
    (void)QTest::qWaitForWindowActive(d); // best effort: offscreen windows may never become active
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->setText(path);
}

// Types path into the next file dialog and presses its accept button.
inline std::shared_ptr<bool> AnswerFileDialog(const QString& path) {
    return WhenShown<QFileDialog>([path](QFileDialog* d) {
        EnterFileName(d, path);
        static_cast<QDialog*>(d)->accept();
    });
}

inline std::shared_ptr<bool> CancelNextDialog() {
    return WhenShown<QDialog>([](QDialog* d) { d->reject(); });
}

// What an error report said.
struct Report {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

inline std::shared_ptr<Report> ReadNextReport() {
    auto report = std::make_shared<Report>();
    WhenShown<QMessageBox>([report](QMessageBox* box) {
        report->title = box->windowTitle();
        report->text = box->text();
        report->icon = box->icon();
        report->buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    return report;
}

} // namespace qmv::test
