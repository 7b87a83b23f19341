/*
 * Checks how the settings record is laid out in net.cfg, what loading and saving do with good,
 * old, damaged and unreadable files, and which data files a reset deletes. Most tests build a
 * temporary home, write a file there with fullRecord and putField, call loadcfg or save on a
 * Settings object, and then compare the record, the RunState and the bytes on disk. The expected
 * bytes are read through the offset table here and not only through unpack, so that an error made
 * alike in packing and unpacking still shows. A second Settings object on the same home plays the
 * next start of the program. Some tests change the working directory, which the whole process
 * shares, so it has to be put back before the next test.
 */
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <sys/stat.h>

using namespace vandrel;
using vandrel::test::readAll;
using vandrel::test::writeAll;
using namespace Qt::Literals::StringLiterals;
using vandrel::test::PermissionsApply;
using vandrel::test::TempHome;

namespace {

// Field offsets of net.cfg as other installations write it. Kept apart from the code under
// test so that a shifted field shows up.
struct FieldAt
{
    // Used to find a row by its field's name and to make a different test value for each field.
    const char* name;
    // Where the field's length byte stands; its text begins one byte later.
    int offset;
    // A pointer to the member, so that one loop can compare every text field of a record with the
    // file: r.*f.member.
    QByteArray SettingsRecord::*member;
};
// Each text field takes 256 bytes, one for the length and up to 255 for the text. So orgname at 0
// is followed by orgaddress at 256. expdir at 2304 ends at 2559, and the single reserved byte at
// 2560 moves dldir to 2561 instead of 2560.
const FieldAt textFields[] = {
    {"orgname", 0, &SettingsRecord::orgname},
    {"orgaddress", 256, &SettingsRecord::orgaddress},
    {"orgcity", 512, &SettingsRecord::orgcity},
    {"orgstate", 768, &SettingsRecord::orgstate},
    {"orgzip", 1024, &SettingsRecord::orgzip},
    {"orgphone", 1280, &SettingsRecord::orgphone},
    {"orgcontact", 1536, &SettingsRecord::orgcontact},
    {"prnname", 1792, &SettingsRecord::prnname},
    {"dbdir", 2048, &SettingsRecord::dbdir},
    {"expdir", 2304, &SettingsRecord::expdir},
    {"dldir", 2561, &SettingsRecord::dldir},
};
constexpr int reservedAt = 2560;
// The byte after dldir, whose last byte is 2561 + 255 = 2816. A record with this byte is 2818
// bytes long; the old layout stops before it at 2817.
constexpr int defmodeAt = 2817;

// Writes over the buffer in place, which must already reach past the text. Bytes behind a shorter
// text keep what they held, and only the length byte tells where the text ends.
void putField(QByteArray& buf, int offset, const QByteArray& text)
{
    // The length has to fit one byte.
    Q_ASSERT(text.size() <= 255);
    buf[offset] = static_cast<char>(text.size());
    // As many bytes are taken out as are put in, so the buffer keeps its size and later fields
    // stay at their offsets.
    buf.replace(offset + 1, text.size(), text);
}

QByteArray fieldIn(const QByteArray& buf, int offset)
{
    // Without the cast a length above 127 would be negative where char is signed: 200 would be
    // read as -56.
    return buf.mid(offset + 1, static_cast<unsigned char>(buf.at(offset)));
}

bool isDir(const QString& path)
{
    return QFileInfo(path).isDir();
}

// A complete settings file whose directories lie below the temporary home.
QByteArray fullRecord(const TempHome& home, int size, quint8 defmode)
{
    // The folders must lie inside the temporary home because loading a file makes the folders it
    // names.
    const QByteArray base = QFile::encodeName(home.home());
    QByteArray buf(size, '\0');
    putField(buf, 0, "Lakeside Amateur Radio Club");
    putField(buf, 256, "12 Harbour Road");
    putField(buf, 512, "Duluth");
    putField(buf, 768, "MN");
    putField(buf, 1024, "55802");
    putField(buf, 1280, "218-555-0100");
    putField(buf, 1536, "Pat Quinn");
    putField(buf, 1792, "Office Laser");
    putField(buf, 2048, base + "/db/");
    putField(buf, 2304, base + "/out/");
    // Any value but zero would do: it shows that the byte is carried through a load and not simply
    // cleared.
    buf[reservedAt] = 7;
    putField(buf, 2561, base + "/dl/");
    // With size 2817 the last index is 2816, so the old layout gets no defmode byte; with 2818 it
    // does.
    if (size > defmodeAt)
        buf[defmodeAt] = static_cast<char>(defmode);
    return buf;
}

// Entries of a folder, to see that nothing was made there.
QStringList entries(const QString& dir)
{
    // Hidden entries count too. The list is sorted by name, so two listings of an unchanged folder
    // compare equal.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// A slot with a partner ending in _data runs once for each row of that table. The slots share no
// members, so whatever a test needs it sets up itself.
class TstSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void computesPaths_data();
    void computesPaths();
    void unsetHomeGivesRootDataDir();

    void firstRunTakesDefaults();
    void writesFieldsAtTheirOffsets();
    void readsCurrentLayout();
    void migratesOldLayout();
    void replacesUnusableFile_data();
    void replacesUnusableFile();
    void readsFirstRecordOfLongerFile();
    void emptyDbdirAsksForSetup();
    void serviceModeFromDefmode_data();
    void serviceModeFromDefmode();
    void randomBytes_data();
    void randomBytes();

    void directoryFailureKeepsFile_data();
    void directoryFailureKeepsFile();
    void unwritableFileLeavesNoHalfFile();
    void emptyDownloadDirCreatesNoServiceFolders();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
    void unusableFolderFromFileIsReplaced_data();
    void unusableFolderFromFileIsReplaced();
    void savecfgRefusesUnusableFolder();
    void folderSettingProblem_data();
    void folderSettingProblem();

    void fitCutsAtCharacterBoundary_data();
    void fitCutsAtCharacterBoundary();
    void packCutsOverlongField();
    void cutTextSurvivesTheFile();

    void resetDeletesDataFiles();
    void resetWithoutFiles();
    void wantsReset_data();
    void wantsReset();
};

void TstSettings::computesPaths_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("wantProgram");
    QTest::addColumn<QString>("wantData");

