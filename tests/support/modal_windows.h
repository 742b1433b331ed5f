#pragma once
// Answers modal windows as a user would: a test sets up what to do with the
// next window of a kind before the call that opens it, and types into the
// save dialog's name field as a keyboard does.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace qwtest {

// Runs `act` on the first visible modal window of type T, once it shows.
template <class T>
void WhenShown(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(window);
    });
    timer->start();
}

// The file dialog's name field.
inline QLineEdit* FileNameField(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// Types a name into the file dialog's name field and presses Enter; `then`
// is set up first, because Enter may open a box of its own.
inline void TypeFileName(QFileDialog* dialog, const QString& name, const std::function<void()>& then = {}) {
    QLineEdit* edit = FileNameField(dialog);
    ASSERT_NE(edit, nullptr);
    // The user's keys reach the field of the active dialog; the dialog then
    // lets go of a file it had selected for the name it offered.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, name);
    if (then) then();
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace qwtest
