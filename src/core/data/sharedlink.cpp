#include "core/data/sharedlink.h"

#include "core/app/errors.h"
#include "core/data/sharedschema.h"

#include <QSocketNotifier>

namespace vandrel::data {

SharedLink::SharedLink(SharedDbSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)),
      m_store(std::make_unique<PgRowStore>(m_rows, m_settings))
{}

SharedLink::~SharedLink()
{
    close();
}

void SharedLink::open()
{
    close();
    try {
        m_rows.open(m_settings);
        migrateShared(m_rows);
        m_listener.open(m_settings);
        m_listener.listen(sharedChangesChannel);
    } catch (...) {
        close();
        throw;
    }
    m_notifier = new QSocketNotifier(m_listener.socket(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SharedLink::readNotifications);
}

void SharedLink::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_listener.close();
    m_rows.close();
}

void SharedLink::readNotifications()
{
    QList<PgNotification> received;
    try {
        received = m_listener.consumeNotifications();
    } catch (const Error& e) {
        // A socket that keeps reporting a broken connection would call again and again.
        m_notifier->setEnabled(false);
        Q_EMIT lost(e.text());
        return;
    }
    const int own = m_rows.backendPid();
    for (const PgNotification& n : std::as_const(received)) {
        if (n.senderPid == own || n.channel != sharedChangesChannel)
            continue;
        // "table:op:rowid", as the tables' trigger writes it.
        const QStringList parts = n.payload.split(u':');
        bool ok = false;
        const qint64 rowid = parts.size() == 3 ? parts.at(2).toLongLong(&ok) : 0;
        if (ok)
            Q_EMIT changed(parts.at(0), rowid);
    }
}

} // namespace vandrel::data
