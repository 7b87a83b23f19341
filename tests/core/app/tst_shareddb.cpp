/*
 * Tests how the choice between the station's own net.db and a shared database server is checked,
 * stored in shared.ini and read back. Data-driven tests feed rows of choices or raw file contents
 * through sharedDbProblem, saveSharedDbChoice and loadSharedDbChoice, then compare the result and
 * what lies in the data directory. Tests that touch the disk build their own temporary home, so no
 * row depends on another. Two failure styles are pinned down: saving throws and leaves the old
 * state, while loading reports a problem text and falls back to net.db.
 */
#include "core/app/errors.h"
#include "core/app/settings.h"
#include "core/app/shareddb.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

using namespace vandrel;
using vandrel::test::readAll;
using vandrel::test::writeAll;
using namespace Qt::Literals::StringLiterals;
using vandrel::test::PermissionsApply;
using vandrel::test::TempHome;

// Needed so that QTest::addColumn and QFETCH can carry these types as test data. The macro has to
// stand outside any namespace, hence the fully qualified names.
Q_DECLARE_METATYPE(vandrel::SharedDbChoice)
Q_DECLARE_METATYPE(vandrel::SharedDbSettings)
Q_DECLARE_METATYPE(vandrel::SharedDbField)

namespace {

// Defaults are a usable port, database and user, so a row that spoils one argument has exactly one
// thing wrong: shared(u"db"_s, 0) can be refused for its port alone.
SharedDbChoice shared(const QString& host, int port = 5432, const QString& database = u"net"_s,
                      const QString& user = u"pat"_s)
{
    return {true, {host, port, database, user}};
}

// Hidden entries are listed too, so that a temporary file with a leading dot would show up.
// Without "." and "..", an empty folder gives an empty list.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A data directory of its own, and the file the choice lives in.
struct Station
{
    // Must be declared before the file member, whose initializer calls home.paths(); members are
    // initialized in order of declaration.
    TempHome home;
    QString file = sharedDbFile(home.paths());

    Station() { home.makeDataDir(); }
    QString dataDir() const { return home.paths().dataDir; }
};

} // namespace

class TstSharedDb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileBesideTheSettings();
    void choiceIsCheckedBeforeSaving_data();
    void choiceIsCheckedBeforeSaving();
    void textsSurviveTheFile_data();
    void textsSurviveTheFile();
    void missingFileMeansNetDb();
    void unusableFileIsSaidAndKept_data();
    void unusableFileIsSaidAndKept();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
    void unwritableFolderKeepsTheOldChoice();
};

// Only the second path shows up in the result; /opt/vandrel leaves no trace in it.
void TstSharedDb::fileBesideTheSettings()
{
    const AppPaths paths = AppPaths::compute(u"/opt/vandrel"_s, u"/home/pat"_s);
    QCOMPARE(sharedDbFile(paths), u"/home/pat/.config/Vandrel/shared.ini"_s);
}