    QTest::newRow("plain") << u"/opt/vandrel"_s << u"/home/pat"_s << u"/opt/vandrel/"_s
                           << u"/home/pat/.config/Vandrel/"_s;
    // One slash at the end, whether or not the folder was given with one.
    QTest::newRow("program dir with slash")
        << u"/opt/vandrel/"_s << u"/home/pat"_s << u"/opt/vandrel/"_s
        << u"/home/pat/.config/Vandrel/"_s;
    QTest::newRow("empty home") << u"/opt/vandrel"_s << QString() << u"/opt/vandrel/"_s
                                << u"/.config/Vandrel/"_s;
}

void TstSettings::computesPaths()
{
    QFETCH(QString, programDir);
    QFETCH(QString, home);
    QFETCH(QString, wantProgram);
    QFETCH(QString, wantData);

    const AppPaths p = AppPaths::compute(programDir, home);
    QCOMPARE(p.programDir, wantProgram);
    QCOMPARE(p.dataDir, wantData);
    // The name is put straight behind dataDir, so the slash at its end is part of what compute
    // promises.
    QCOMPARE(p.file(u"net.cfg"_s), wantData + u"net.cfg"_s);
}

void TstSettings::unsetHomeGivesRootDataDir()
{
    TempHome home; // puts HOME back afterwards
    qunsetenv("HOME");
    // A missing HOME gives the same path as the empty one in computesPaths_data, not one relative
    // to the working directory.
    QCOMPARE(AppPaths::fromEnvironment(u"/opt/vandrel"_s).dataDir, u"/.config/Vandrel/"_s);
}

void TstSettings::firstRunTakesDefaults()
{
    TempHome home;
    home.makeDataDir();
    const QString data = home.paths().dataDir;
    RunState run;
    Settings s(home.paths(), run);

    s.loadcfg();

    // Only settings saved count: until then there is no file, and the next start asks again.
    QVERIFY(!QFileInfo::exists(data + u"net.cfg"_s));
    const SettingsRecord& r = s.record();
    QCOMPARE(SettingsRecord::text(r.dbdir), data);
    QCOMPARE(SettingsRecord::text(r.expdir), data + u"export/"_s);
    QCOMPARE(SettingsRecord::text(r.dldir), data + u"download/"_s);
    QVERIFY(r.orgname.isEmpty());
    QCOMPARE(r.defmode, quint8(0));
    // The folders are made at the first load, although the file is not written yet.
    QVERIFY(isDir(data + u"export"_s));
    QVERIFY(isDir(data + u"download/gmrs"_s));
    QVERIFY(isDir(data + u"download/ham"_s));

    QVERIFY(run.setupNeeded);
    QVERIFY(run.service == licence::Service::Gmrs);
    QCOMPARE(run.exportPath, data + u"export/"_s);

    // The next start, with a RunState of its own, so that setupNeeded cannot be left over from the
    // first.
    RunState again;
    Settings next(home.paths(), again);
    next.loadcfg();
    QVERIFY(again.setupNeeded);

    s.save();
    const QByteArray file = readAll(data + u"net.cfg"_s);
    QCOMPARE(file.size(), 2818);
    SettingsRecord onDisk;
    QVERIFY(SettingsRecord::unpack(file, onDisk));
    QCOMPARE(onDisk, s.record());
    RunState saved;
    Settings afterSave(home.paths(), saved);
    afterSave.loadcfg();
    // The saved orgname is still empty, so a saved file that names a database directory is enough
    // to end the setup question.
    QVERIFY(!saved.setupNeeded);
}

