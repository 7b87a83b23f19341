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
    // Check-ins left without their session could never be shown again: the command removes
    // them with it, together or not at all, and the lists take each removal in.
    const data::Outcome removed =
        dm.store().removeSession({sess.text(sf::id), sess.text(sf::date)});
    if (!removed.stored())
        throw DbError(removed.message);
    return true;
}

} // namespace vandrel
