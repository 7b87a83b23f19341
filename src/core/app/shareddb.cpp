#include "core/app/shareddb.h"

#include "core/app/errors.h"
#include "core/app/settings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace vandrel {

namespace {

const QString kGroup = QStringLiteral("database");
const QString kUse = QStringLiteral("use");
const QString kHost = QStringLiteral("host");
const QString kPort = QStringLiteral("port");
const QString kName = QStringLiteral("name");
const QString kUser = QStringLiteral("user");
const QString kLocal = QStringLiteral("local");
const QString kShared = QStringLiteral("shared");

constexpr int MaxHostName = 253; // without the dot that may end a full name
constexpr int MaxLabel = 63;

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

QString badCharacterText(const QString& host, QChar c)
{
    return QStringLiteral("The host \"%1\" holds \"%2\", which a host name cannot hold. Type the "
                          "server's host name (letters, digits, hyphens and dots), its IP "
                          "address, or the full path of its socket folder, starting with \"/\".")
        .arg(host, QString(c));
}

// Four numbers from 0 to 255, written the plain way: resolvers read "10.1" or "010.0.0.1" in
// ways nobody types them for.
bool isIpv4(const QString& host)
{
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || part.size() > 3 || value > 255 || (part.size() > 1 && part.startsWith(u'0')))
            return false;
    }
    return true;
}

QString hostProblem(const QString& host)
{
    if (host.isEmpty())
        return QStringLiteral("Please type the host name or address of the PostgreSQL server.");
    for (const QChar c : host) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return QStringLiteral("The host \"%1\" holds a space, a tab or a line break, which "
                                  "no host name, address or folder path holds.")
                .arg(host);
    }
    if (host.startsWith(u'/')) {
        // libpq takes a comma for the boundary between several hosts.
        if (host.contains(u','))
            return QStringLiteral("The socket folder \"%1\" holds a comma, which PostgreSQL "
                                  "takes for the boundary between two hosts.")
                .arg(host);
        return {};
    }
    if (host.contains(u':')) {
        QHostAddress address;
        if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol)
            return {};
        return QStringLiteral("The host \"%1\" is not an IPv6 address (a host name holds no "
                              "\":\"; a port goes in the Port box).")
            .arg(host);
    }
    const bool numeric = std::all_of(host.cbegin(), host.cend(),
                                     [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
    if (numeric) {
        if (isIpv4(host))
            return {};
        return QStringLiteral("The host \"%1\" is not an IPv4 address: that is four numbers "
                              "from 0 to 255 with dots between them, such as 192.168.1.20.")
            .arg(host);
    }

    // A host name: labels of letters, digits and hyphens, one dot between two; a dot may end a
    // full name.
    const QString name = host.endsWith(u'.') ? host.chopped(1) : host;
    if (name.size() > MaxHostName)
        return QStringLiteral("The host name \"%1\" is longer than the %2 characters a host "
                              "name can have.")
            .arg(host)
            .arg(MaxHostName);
    for (const QChar c : name)
        if (!isAsciiLetterOrDigit(c) && c != u'-' && c != u'.')
            return badCharacterText(host, c);
    for (const QString& label : name.split(u'.')) {
        if (label.isEmpty())
            return QStringLiteral("The host name \"%1\" has two dots together, or starts with "
                                  "a dot.")
                .arg(host);
        if (label.size() > MaxLabel)
            return QStringLiteral("The part \"%1\" of the host name is longer than the %2 "
                                  "characters a part between dots can have.")
                .arg(label)
                .arg(MaxLabel);
        if (label.startsWith(u'-') || label.endsWith(u'-'))
            return QStringLiteral("The part \"%1\" of the host name starts or ends with a "
                                  "hyphen, which no host name does.")
                .arg(label);
    }
    return {};
}

QString unreadableText(const QString& path, const QString& reason)
{
    return QStringLiteral("The shared database settings file %1 cannot be read (%2). Vandrel "
                          "has left it as it is and uses this station's own database (net.db). "
                          "Make the file readable for your user, or move it away.")
        .arg(path, reason);
}

QString unusableText(const QString& path, const QString& reason)
{
    return QStringLiteral("The shared database settings file %1 cannot be used: %2 Vandrel has "
                          "left it as it is and uses this station's own database (net.db). "
                          "Correct the file, or choose again under Config, Shared Database.")
        .arg(path, reason);
}

// Why an existing file cannot be read; empty when it is missing or can be.
QString unreadableProblem(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        return {};
    return unreadableText(path, f.errorString());
}

// Reads the server part, saying the first thing that is not as Vandrel writes it.
QString readServer(const QSettings& ini, SharedDbSettings& server)
{
    // A comma in an unquoted value makes a list of it: that is no single text.
    const auto text = [&ini](const QString& key, QString& out) -> QString {
        const QVariant value = ini.value(key);
        if (!value.isValid())
            return {};
        if (value.typeId() != QMetaType::QString)
            return QStringLiteral("the value of \"%1\" is not one text (put it in quotes).")
                .arg(key);
        out = value.toString();
        return {};
    };
    QString problem = text(kHost, server.host);
    if (const QString p = text(kName, server.database); problem.isEmpty())
        problem = p;
    if (const QString p = text(kUser, server.user); problem.isEmpty())
        problem = p;
    if (const QVariant port = ini.value(kPort); port.isValid()) {
        bool ok = false;
        const int value = port.typeId() == QMetaType::QString ? port.toString().toInt(&ok) : 0;
        if (ok)
            server.port = value;
        else if (problem.isEmpty())
            problem = QStringLiteral("the port \"%1\" is not a number.").arg(port.toString());
    }
    return problem;
}

// The first setting of the choice that cannot be used, and why.
std::pair<SharedDbField, QString> check(const SharedDbChoice& choice)
{
    if (!choice.useShared)
        return {};
    const SharedDbSettings& s = choice.server;
    if (QString problem = hostProblem(s.host); !problem.isEmpty())
        return {SharedDbField::Host, problem};
    if (s.port < 1 || s.port > 65535)
        return {SharedDbField::Port,
                QStringLiteral("The port must be a number from 1 to 65535 (PostgreSQL's own is "
                               "5432).")};
    if (s.database.isEmpty())
        return {SharedDbField::Database,
                QStringLiteral("Please type the name of the database on the server.")};
    if (s.user.isEmpty())
        return {SharedDbField::User, QStringLiteral("Please type your user name on the server.")};
    return {};
}

} // namespace