void TstSettings::writesFieldsAtTheirOffsets()
{
    TempHome home;
    home.makeDataDir();
    RunState run;
    Settings s(home.paths(), run);
    SettingsRecord& r = s.record();
    // A different text in each field, such as "value of orgcity", so that two fields swapped in
    // the file are noticed.
    for (const FieldAt& f : textFields)
        r.*f.member = QByteArray("value of ") + f.name;
    // The three folders need full paths in place of the made-up texts: save makes them and refuses
    // a relative one.
    r.dbdir = QFile::encodeName(home.home()) + "/db/";
    r.expdir = QFile::encodeName(home.home()) + "/out/";
    r.dldir = QFile::encodeName(home.home()) + "/dl/";
    r.reserved = 0x5A;
    r.defmode = 1;

    s.save();

    const QByteArray file = readAll(home.paths().file(u"net.cfg"_s));
    QCOMPARE(file.size(), 2818);
    // Read by offset and not with unpack, which could share a shift with pack and hide it.
    for (const FieldAt& f : textFields)
        QCOMPARE(fieldIn(file, f.offset), r.*f.member);
    QCOMPARE(quint8(file.at(reservedAt)), quint8(0x5A));
    QCOMPARE(quint8(file.at(defmodeAt)), quint8(1));
    // Saving also hands the new export folder to the RunState, without another load.
    QCOMPARE(run.exportPath, home.home() + u"/out/"_s);
}

void TstSettings::readsCurrentLayout()
{
    TempHome home;
    home.makeDataDir();
    const QString cfg = home.paths().file(u"net.cfg"_s);
    const QByteArray before = fullRecord(home, 2818, 1);
    writeAll(cfg, before);
    RunState run;
    Settings s(home.paths(), run);

    s.loadcfg();

    for (const FieldAt& f : textFields)
        QCOMPARE(s.record().*f.member, fieldIn(before, f.offset));
    QCOMPARE(s.record().reserved, quint8(7));
    QCOMPARE(s.record().defmode, quint8(1));
    QVERIFY(!run.setupNeeded);
    QVERIFY(run.service == licence::Service::Ham);
    // Loading a good file of the current size leaves its bytes as they were.
    QCOMPARE(readAll(cfg), before);
    QVERIFY(isDir(home.home() + u"/db"_s));
    QVERIFY(isDir(home.home() + u"/dl/gmrs"_s));
    QVERIFY(isDir(home.home() + u"/dl/ham"_s));
    QVERIFY(isDir(home.home() + u"/out"_s));
}

void TstSettings::migratesOldLayout()
{
    TempHome home;
    home.makeDataDir();
    const QString cfg = home.paths().file(u"net.cfg"_s);
    QByteArray old = fullRecord(home, 2817, 0);
    // The download directory runs up to the last byte of the old record.
    QByteArray longDl = QFile::encodeName(home.home()) + "/";
    // Fills the field to its full 255 bytes. If the home with its slash takes 20 bytes, 255 - 20 -
    // 1 = 234 letters and the closing slash follow: 20 + 234 + 1 = 255. A migration that wrote one
    // byte too early would damage the path.
    longDl += QByteArray(255 - longDl.size() - 1, 'd') + "/";
    putField(old, 2561, longDl);
    writeAll(cfg, old);
    RunState run;
    // The opposite of what the load must give, so that Gmrs afterwards comes from the load and not
    // from the start value.
    run.service = licence::Service::Ham;
    Settings s(home.paths(), run);

    s.loadcfg();

    for (const FieldAt& f : textFields)
        QCOMPARE(s.record().*f.member, fieldIn(old, f.offset));
    QCOMPARE(s.record().reserved, quint8(7));
    QCOMPARE(s.record().defmode, quint8(0));
    QVERIFY(run.service == licence::Service::Gmrs);
    QVERIFY(!run.setupNeeded);
    const QByteArray now = readAll(cfg);
    QCOMPARE(now.size(), 2818);
    // The migrated file is the old record byte for byte with one zero behind it, and a defmode of
    // 0 means Gmrs.
    QCOMPARE(now.left(2817), old);
    QCOMPARE(now.at(defmodeAt), '\0');
}

void TstSettings::replacesUnusableFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("10 bytes") << 10;
    // 2817 bytes is the shortest file that still counts as a record.
    QTest::newRow("one short of the old layout") << 2816;
}

void TstSettings::replacesUnusableFile()
{
    QFETCH(int, size);
    TempHome home;
    home.makeDataDir();
    const QString cfg = home.paths().file(u"net.cfg"_s);
    // Cut from a good record with a club name and defmode 1, so the empty orgname and Gmrs seen
    // below can only be defaults. The 2816-byte row still holds the whole club name, and nothing
    // of it may be taken over.
    writeAll(cfg, fullRecord(home, 2818, 1).left(size));
    RunState run;
    Settings s(home.paths(), run);

    s.loadcfg();

    QVERIFY(run.setupNeeded);
    QVERIFY(run.service == licence::Service::Gmrs);
    QVERIFY(s.record().orgname.isEmpty());
    QCOMPARE(SettingsRecord::text(s.record().dbdir), home.paths().dataDir);
    // Gone, and not replaced before settings are saved.
    QVERIFY(!QFileInfo::exists(cfg));
}

