#include "core/session/sessionhistory.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/text/bidi.h"

namespace vandrel {

using data::TableCursor;

namespace {

namespace sf = data::field::sessions;

} // namespace

bool deleteSession(data::DataModule& dm, Prompter& prompter)
{
    TableCursor& sess = dm.sessions;
    TableCursor& checkins = dm.checkins;
    if (!sess.isActive() || sess.isEmpty())
        return false;
    // The question names the session, so that the operator sees which one goes.
    const QString when = QString(sess.text(sf::date) + u' ' + sess.text(sf::startTime)).trimmed();
    QStringList which;
    for (const QString& part : {isolated(sess.text(sf::netName)), when,
                                QString(QStringLiteral("session ") + isolated(sess.text(sf::id)))})
        if (!part.isEmpty())
            which << part;
    if (prompter.confirmDelete(
            QStringLiteral(
                "You are about to delete this item and any items linked to it, inculing any "
                "history records. Be certain that this is what you intend to do as it is NOT "
                "reversible. Continue?") +
            QStringLiteral("\n\n") + which.join(QStringLiteral(", "))) != WarningOk)
        return false;

    // A check-in still being typed belongs to the session that goes: drop it unsaved.
    checkins.cancel();
    const QVariant id = sess.value(sf::id);
    const QVariant date = sess.value(sf::date);

    // Check-ins left without their session could never be shown again, so the deletes are
    // stored together or not at all.
    data::RowStore& store = dm.netStore();
    store.begin();
    try {
        while (!checkins.isEmpty())
            checkins.remove();
        sess.remove();
        store.commit();
    } catch (const Error&) {
        // The first error is the one to report.
        store.rollback();
        // The cursors dropped rows the database still holds: show them again, on the session
        // the operator meant to delete.
        try {
            sess.refresh();
            sess.locate({sf::id, sf::date}, {id, date}, false);
        } catch (const Error&) {
            // The same fault again; the first report says it.
        }
        throw;
    }
    sess.refresh();
    return true;
}

} // namespace vandrel
