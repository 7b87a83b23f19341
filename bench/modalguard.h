#pragma once

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace vandrel::bench {

// A start that opens a modal window (the Organization window when the settings cannot be used)
// would wait for an operator forever: such a window is closed and the start reported as failed.
class ModalGuard
{
public:
    ModalGuard()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                m_opened << (w->objectName().isEmpty() ? w->windowTitle() : w->objectName());
                w->close();
            }
        });
        m_timer.start();
    }
    const QStringList& opened() const { return m_opened; }

private:
    QTimer m_timer;
    QStringList m_opened;
};

} // namespace vandrel::bench