void TstSettings::readsFirstRecordOfLongerFile()
{
    TempHome home;
    home.makeDataDir();
    const QString cfg = home.paths().file(u"net.cfg"_s);
    const QByteArray record = fullRecord(home, 2818, 1);
    writeAll(cfg, record + QByteArray(5000 - 2818, '\xff'));
    RunState run;
    Settings s(home.paths(), run);

    s.loadcfg();

    QCOMPARE(s.record().orgname, QByteArray("Lakeside Amateur Radio Club"));
    QVERIFY(run.service == licence::Service::Ham);
    QVERIFY(!run.setupNeeded);
    // The 2182 bytes behind the first record are gone: after the load the file has its regular
    // 2818 bytes again.
    QCOMPARE(readAll(cfg), record);
}

void TstSettings::emptyDbdirAsksForSetup()
{
    TempHome home;
    home.makeDataDir();
    const QString cfg = home.paths().file(u"net.cfg"_s);
    QByteArray bytes = fullRecord(home, 2818, 0);
    // Only the length byte becomes 0; the old path still stands behind it and must not be read.
    putField(bytes, 2048, QByteArray());
    writeAll(cfg, bytes);
    RunState run;
    Settings s(home.paths(), run);

    s.loadcfg();

    QVERIFY(run.setupNeeded);
    // An empty folder means not set up and stays empty, unlike an unusable one, which is replaced
    // by its default.
    QVERIFY(s.record().dbdir.isEmpty());
    QCOMPARE(s.record().orgname, QByteArray("Lakeside Amateur Radio Club"));
    SettingsRecord onDisk;
    QVERIFY(SettingsRecord::unpack(readAll(cfg), onDisk));
    // Records are compared, not raw bytes, since what stands behind a text's length carries no
    // meaning and may differ.
    QCOMPARE(onDisk, s.record());
}

void TstSettings::serviceModeFromDefmode_data()
{
    QTest::addColumn<int>("defmode");
    QTest::addColumn<bool>("gmrs");
    QTest::newRow("0 is GMRS") << 0 << true;
    QTest::newRow("1 is HAM") << 1 << false;
    QTest::newRow("2 is HAM") << 2 << false;
    QTest::newRow("255 is HAM") << 255 << false;
}

void TstSettings::serviceModeFromDefmode()
{
    QFETCH(int, defmode);
    QFETCH(bool, gmrs);
    TempHome home;
    home.makeDataDir();
    writeAll(home.paths().file(u"net.cfg"_s), fullRecord(home, 2818, quint8(defmode)));
    RunState run;
    // Starts with the other service, so a load that leaves it alone fails in every row.
    run.service = gmrs ? licence::Service::Ham : licence::Service::Gmrs;
    Settings s(home.paths(), run);

    s.loadcfg();

    QVERIFY(run.service == (gmrs ? licence::Service::Gmrs : licence::Service::Ham));
    // Only 0 is special. Other values all mean Ham, yet each is kept as it was and not turned into
    // 1.
    QCOMPARE(int(s.record().defmode), defmode);
}

void TstSettings::randomBytes_data()
{
    QTest::addColumn<quint32>("seed");
    // Fixed seeds, so that a failure can be repeated.
    for (quint32 seed : {1u, 2u, 3u, 42u, 4711u})
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
}

void TstSettings::randomBytes()
{
    QFETCH(quint32, seed);
    QRandomGenerator gen(seed);
    QByteArray bytes(2818, '\0');
    // The length bytes are random as well. Each value from 0 to 255 is a valid length, so any 2818
    // bytes make a record that unpack must accept.
    for (char& b : bytes)
        b = static_cast<char>(gen.bounded(256));
    // Without any '/' no directory name is a full path.
    for (int at : {2048, 2304, 2561})
        bytes.replace(at + 1, 255, bytes.mid(at + 1, 255).replace('/', '_'));

    SettingsRecord r;
    QVERIFY(SettingsRecord::unpack(bytes, r));
    for (const FieldAt& f : textFields)
        QCOMPARE(r.*f.member, fieldIn(bytes, f.offset));
    QCOMPARE(r.reserved, quint8(bytes.at(reservedAt)));
    QCOMPARE(r.defmode, quint8(bytes.at(defmodeAt)));

    // Written back, every byte that carries meaning is where it was.
    const QByteArray packed = r.pack();
    QCOMPARE(packed.size(), 2818);
    for (const FieldAt& f : textFields)
        QCOMPARE(fieldIn(packed, f.offset), fieldIn(bytes, f.offset));
    QCOMPARE(packed.at(reservedAt), bytes.at(reservedAt));
    QCOMPARE(packed.at(defmodeAt), bytes.at(defmodeAt));

    // The whole start-up on such a file: the garbage folder names (none starts with "/") are
    // replaced by the defaults and said; nothing is made in the working directory.
    TempHome home;
    home.makeDataDir();
    // A relative folder name taken as it stands would make its folder here, where the last check
    // finds it.
    QTemporaryDir cwd;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    const QString cfg = home.paths().file(u"net.cfg"_s);
    writeAll(cfg, bytes);
    RunState run;
    Settings s(home.paths(), run);
    s.loadcfg();
    // Put back before the checks, since a failing check leaves the function at once.
    QDir::setCurrent(oldCwd);

    SettingsRecord want = r;
    const QString data = home.paths().dataDir;
    const auto replaced = [](const QByteArray& field, const QString& by) {
        // An empty field, from a length byte of 0, stays empty. Any other text lacks the leading
        // "/" and gives way to the default.
        return field.isEmpty() ? field : SettingsRecord::fit(by);
    };
    want.dbdir = replaced(r.dbdir, data);
    want.expdir = replaced(r.expdir, data + u"export/"_s);
    want.dldir = replaced(r.dldir, data + u"download/"_s);
    QCOMPARE(s.record(), want);
    // A notice appears exactly when a folder was replaced. The two records are equal only if all
    // three folder fields were empty.
    QCOMPARE(s.notices().isEmpty(), want == r);
    // The file is compared whole: after the load it holds the corrected record as pack writes it.
    QCOMPARE(readAll(cfg), want.pack());
    QVERIFY(run.service == (r.defmode == 0 ? licence::Service::Gmrs : licence::Service::Ham));
    QVERIFY(entries(cwd.path()).isEmpty());
}