QString sharedDbFile(const AppPaths& paths)
{
    return paths.file(QStringLiteral("shared.ini"));
}

QString sharedDbProblem(const SharedDbChoice& choice)
{
    return check(choice).second;
}

SharedDbField sharedDbProblemField(const SharedDbChoice& choice)
{
    return check(choice).first;
}

SharedDbLoad loadSharedDbChoice(const AppPaths& paths)
{
    const QString path = sharedDbFile(paths);
    SharedDbLoad out;
    if (!QFileInfo::exists(path))
        return out;
    // The file holds the station's choice: one that cannot be read is said and left alone.
    if (QString problem = unreadableProblem(path); !problem.isEmpty()) {
        out.problem = std::move(problem);
        return out;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() == QSettings::AccessError) {
        out.problem = unreadableText(path, QStringLiteral("access denied"));
        return out;
    }

    QString reason;
    if (ini.status() == QSettings::FormatError)
        reason = QStringLiteral("it is not laid out as a settings file (a section name lacks "
                                "its \"]\", say).");
    // Vandrel never keeps a password; one written in by hand is not to be left there unsaid.
    const QStringList keys = ini.allKeys();
    const bool password = std::any_of(keys.cbegin(), keys.cend(), [](const QString& key) {
        return key.section(u'/', -1).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
    });
    if (password && reason.isEmpty())
        reason = QStringLiteral("it holds a password, which Vandrel never reads or keeps. Put "
                                "the password in ~/.pgpass and remove it from this file.");

    ini.beginGroup(kGroup);
    if (QString problem = readServer(ini, out.choice.server); reason.isEmpty())
        reason = std::move(problem);
    const QVariant use = ini.value(kUse);
    const QString useText = use.typeId() == QMetaType::QString ? use.toString() : QString();
    if (reason.isEmpty()) {
        if (!use.isValid())
            reason = QStringLiteral("it does not say which database to use (\"use=local\" or "
                                    "\"use=shared\" in [%1]).")
                         .arg(kGroup);
        else if (useText != kLocal && useText != kShared)
            reason = QStringLiteral("it says \"use=%1\" where \"use=local\" or \"use=shared\" "
                                    "belongs.")
                         .arg(use.toString());
    }
    if (reason.isEmpty() && useText == kShared) {
        const SharedDbChoice shared{true, out.choice.server};
        reason = sharedDbProblem(shared);
        if (reason.isEmpty())
            out.choice = shared;
    }
    if (!reason.isEmpty())
        out.problem = unusableText(path, reason);
    return out;
}

void saveSharedDbChoice(const AppPaths& paths, const SharedDbChoice& choice)
{
    if (const QString problem = sharedDbProblem(choice); !problem.isEmpty())
        throw Error(problem);
    const QString path = sharedDbFile(paths);
    // A choice that could not be read is not to be overwritten unseen.
    if (const QString problem = unreadableProblem(path); !problem.isEmpty())
        throw IoError(QStringLiteral("The shared database settings file %1 cannot be read, so "
                                     "Vandrel does not replace it. Make the file readable for "
                                     "your user, or move it away, and save again.")
                          .arg(path));

    // Written whole beside the file, then put in its place: QSettings would keep whatever
    // else the old file held (a password added by hand), and an error it met reading the old
    // file would hide one of the writing.
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    {
        QSettings ini(fresh, QSettings::IniFormat);
        ini.clear();
        ini.beginGroup(kGroup);
        ini.setValue(kUse, choice.useShared ? kShared : kLocal);
        ini.setValue(kHost, choice.server.host);
        ini.setValue(kPort, choice.server.port);
        ini.setValue(kName, choice.server.database);
        ini.setValue(kUser, choice.server.user);
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            QFile::remove(fresh);
            throw IoError(QStringLiteral("Cannot save \"%1\": its folder cannot be written to, "
                                         "or the disk is full.")
                              .arg(path));
        }
    }
    const QFileInfo before(path);
    const qint64 sizeBefore = before.exists() ? before.size() : -1;
    const QDateTime timeBefore = before.lastModified();
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const int err = errno;
        QFile::remove(fresh);
        throw IoError(QStringLiteral("Cannot replace \"%1\": %2").arg(path, qt_error_string(err)));
    }
    // QSettings trusts what it read of a file while the size and the time to the millisecond
    // are the same: a new choice of the old one's length written in that millisecond would be
    // read as the old one.
    const QFileInfo after(path);
    if (after.size() == sizeBefore && after.lastModified() == timeBefore) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            f.setFileTime(timeBefore.addMSecs(1), QFileDevice::FileModificationTime);
    }
}

} // namespace vandrel
