#include "core/session/sessionhistory.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/data/datamodule.h"

namespace vandrel {

using data::TableCursor;

namespace {

const QString kSession = QStringLiteral("session");
const QString kDate = QStringLiteral("date");

} // namespace

bool deleteSession(data::DataModule& dm, Prompter& prompter)
{
    TableCursor& sess = dm.sessions;
    TableCursor& checkins = dm.checkins;
    if (!sess.isActive() || sess.isEmpty())
        return false;
    // The question names the session, so that the operator sees which one goes.
    const QString when =
        QString(sess.text(kDate) + u' ' + sess.text(QStringLiteral("stime"))).trimmed();
    QStringList which;
    for (const QString& part : {sess.text(QStringLiteral("netname")), when,
                                QString(QStringLiteral("session ") + sess.text(kSession))})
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
    const QVariant id = sess.value(kSession);
    const QVariant date = sess.value(kDate);

    // Check-ins left without their session could never be shown again, so the deletes are
    // stored together or not at all.
    dm.netDb.exec(QStringLiteral("BEGIN IMMEDIATE;"));
    try {
        while (!checkins.isEmpty())
            checkins.remove();
        sess.remove();
        dm.netDb.exec(QStringLiteral("COMMIT;"));
    } catch (const Error&) {
        try {
            dm.netDb.exec(QStringLiteral("ROLLBACK;"));
        } catch (const Error&) {
            // SQLite already rolled back on its own; the first error is the one to report.
        }
        // The cursors dropped rows the database still holds: show them again, on the session
        // the operator meant to delete.
        try {
            sess.refresh();
            sess.locate({kSession, kDate}, {id, date}, false);
        } catch (const Error&) {
            // The same fault again; the first report says it.
        }
        throw;
    }
    sess.refresh();
    return true;
}

} // namespace vandrel
