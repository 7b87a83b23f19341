#include "core/session/runningnet.h"

#include <QFile>
#include <QSettings>

namespace vandrel {

namespace {

const QString kDatabase = QStringLiteral("running/database");
const QString kSession = QStringLiteral("running/session");
const QString kDate = QStringLiteral("running/date");

} // namespace

std::optional<RunningNetMark> RunningNetFile::read() const
{
    if (!QFile::exists(m_path))
        return std::nullopt;
    const QSettings file(m_path, QSettings::IniFormat);
    RunningNetMark mark{file.value(kDatabase).toString(), file.value(kSession).toString(),
                        file.value(kDate).toString()};
    if (mark.database.isEmpty() || mark.session.isEmpty() || mark.date.isEmpty())
        return std::nullopt;
    return mark;
}

void RunningNetFile::write(const RunningNetMark& mark) const
{
    // QSettings replaces the file whole and synced, so a power cut leaves the old mark or
    // the new one.
    QSettings file(m_path, QSettings::IniFormat);
    file.setValue(kDatabase, mark.database);
    file.setValue(kSession, mark.session);
    file.setValue(kDate, mark.date);
    file.sync();
}

void RunningNetFile::clear() const
{
    QFile::remove(m_path);
}

} // namespace vandrel