// Usable choices come first, refused ones after. An empty problem goes with SharedDbField::None,
// and a refused row names the field at fault.
void TstSharedDb::choiceIsCheckedBeforeSaving_data()
{
    QTest::addColumn<SharedDbChoice>("choice");
    QTest::addColumn<QString>("problem"); // a part of the text; empty when the choice is usable
    QTest::addColumn<SharedDbField>("field");

    QTest::newRow("net.db") << SharedDbChoice{} << QString() << SharedDbField::None;
    // With the first member false the server fields are not judged: a host with spaces and port 0
    // pass, and the test also expects them to be stored and read back unchanged.
    QTest::newRow("net.db, whatever the server fields hold")
        << SharedDbChoice{false, {u"no such host"_s, 0, {}, {}}} << QString()
        << SharedDbField::None;
    QTest::newRow("host name") << shared(u"db.club.example.org"_s) << QString()
                               << SharedDbField::None;
    QTest::newRow("full host name ending in a dot")
        << shared(u"db.example.org."_s) << QString() << SharedDbField::None;
    QTest::newRow("one-part name") << shared(u"localhost"_s) << QString() << SharedDbField::None;
    QTest::newRow("digits and hyphens")
        << shared(u"pg-2.k9abc.net"_s) << QString() << SharedDbField::None;
    QTest::newRow("IPv4 address") << shared(u"192.168.1.20"_s) << QString() << SharedDbField::None;
    QTest::newRow("IPv6 address") << shared(u"2001:db8::5"_s) << QString() << SharedDbField::None;
    QTest::newRow("IPv6 loopback") << shared(u"::1"_s) << QString() << SharedDbField::None;
    // As in libpq, a host that starts with a slash is a folder holding the server's socket, so the
    // rules for host names do not apply to it.
    QTest::newRow("socket folder")
        << shared(u"/var/run/postgresql"_s) << QString() << SharedDbField::None;
    // The two ends of the allowed range; the neighbours 0 and 65536 are refused further down.
    QTest::newRow("lowest port") << shared(u"db"_s, 1) << QString() << SharedDbField::None;
    QTest::newRow("highest port") << shared(u"db"_s, 65535) << QString() << SharedDbField::None;

    QTest::newRow("no host") << shared(QString()) << u"Please type the host"_s
                             << SharedDbField::Host;
    QTest::newRow("space inside") << shared(u"db example.org"_s) << u"a space, a tab"_s
                                  << SharedDbField::Host;
    // Outer spaces are refused and not silently trimmed.
    QTest::newRow("space after") << shared(u"db.example.org "_s) << u"a space, a tab"_s
                                 << SharedDbField::Host;
    QTest::newRow("tab") << shared(u"db\t"_s) << u"a space, a tab"_s << SharedDbField::Host;
    QTest::newRow("space in a socket folder")
        << shared(u"/run/my sockets"_s) << u"a space, a tab"_s << SharedDbField::Host;
    QTest::newRow("underscore") << shared(u"db_1.example.org"_s) << u"holds \"_\""_s
                                << SharedDbField::Host;
    QTest::newRow("folder that is no full path")
        << shared(u"run/postgresql"_s) << u"holds \"/\""_s << SharedDbField::Host;
    QTest::newRow("letter outside ASCII")
        << shared(u"bücher.example"_s) << u"holds \"ü\""_s << SharedDbField::Host;
    // More than the slashes is wrong here: the colon makes the expected text speak of IPv6. The
    // next row also has a colon, but there the text has to point to the Port box.
    QTest::newRow("scheme typed in")
        << shared(u"postgres://db"_s) << u"IPv6"_s << SharedDbField::Host;
    QTest::newRow("port typed into the host")
        << shared(u"db.example.org:5432"_s) << u"Port box"_s << SharedDbField::Host;
    QTest::newRow("two dots") << shared(u"db..example"_s) << u"two dots"_s << SharedDbField::Host;
    // Shares its message with two dots in a row, since both leave an empty part. A single dot at
    // the end is accepted above.
    QTest::newRow("leading dot") << shared(u".example"_s) << u"two dots"_s << SharedDbField::Host;
    QTest::newRow("hyphen at a part's start")
        << shared(u"-db.example"_s) << u"hyphen"_s << SharedDbField::Host;
    // 64 letters, one more than the 63 that DNS allows in one part of a name.
    QTest::newRow("part too long")
        << shared(QString(64, u'a') + u".org"_s) << u"part \""_s << SharedDbField::Host;
    // Each part is 60 letters, within the limit for a part, so only the total is wrong: 5 * 61 + 3
    // = 308 characters against 253.
    QTest::newRow("name too long")
        << shared(QString(QString(60, u'a') + u'.').repeated(5) + u"org"_s) << u"253"_s
        << SharedDbField::Host;
    QTest::newRow("IPv4 number too big")
        << shared(u"192.168.1.256"_s) << u"IPv4"_s << SharedDbField::Host;
    // Made of digits and dots only, so it is judged as an IPv4 address and not as a two-part host
    // name.
    QTest::newRow("IPv4 short form") << shared(u"10.1"_s) << u"IPv4"_s << SharedDbField::Host;
    // libpq splits a host at commas into several hosts, so a folder name with a comma could not be
    // passed on as one.
    QTest::newRow("comma in a socket folder")
        << shared(u"/run/a,/run/b"_s) << u"comma"_s << SharedDbField::Host;
    QTest::newRow("port 0") << shared(u"db"_s, 0) << u"from 1 to 65535"_s << SharedDbField::Port;
    QTest::newRow("port 65536") << shared(u"db"_s, 65536) << u"from 1 to 65535"_s
                                << SharedDbField::Port;
    QTest::newRow("negative port")
        << shared(u"db"_s, -5432) << u"from 1 to 65535"_s << SharedDbField::Port;
    QTest::newRow("no database") << shared(u"db"_s, 5432, {}) << u"name of the database"_s
                                 << SharedDbField::Database;
    QTest::newRow("no user") << shared(u"db"_s, 5432, u"net"_s, {}) << u"user name"_s
                             << SharedDbField::User;
}