void TstSettings::directoryFailureKeepsFile_data()
{
    QTest::addColumn<QString>("field");
    // The two lists fix the order in which save makes folders: database, download with its service
    // folders, export. Folders before the failing one exist, later ones do not.
    QTest::addColumn<QStringList>("madeBefore");
    QTest::addColumn<QStringList>("notMadeAfter");

    QTest::newRow("dbdir") << u"dbdir"_s << QStringList{}
                           << QStringList{u"dl2"_s, u"dl2gmrs"_s, u"out2"_s};
    QTest::newRow("dldir") << u"dldir"_s << QStringList{u"db2"_s} << QStringList{u"out2"_s};
    QTest::newRow("expdir") << u"expdir"_s << QStringList{u"db2"_s, u"dl2gmrs"_s, u"dl2ham"_s}
                            << QStringList{};
}

void TstSettings::directoryFailureKeepsFile()
{
    QFETCH(QString, field);
    QFETCH(QStringList, madeBefore);
    QFETCH(QStringList, notMadeAfter);
    TempHome home;
    home.makeDataDir();
    const QString cfg = home.paths().file(u"net.cfg"_s);
    writeAll(cfg, fullRecord(home, 2818, 0));
    RunState run;
    Settings s(home.paths(), run);
    s.loadcfg();
    const QByteArray good = readAll(cfg);
    const QString oldExport = run.exportPath;

    const QString base = home.home() + u'/';
    SettingsRecord& r = s.record();
    r.dbdir = QFile::encodeName(base + u"db2/"_s);
    // No slash at the end on purpose: the service names are put straight behind the text, which
    // gives "dl2gmrs" and "dl2ham" beside it.
    r.dldir = QFile::encodeName(base + u"dl2"_s);
    r.expdir = QFile::encodeName(base + u"out2/"_s);
    // The folder above it does not exist, and save must not make a whole chain of folders, so this
    // one fails.
    const QString bad = base + u"missing/"_s + field + u'/';
    if (field == u"dbdir")
        r.dbdir = QFile::encodeName(bad);
    else if (field == u"dldir")
        r.dldir = QFile::encodeName(bad);
    else
        r.expdir = QFile::encodeName(bad);

    try {
        s.save();
        // QFAIL returns from the test and does not throw, so the catch below does not swallow it.
        QFAIL("save made a directory below a missing one");
    } catch (const IoError& e) {
        QVERIFY2(e.text().contains(bad), qPrintable(e.text()));
    }

    // The folders come before the file: when one fails, the file and the export path in the
    // RunState are still the old ones.
    QCOMPARE(readAll(cfg), good);
    QCOMPARE(run.exportPath, oldExport);
    QVERIFY(!isDir(base + u"missing"_s));
    // Folders made before the failure are not taken away again.
    for (const QString& d : madeBefore)
        QVERIFY2(isDir(base + d), qPrintable(d));
    for (const QString& d : notMadeAfter)
        QVERIFY2(!isDir(base + d), qPrintable(d));
}

void TstSettings::unwritableFileLeavesNoHalfFile()
{
    TempHome home;
    home.makeDataDir();
    const QString data = home.paths().dataDir;
    RunState run;
    Settings s(home.paths(), run);
    s.loadcfg();
    // The first load writes no file, so one is saved to have something that must survive.
    s.save();
    const QByteArray before = readAll(home.paths().file(u"net.cfg"_s));
    s.record().orgname = "Changed";
    // A data folder without write permission: net.cfg cannot be replaced there.
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 0555) == 0);
    {
        PermissionsApply permissions;
        // Mode bits do not hold root back, so the test goes on only when permissions count.
        QVERIFY(permissions.active());
        try {
            s.save();
            QFAIL("net.cfg was written into a read-only folder");
        } catch (const IoError& e) {
            QVERIFY2(e.text().contains(data + u"net.cfg"_s), qPrintable(e.text()));
        }
    }
    // The folder becomes writable again, so that the temporary home can be cleared away.
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
    // The old file is whole and no temporary file is left behind.
    QCOMPARE(readAll(home.paths().file(u"net.cfg"_s)), before);
    // Hidden files are listed because a temporary file may have a name that begins with a dot.
    // Folders such as export are left out.
    const QStringList left = QDir(data).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList{u"net.cfg"_s});
}

