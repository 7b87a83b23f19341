#pragma once

// Helpers for tests that drive real windows.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vandrel::test {

// Runs act on the next modal window that opens, from inside that window's event loop, once
// that window is the active one.
inline void whenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        // Acted on once it is active, as a user meets it: keys then go where they would.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isActiveWindow()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// The control of that name in a window; a missing one ends the test run with its name.
template <typename T> T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s in %s", name, qPrintable(window->objectName()));
    return found;
}

} // namespace vandrel::test