// Runs each row twice: through the check alone, then through a save. This keeps the text and field
// shown for a choice in step with what saving accepts or refuses.
void TstSharedDb::choiceIsCheckedBeforeSaving()
{
    QFETCH(SharedDbChoice, choice);
    QFETCH(QString, problem);
    QFETCH(SharedDbField, field);

    const QString said = sharedDbProblem(choice);
    QCOMPARE(sharedDbProblemField(choice), field);
    if (problem.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(problem), qPrintable(said));

    // What can be used is stored and read back as it was; what cannot is refused unwritten.
    Station st;
    if (problem.isEmpty()) {
        saveSharedDbChoice(st.home.paths(), choice);
        const SharedDbLoad back = loadSharedDbChoice(st.home.paths());
        QVERIFY2(back.problem.isEmpty(), qPrintable(back.problem));
        QCOMPARE(back.choice, choice);
    } else {
        // The error has to carry exactly the text sharedDbProblem gave, so both ways of asking say
        // the same thing. The empty folder afterwards shows that the refusal comes before anything
        // is written, a temporary file included.
        try {
            saveSharedDbChoice(st.home.paths(), choice);
            QFAIL("an unusable choice was saved");
        } catch (const Error& e) {
            QCOMPARE(e.text(), said);
        }
        QCOMPARE(entries(st.dataDir()), QStringList());
    }
}

void TstSharedDb::textsSurviveTheFile_data()
{
    QTest::addColumn<SharedDbChoice>("choice");
    // Characters that mean something to the file's layout or to libpq's connection strings.
    QTest::newRow("quotes, separators and a comment sign")
        << shared(u"db.example.org"_s, 6432, u"net \"main\"; #1, =x"_s, u"o'neil\\k9"_s);
    QTest::newRow("text outside ASCII") << shared(u"db"_s, 5432, u"Funknetz Süd"_s, u"jürgen"_s);
    // An INI value loses its outer spaces unless it is quoted. Database and user names may hold
    // them, unlike the host.
    QTest::newRow("leading and trailing spaces") << shared(u"db"_s, 5432, u" club "_s, u" pat"_s);
    // The server details are kept while net.db is in use. The port differs from the default 5432,
    // so a port that was lost and filled in again would be noticed, and "[club]" looks like a
    // section header.
    QTest::newRow("net.db, the server remembered")
        << SharedDbChoice{false, {u"/run/postgresql"_s, 5433, u"[club]"_s, u"k9abc"_s}};
}

void TstSharedDb::textsSurviveTheFile()
{
    QFETCH(SharedDbChoice, choice);
    Station st;
    // What an earlier file held besides the choice does not outlive a save.
    writeAll(st.file, "[database]\nuse=local\ncomment=old\n[other]\nkey=1\n");
    saveSharedDbChoice(st.home.paths(), choice);

    const SharedDbLoad back = loadSharedDbChoice(st.home.paths());
    QVERIFY2(back.problem.isEmpty(), qPrintable(back.problem));
    QCOMPARE(back.choice, choice);
    // Read with QSettings directly, not with the loader, which could pass over leftover keys. The
    // list is sorted so the comparison does not rest on the order of allKeys(); "database/comment"
    // and "other/key" from the earlier file must be gone.
    const QSettings ini(st.file, QSettings::IniFormat);
    QStringList keys = ini.allKeys();
    keys.sort();
    QCOMPARE(keys, (QStringList{u"database/host"_s, u"database/name"_s, u"database/port"_s,
                                u"database/use"_s, u"database/user"_s}));
    QCOMPARE(entries(st.dataDir()), QStringList{u"shared.ini"_s});
}