void TstSettings::emptyDownloadDirCreatesNoServiceFolders()
{
    TempHome home;
    home.makeDataDir();
    const QString oldCwd = QDir::currentPath();
    // With an empty download folder the service names alone would be relative paths, so they would
    // be made here.
    QVERIFY(QDir::setCurrent(home.home()));
    RunState run;
    Settings s(home.paths(), run);
    // Set by hand and without loadcfg, which would fill in a default download folder.
    s.record().dbdir = QFile::encodeName(home.paths().dataDir);
    s.record().expdir = QFile::encodeName(home.paths().dataDir + u"export/"_s);

    s.save();

    QDir::setCurrent(oldCwd);
    QVERIFY(!isDir(home.home() + u"/gmrs"_s));
    QVERIFY(!isDir(home.home() + u"/ham"_s));
    QCOMPARE(readAll(home.paths().file(u"net.cfg"_s)).size(), 2818);
}

void TstSettings::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("no read permission") << false;
    QTest::newRow("a folder in its place") << true;
}

void TstSettings::unreadableFileIsLeftAlone()
{
    // The file holds the club's settings: it is said and kept, never replaced by defaults.
    QFETCH(bool, folder);
    TempHome home;
    home.makeDataDir();
    const QString cfg = home.paths().file(u"net.cfg"_s);
    const QByteArray before = fullRecord(home, 2818, 1);
    if (folder) {
        // A folder named net.cfg exists but cannot be read as a file, so it must not pass for a
        // missing one.
        QVERIFY(QDir().mkdir(cfg));
    } else {
        writeAll(cfg, before);
        // May be written but not read: the case where a careless save could replace settings that
        // nobody has seen.
        QVERIFY(QFile::setPermissions(cfg, QFile::WriteOwner));
    }
    // Listed after the set-up and before the load, so that any difference later is the load's or
    // the save's doing.
    const QStringList homeBefore = entries(home.home());
    RunState run;
    Settings s(home.paths(), run);
    {
        PermissionsApply permissions;
        QVERIFY(permissions.active());
        // The same problem can be asked for without a Settings object, before anything is loaded.
        QVERIFY(Settings::unreadableProblem(home.paths()).contains(cfg));
        try {
            s.loadcfg();
            QFAIL("an unreadable net.cfg was taken for a missing one");
        } catch (const IoError& e) {
            QVERIFY2(e.text().contains(cfg), qPrintable(e.text()));
            QVERIFY2(e.text().contains(u"cannot be read"_s), qPrintable(e.text()));
        }
        // Nor does a later save replace it with what is in memory.
        s.record().dbdir = QFile::encodeName(home.paths().dataDir);
        // The database directory set above exists, so it gives no reason to refuse; what stops the
        // save is the unreadable net.cfg.
        QVERIFY_THROWS_EXCEPTION(IoError, s.save());
    }
    if (folder) {
        QVERIFY(isDir(cfg));
    } else {
        // Read permission comes back only so that the test can compare the contents.
        QVERIFY(QFile::setPermissions(cfg, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(readAll(cfg), before);
    }
    QCOMPARE(entries(home.home()), homeBefore);
    QCOMPARE(entries(home.paths().dataDir), QStringList{u"net.cfg"_s});
    // The failed load and save did not hand a folder to the RunState.
    QVERIFY(run.exportPath.isEmpty());
}

void TstSettings::unusableFolderFromFileIsReplaced_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("defaultName"); // below the data directory

    // The default name is empty because the database directory falls back to the data directory
    // itself.
    QTest::newRow("relative database directory")
        << u"dbdir"_s << QByteArray("db/") << u"Database directory"_s << QString();
    QTest::newRow("export directory from the home sign")
        << u"expdir"_s << QByteArray("~/export/") << u"Export directory"_s << u"export/"_s;
    QTest::newRow("download directory with a line break")
        << u"dldir"_s << QByteArray("/tmp/dl\n/") << u"Download directory"_s << u"download/"_s;
    // The byte 0xff does not occur in UTF-8, so this path cannot be turned into text and back.
    QTest::newRow("download directory that is no text")
        << u"dldir"_s << QByteArray("/tmp/\xff\xfe/") << u"Download directory"_s << u"download/"_s;
}

void TstSettings::unusableFolderFromFileIsReplaced()
{
    QFETCH(QString, fieldName);
    QFETCH(QByteArray, stored);
    QFETCH(QString, caption);
    QFETCH(QString, defaultName);

    TempHome home;
    home.makeDataDir();
    const QString cfg = home.paths().file(u"net.cfg"_s);
    QByteArray bytes = fullRecord(home, 2818, 1);
    // Points into the table itself, so the loop below can tell the changed field from the others
    // by address.
    const FieldAt* at = nullptr;
    for (const FieldAt& f : textFields)
        if (fieldName == QLatin1String(f.name))
            at = &f;
    QVERIFY(at);
    putField(bytes, at->offset, stored);
    writeAll(cfg, bytes);
    // Started from a folder of its own: a relative folder would be made there.
    QTemporaryDir cwd;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    RunState run;
    Settings s(home.paths(), run);

    s.loadcfg();

    QDir::setCurrent(oldCwd);
    const QString replacement = home.paths().dataDir + defaultName;
    // The rejected text is not repaired: the whole field becomes the default.
    QCOMPARE(SettingsRecord::text(s.record().*at->member), replacement);
    QVERIFY2(s.notices().contains(caption), qPrintable(s.notices()));
    QVERIFY2(s.notices().contains(replacement), qPrintable(s.notices()));
    QVERIFY(entries(cwd.path()).isEmpty());
    QVERIFY(isDir(replacement));
    // Every other field is as the file had it, and the file now names the default.
    for (const FieldAt& f : textFields)
        if (&f != at)
            QCOMPARE(s.record().*f.member, fieldIn(bytes, f.offset));
    QCOMPARE(fieldIn(readAll(cfg), at->offset), replacement.toUtf8());
    // A replaced folder is only told in the notices; it does not send the user back to the setup.
    QVERIFY(!run.setupNeeded);

    // Read again, nothing more is said.
    Settings again(home.paths(), run);
    // The first load wrote the default to the file, so the second finds nothing to replace.
    // Otherwise the notice would come at every start.
    again.loadcfg();
    QVERIFY(again.notices().isEmpty());
}

void TstSettings::savecfgRefusesUnusableFolder()
{
    TempHome home;
    home.makeDataDir();
    QTemporaryDir cwd;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    RunState run;
    Settings s(home.paths(), run);
    s.loadcfg();
    const QByteArray before = readAll(home.paths().file(u"net.cfg"_s));
    // Loading puts a default in place of a relative folder; saving throws instead and makes no
    // folder.
    s.record().expdir = "exports/";

    QVERIFY_THROWS_EXCEPTION(IoError, s.save());

    QDir::setCurrent(oldCwd);
    QVERIFY(entries(cwd.path()).isEmpty());
    QCOMPARE(readAll(home.paths().file(u"net.cfg"_s)), before);
}

void TstSettings::folderSettingProblem_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("usable");
    // An empty setting is no problem here, as it means that no folder was chosen.
    QTest::newRow("not set") << QString() << true;
    QTest::newRow("root") << u"/"_s << true;
    QTest::newRow("full path") << u"/home/pat/Vandrel/export/"_s << true;
    QTest::newRow("full path without slash, spaces") << u"/home/pat/My Files"_s << true;
    QTest::newRow("relative") << u"export/"_s << false;
    QTest::newRow("dot") << u"./export/"_s << false;
    QTest::newRow("home sign") << u"~/export/"_s << false;
    // The blank in front means that the text does not begin with "/", so it counts as relative.
    QTest::newRow("space first") << u" /home/pat/"_s << false;
    QTest::newRow("tab") << u"/home/pat\t/"_s << false;
    // File calls of the system end a name at NUL, so they would see only "/home/pat".
    QTest::newRow("NUL") << u"/home/pat"_s + QChar(0) + u"/"_s << false;
}