void TstSharedDb::missingFileMeansNetDb()
{
    Station st;
    const SharedDbLoad load = loadSharedDbChoice(st.home.paths());
    QCOMPARE(load.choice, SharedDbChoice{});
    // Spelled out because the comparison with SharedDbChoice{} would hold whatever the defaults
    // were.
    QVERIFY(!load.choice.useShared);
    QCOMPARE(load.choice.server.port, 5432);
    QVERIFY(load.problem.isEmpty());
    // Reading makes nothing.
    QCOMPARE(entries(st.dataDir()), QStringList());
}

// The server column holds the fields that are still recovered from a bad file, so that what was
// typed is not lost along with the choice.
void TstSharedDb::unusableFileIsSaidAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<SharedDbSettings>("server"); // what is read of it nevertheless

    const SharedDbSettings none;
    // Port 5432 is the default here: the rows that expect this value either give no port or give
    // one that is no number.
    const SharedDbSettings typed{u"db.example.org"_s, 5432, u"net"_s, u"pat"_s};
    QTest::newRow("empty file") << QByteArray() << u"does not say which database"_s << none;
    QTest::newRow("neither local nor shared")
        << QByteArray("[database]\nuse=maybe\nhost=db.example.org\nname=net\nuser=pat\n")
        << u"\"use=maybe\""_s << typed;
    // A key before the first section header does not belong to [database], so "use" counts as
    // missing while the server fields are still read.
    QTest::newRow("choice outside its section")
        << QByteArray("use=shared\n[database]\nhost=db.example.org\nname=net\nuser=pat\n")
        << u"does not say which database"_s << typed;
    QTest::newRow("port that is no number")
        << QByteArray("[database]\nuse=shared\nhost=db.example.org\nport=54x2\nname=net\n"
                      "user=pat\n")
        << u"\"54x2\" is not a number"_s << typed;
    // QSettings turns an unquoted comma into a list of strings. The name then stays empty, and the
    // other fields are kept.
    QTest::newRow("unquoted comma makes a list")
        << QByteArray("[database]\nuse=shared\nhost=db.example.org\nname=net, old\nuser=pat\n")
        << u"\"name\" is not one text"_s
        << SharedDbSettings{u"db.example.org"_s, 5432, {}, u"pat"_s};
    QTest::newRow("section name without its bracket")
        << QByteArray("[database\nuse=shared\n") << u"not laid out as a settings file"_s << none;
    QTest::newRow("a password typed in")
        << QByteArray("[database]\nuse=shared\nhost=db.example.org\nname=net\nuser=pat\n"
                      "Password=secret\n")
        << u"holds a password"_s << typed;
    QTest::newRow("shared, host with a space")
        << QByteArray("[database]\nuse=shared\nhost=db example\nname=net\nuser=pat\n")
        << u"a space, a tab"_s << SharedDbSettings{u"db example"_s, 5432, u"net"_s, u"pat"_s};
    // A port that is a number but out of range is kept as 70000, whereas "54x2" above falls back
    // to 5432.
    QTest::newRow("shared, port out of range")
        << QByteArray("[database]\nuse=shared\nhost=db.example.org\nport=70000\nname=net\n"
                      "user=pat\n")
        << u"from 1 to 65535"_s << SharedDbSettings{u"db.example.org"_s, 70000, u"net"_s, u"pat"_s};
    QTest::newRow("shared, no user")
        << QByteArray("[database]\nuse=shared\nhost=db.example.org\nname=net\n") << u"user name"_s
        << SharedDbSettings{u"db.example.org"_s, 5432, u"net"_s, {}};
}