void TstSettings::folderSettingProblem()
{
    QFETCH(QString, folder);
    QFETCH(bool, usable);
    // The namespace is needed, since inside the class the plain name means this test slot.
    const QString problem = vandrel::folderSettingProblem(u"Export directory"_s, folder);
    QCOMPARE(problem.isEmpty(), usable);
    if (!usable)
        QVERIFY2(problem.contains(u"Export directory"_s), qPrintable(problem));
}

void TstSettings::fitCutsAtCharacterBoundary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("want");

    const QString a253(253, u'a');
    const QByteArray b253(253, 'a');
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("255 ASCII kept") << QString(255, u'a') << QByteArray(255, 'a');
    QTest::newRow("256 ASCII cut") << QString(256, u'a') << QByteArray(255, 'a');
    // 253 + 2 = 255 bytes, which just fits, so the character stays.
    QTest::newRow("2-byte char ending at 255") << a253 + u"é"_s << b253 + "\xc3\xa9";
    // 254 + 2 = 256 bytes is one too many. The whole character goes, not its second byte alone,
    // and 254 bytes are left.
    QTest::newRow("2-byte char across 255") << QString(254, u'a') + u"é"_s << QByteArray(254, 'a');
    QTest::newRow("3-byte char across 255") << a253 + u"€"_s << b253;
    // 253 + 4 = 257 bytes. In the QString this character is a pair of two units, and both must go
    // together.
    QTest::newRow("4-byte char across 255") << a253 + u"😀"_s << b253;
    // 200 characters take 400 bytes. 127 of them take 254, and the next would end at 256, so one
    // byte stays unused.
    QTest::newRow("all 2-byte") << QString(200, u'ü') << QString(127, u'ü').toUtf8();
}