// Loading must not throw, switch to the server or rewrite the file, even where the file says
// use=shared. Only an explicit save afterwards replaces the content.
void TstSharedDb::unusableFileIsSaidAndKept()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QFETCH(SharedDbSettings, server);

    Station st;
    writeAll(st.file, content);
    const SharedDbLoad load = loadSharedDbChoice(st.home.paths());
    // Said with the file's name, and the run goes on with net.db.
    QVERIFY2(load.problem.contains(problem), qPrintable(load.problem));
    QVERIFY2(load.problem.contains(st.file), qPrintable(load.problem));
    QVERIFY2(load.problem.contains(u"own database (net.db)"_s), qPrintable(load.problem));
    QVERIFY(!load.choice.useShared);
    QCOMPARE(load.choice.server, server);
    QCOMPARE(readAll(st.file), content);

    // A choice saved on purpose replaces it.
    const SharedDbChoice corrected = shared(u"db.example.org"_s);
    saveSharedDbChoice(st.home.paths(), corrected);
    const SharedDbLoad again = loadSharedDbChoice(st.home.paths());
    QVERIFY2(again.problem.isEmpty(), qPrintable(again.problem));
    QCOMPARE(again.choice, corrected);
    // Matters for the row with a typed password: the save must not carry the unknown key over into
    // the new file.
    QVERIFY(!readAll(st.file).contains("secret"));
}

void TstSharedDb::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("no read permission") << false;
    QTest::newRow("a folder in its place") << true;
}

void TstSharedDb::unreadableFileIsLeftAlone()
{
    QFETCH(bool, folder);
    Station st;
    const QByteArray before = "[database]\nuse=shared\nhost=db\nname=net\nuser=pat\n";
    if (folder) {
        QVERIFY(QDir().mkdir(st.file));
    } else {
        writeAll(st.file, before);
        // Write permission stays, so the file could be overwritten although it cannot be read; the
        // refusal to save has to come from the failed read.
        QVERIFY(QFile::setPermissions(st.file, QFile::WriteOwner));
    }
    {
        // Permission bits do not hold back root, so the test insists that they take effect before
        // relying on them. The block ends the guard's life before the file's rights are restored.
        PermissionsApply permissions;
        QVERIFY(permissions.active());
        const SharedDbLoad load = loadSharedDbChoice(st.home.paths());
        QVERIFY2(load.problem.contains(st.file), qPrintable(load.problem));
        QVERIFY2(load.problem.contains(u"cannot be read"_s), qPrintable(load.problem));
        QVERIFY2(load.problem.contains(u"net.db"_s), qPrintable(load.problem));
        // Nothing could be read, so no server fields are recovered either, unlike with a readable
        // but unusable file.
        QCOMPARE(load.choice, SharedDbChoice{});
        // Nor does a save put another choice in its place.
        try {
            saveSharedDbChoice(st.home.paths(), shared(u"db"_s));
            QFAIL("an unreadable shared.ini was replaced");
        } catch (const IoError& e) {
            QVERIFY2(e.text().contains(st.file), qPrintable(e.text()));
        }
    }
    if (folder) {
        QVERIFY(QFileInfo(st.file).isDir());
    } else {
        // Read permission has to come back before readAll can compare the content.
        QVERIFY(QFile::setPermissions(st.file, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(readAll(st.file), before);
    }
    QCOMPARE(entries(st.dataDir()), QStringList{u"shared.ini"_s});
}

void TstSharedDb::unwritableFolderKeepsTheOldChoice()
{
    Station st;
    const SharedDbChoice old = shared(u"db.example.org"_s);
    saveSharedDbChoice(st.home.paths(), old);
    const QByteArray before = readAll(st.file);
    const auto perms = QFile::permissions(st.dataDir());
    // Reading and entering the folder stay possible, but no file in it can be created, renamed or
    // removed. The rights of shared.ini itself are not touched.
    QVERIFY(QFile::setPermissions(st.dataDir(), QFile::ReadOwner | QFile::ExeOwner));
    {
        PermissionsApply permissions;
        QVERIFY(permissions.active());
        // Tries to save a choice that differs from the old one, so a file changed in spite of the
        // error would show in the comparisons below.
        QVERIFY_THROWS_EXCEPTION(IoError, saveSharedDbChoice(st.home.paths(), SharedDbChoice{}));
    }
    // Restored before the last checks; without write permission the folder's contents could not be
    // deleted either.
    QVERIFY(QFile::setPermissions(st.dataDir(), perms));
    QCOMPARE(readAll(st.file), before);
    QCOMPARE(loadSharedDbChoice(st.home.paths()).choice, old);
    QCOMPARE(entries(st.dataDir()), QStringList{u"shared.ini"_s});
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstSharedDb)
#include "tst_shareddb.moc"