void TstSettings::fitCutsAtCharacterBoundary()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, want);
    const QByteArray got = SettingsRecord::fit(text);
    QCOMPARE(got, want);
    // A character cut in half would decode to a replacement sign, and the result would no longer
    // be the beginning of the text.
    QVERIFY(text.startsWith(QString::fromUtf8(got)));
}

void TstSettings::packCutsOverlongField()
{
    SettingsRecord r;
    // Set directly, without fit, so that pack itself has to cut.
    r.orgcity = QString(150, u'ß').toUtf8(); // 300 bytes
    const QByteArray packed = r.pack();
    QCOMPARE(packed.size(), 2818);
    // 127 whole characters of 2 bytes make 254. A plain cut at 255 would leave half a character,
    // and a length of 300 does not fit the byte at all.
    QCOMPARE(quint8(packed.at(512)), quint8(254));
    SettingsRecord back;
    QVERIFY(SettingsRecord::unpack(packed, back));
    QCOMPARE(SettingsRecord::text(back.orgcity), QString(127, u'ß'));
    // The fields on both sides are still empty, so the long text did not run over into them.
    QVERIFY(back.orgaddress.isEmpty());
    QVERIFY(back.orgstate.isEmpty());
}

void TstSettings::cutTextSurvivesTheFile()
{
    TempHome home;
    home.makeDataDir();
    {
        RunState run;
        Settings s(home.paths(), run);
        s.loadcfg();
        // fit drops the last character, since 254 + 2 is more than 255. The file must give back
        // exactly the 254 letters.
        s.record().orgname = SettingsRecord::fit(QString(254, u'a') + u"é"_s);
        s.save();
    }
    // A new object and RunState, so the text can only come from the file.
    RunState run;
    Settings again(home.paths(), run);
    again.loadcfg();
    QCOMPARE(SettingsRecord::text(again.record().orgname), QString(254, u'a'));
}

void TstSettings::resetDeletesDataFiles()
{
    TempHome home;
    home.makeDataDir();
    const AppPaths p = home.paths();
    // A database's journal, log and log index go with it: SQLite would read them into the
    // fresh database.
    const QStringList gone{u"net.db"_s, u"net.db-wal"_s,     u"net.db-shm"_s, u"net.cfg"_s,
                           u"fcc.db"_s, u"fcc.db-journal"_s, u"fcc.db-wal"_s, u"net.db-journal"_s};
    // Names are matched whole: "net.db1" only begins like a database. net.cfg is no database, so a
    // file named like its journal stays, and so does a damaged copy set aside.
    const QStringList kept{u"net.db1"_s, u"imp.dat"_s, u"net.cfg-journal"_s,
                           u"fcc.db.damaged-20260101-000000"_s};
    for (const QString& name : gone + kept)
        writeAll(p.file(name), "x");
    // The reset deletes single files and leaves folders alone.
    QVERIFY(QDir(p.dataDir).mkdir(u"export"_s));

    resetfiles(p);

    for (const QString& name : gone)
        QVERIFY2(!QFileInfo::exists(p.file(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFileInfo::exists(p.file(name)), qPrintable(name));
    QVERIFY(isDir(p.file(u"export"_s)));
}

void TstSettings::resetWithoutFiles()
{
    TempHome home;
    home.makeDataDir();
    // Only one of the files exists, so the first call must pass over the missing others without an
    // error.
    writeAll(home.paths().file(u"fcc.db"_s), "x");
    resetfiles(home.paths());
    QVERIFY(!QFileInfo::exists(home.paths().file(u"fcc.db"_s)));
    resetfiles(home.paths()); // nothing left to delete: no complaint
}

void TstSettings::wantsReset_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("want");
    const QString prog = u"/opt/vandrel/vandrel"_s;
    QTest::newRow("NEW") << QStringList{prog, u"NEW"_s} << true;
    QTest::newRow("new") << QStringList{prog, u"new"_s} << true;
    QTest::newRow("NeW") << QStringList{prog, u"NeW"_s} << true;
    // Only the first argument after the program's name decides; what follows it is ignored.
    QTest::newRow("NEW then more") << QStringList{prog, u"NEW"_s, u"x"_s} << true;
    QTest::newRow("NEW second") << QStringList{prog, u"x"_s, u"NEW"_s} << false;
    QTest::newRow("no arguments") << QStringList{prog} << false;
    // Without even a program name there is no second entry to look at, which must not fail.
    QTest::newRow("nothing at all") << QStringList{} << false;
    // The program's own name stands first in the list and does not count as an argument.
    QTest::newRow("program named NEW") << QStringList{u"NEW"_s} << false;
    QTest::newRow("NEWS") << QStringList{prog, u"NEWS"_s} << false;
    QTest::newRow("-new") << QStringList{prog, u"-new"_s} << false;
}

void TstSettings::wantsReset()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, want);
    // Written with the namespace because this slot hides the function of the same name.
    QCOMPARE(vandrel::wantsReset(arguments), want);
}

// Runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
