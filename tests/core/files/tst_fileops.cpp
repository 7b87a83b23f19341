/*
 * Drives zipfile, unzipfile and mergefiles against real files in temporary directories and checks
 * both the results and what is left on disk after a failure. The helpers build the input:
 * makeArchive writes ZIP files with chosen entry names, forgeDeclaredSizes then alters the sizes
 * they state, and filesBelow lists what an extraction left behind. Tests with a _data partner run
 * once per row of its table. Most failing calls ask for the source to be deleted, so that its
 * survival shows that deletion waits for success. Nothing is shared between tests except
 * process-wide state such as the current directory and the file size limit, which must be as
 * before when a test ends.
 */
#include "core/app/errors.h"
#include "core/files/fileops.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

using namespace vandrel;
using vandrel::test::readAll;

namespace {

// Creates or replaces a file. The QVERIFY and QCOMPARE here return from this helper only, so after
// a failure the calling test is marked failed but runs on. The data is flushed when f goes out of
// scope, so the file is complete once the call returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// One archive member. A name ending in a slash stands for a directory, and for a symbolic link
// data holds the path the link points to.
struct Entry
{
    QByteArray name;
    QByteArray data;
    bool symlink = false;
};

// An archive with exactly the given entry names, hostile ones included.
void makeArchive(const QString& path, const QList<Entry>& entries)
{
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(archive);
    for (const Entry& e : entries) {
        // The last argument, 0, leaves the buffer with the caller: libzip keeps only the pointer
        // and reads it in zip_close. The entries must therefore stay alive and unchanged until
        // then, which the reference parameter ensures.
        zip_source_t* src =
            zip_source_buffer(archive, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        QVERIFY(src);
        const zip_int64_t index = zip_file_add(archive, e.name.constData(), src, 0);
        QVERIFY2(index >= 0, zip_strerror(archive));
        if (e.symlink) {
            // For Unix entries the upper 16 bits of the external attributes hold the file mode.
            // S_IFLNK | 0777 is 0xA1FF, so the value stored is 0xA1FF0000; without it the entry
            // would be a plain file containing a path.
            QCOMPARE(zip_file_set_external_attributes(archive, zip_uint64_t(index), 0,
                                                      ZIP_OPSYS_UNIX,
                                                      zip_uint32_t(S_IFLNK | 0777) << 16),
                     0);
        }
    }
    // Compression and writing happen here, so errors in the entries' data may first show at this
    // call.
    QCOMPARE(zip_close(archive), 0);
}

// Rewrites the uncompressed size in every central directory record of an archive.
void forgeDeclaredSizes(const QString& path, quint32 size)
{
    QByteArray bytes = readAll(path);
    // The length is given because this is binary data, not text. The signature opens each central
    // directory record, as opposed to the local header in front of an entry's data.
    const QByteArray central("PK\x01\x02", 4);
    qsizetype at = 0;
    int patched = 0;
    // The uncompressed size is a little-endian 32-bit field 24 bytes into the record: 1000, or
    // 0x3E8, is stored as E8 03 00 00. The local headers and the compressed data are meant to stay
    // as they were, so that the directory alone misstates the size.
    while ((at = bytes.indexOf(central, at)) >= 0) {
        for (int i = 0; i < 4; ++i)
            bytes[at + 24 + i] = char((size >> (8 * i)) & 0xff);
        at += 4;
        ++patched;
    }
    // With no record found the archive would go back unchanged, and the test using it would check
    // nothing.
    QVERIFY(patched > 0);
    writeFile(path, bytes);
}

// Lists everything under dir, directories included, as sorted paths relative to it: a file b in a
// directory a gives "a" and "a/b". A missing or empty directory gives an empty list.
QStringList filesBelow(const QString& dir)
{
    QStringList found;
    QDir d(dir);
    // Hidden brings in dot files and System brings in links that point nowhere, so a stray file of
    // either kind can't escape the comparison.
    const auto infos =
        d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : infos) {
        found << info.fileName();
        // A link is listed but not entered; following one that points to a parent directory would
        // recurse without end.
        if (info.isDir() && !info.isSymLink()) {
            const QStringList inner = filesBelow(info.absoluteFilePath());
            for (const QString& name : inner)
                found << info.fileName() + u'/' + name;
        }
    }
    found.sort();
    return found;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls each _data slot first to fill the
// table for the slot it is named after.
class TestFileOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zipfileNamesArchive_data();
    void zipfileNamesArchive();
    void zipfileMissingSource();
    void unzipReplacesAndDeletes();
    void unzipFailuresKeepArchive_data();
    void unzipFailuresKeepArchive();
    void unzipRefusesEscapingEntries_data();
    void unzipRefusesEscapingEntries();
    void unzipDoesNotFollowPlantedLink();
    void unzipRefusesOversizedArchives();
    void unzipBoundsCompressionRatio_data();
    void unzipBoundsCompressionRatio();
    void unzipRealDailyArchive();
    void mergefilesJoins_data();
    void mergefilesJoins();
    void mergefilesMissingSource();
    void mergefilesFailedWrite();
};

// The text from the last dot on gives way to ".zip", so "a.b.c" becomes "a.b.zip". With no dot
// nothing of the name is kept, hence ".zip" for "noext", the same result as for ".hidden", where
// nothing stands before the dot.
void TestFileOps::zipfileNamesArchive_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("deleteSource");
    QTest::newRow("extension replaced") << u"QZexport.db"_qs << u"QZexport.zip"_qs << false;
    QTest::newRow("last dot counts") << u"a.b.c"_qs << u"a.b.zip"_qs << true;
    QTest::newRow("no dot gives .zip") << u"noext"_qs << u".zip"_qs << true;
    QTest::newRow("leading dot only") << u".hidden"_qs << u".zip"_qs << false;
}

void TestFileOps::zipfileNamesArchive()
{
    QFETCH(QString, file);
    QFETCH(QString, archive);
    QFETCH(bool, deleteSource);
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    // 14 bytes repeated 5000 times make 70000 bytes. The CRLF endings would reveal any newline
    // translation on the way in or out.
    const QByteArray content = QByteArray("payload|line\r\n").repeated(5000);
    writeFile(dir.filePath(file), content);

    const QString written = zipfile(dir.filePath(file), deleteSource);
    QCOMPARE(written, dir.filePath(archive));
    QVERIFY(QFile::exists(written));
    QCOMPARE(QFile::exists(dir.filePath(file)), !deleteSource);
    // The current directory belongs to the whole process, so packing must not leave it changed.
    QCOMPARE(QDir::currentPath(), cwd);

    // The archive is standard ZIP: the system's unzip reads it back byte for byte.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (!unzip.isEmpty()) {
        QProcess p;
        // With -p the member goes to standard output. It is asked for by its bare name, so an
        // entry stored with its directory path would not be found.
        p.start(unzip, {QStringLiteral("-p"), written, file});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), content);
    }
    // And so does our own reader, under the bare name.
    QTemporaryDir out;
    // A second directory is used because the source may still be in the first, where it would hide
    // an extraction that wrote nothing.
    const QStringList files = unzipfile(out.path(), written, false);
    QCOMPARE(files, QStringList{out.filePath(file)});
    QCOMPARE(readAll(out.filePath(file)), content);
}

// The source is missing and its deletion is asked for: the call must throw and must not leave an
// empty archive behind.
void TestFileOps::zipfileMissingSource()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(IoError, zipfile(dir.filePath(u"absent.db"_qs), true));
    QVERIFY(!QFile::exists(dir.filePath(u"absent.zip"_qs)));
}

void TestFileOps::unzipReplacesAndDeletes()
{
    QTemporaryDir dir;
    makeArchive(dir.filePath(u"a.zip"_qs),
                {{"EN.dat", "new en"}, {"sub/dir/HD.dat", "new hd"}, {"emptydir/", ""}});
    writeFile(dir.filePath(u"EN.dat"_qs), "an older and longer EN file");
    // The archive is given as a bare name and is found in the target directory, not in the current
    // one.
    const QStringList written = unzipfile(dir.path(), u"a.zip"_qs, true);
    // The result lists files in archive order with their full paths. The entry "emptydir/" is
    // created on disk but not listed.
    QCOMPARE(written,
             (QStringList{dir.filePath(u"EN.dat"_qs), dir.filePath(u"sub/dir/HD.dat"_qs)}));
    // The old content was longer than the new, so writing over it without truncating would leave
    // its tail here.
    QCOMPARE(readAll(dir.filePath(u"EN.dat"_qs)), QByteArray("new en"));
    QCOMPARE(readAll(dir.filePath(u"sub/dir/HD.dat"_qs)), QByteArray("new hd"));
    QVERIFY(QFileInfo(dir.filePath(u"emptydir"_qs)).isDir());
    QVERIFY(!QFile::exists(dir.filePath(u"a.zip"_qs)));
}

// The rows cover an archive that is absent, empty or not a ZIP file, and a target directory that
// doesn't exist. Each must end in an IoError.
void TestFileOps::unzipFailuresKeepArchive_data()
{
    QTest::addColumn<QByteArray>("archiveBytes"); // empty: no archive at all
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("missing archive") << QByteArray() << true;
    // QByteArray("") is empty but not null, unlike QByteArray() in the row above. The test tells
    // them apart with isNull, so this row creates a file of zero bytes and the other creates none.
    QTest::newRow("empty file") << QByteArray("") << true;
    QTest::newRow("not a zip") << QByteArray("<html>404 Not Found</html>") << true;
    QTest::newRow("missing target directory") << QByteArray("x") << false;
}

void TestFileOps::unzipFailuresKeepArchive()
{
    QFETCH(QByteArray, archiveBytes);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    const QString archive = dir.filePath(u"mon_fcc.zip"_qs);
    if (!archiveBytes.isNull())
        writeFile(archive, archiveBytes);
    const QString target = targetExists ? dir.path() : dir.filePath(u"nowhere"_qs);

    try {
        // An exception of another type is not caught below and fails the test, so the error type
        // is checked as well.
        unzipfile(target, archive, true);
        QFAIL("extraction succeeded");
    } catch (const IoError& e) {
        QVERIFY2(!e.text().isEmpty(), "the error carries a message");
    }
    // An archive that existed must still be there, although its deletion was asked for; in the row
    // without one, the call must not have created it.
    QCOMPARE(QFile::exists(archive), !archiveBytes.isNull());
    QCOMPARE(QDir::currentPath(), cwd);
}

void TestFileOps::unzipRefusesEscapingEntries_data()
{
    QTest::addColumn<QByteArray>("hostile");
    QTest::addColumn<bool>("symlink");
    QTest::newRow("parent") << QByteArray("../escaped.txt") << false;
    // The first ".." only cancels "a" and the second climbs out of the target, so looking at the
    // start of a name is not enough to catch it.
    QTest::newRow("parent inside a path") << QByteArray("a/../../escaped.txt") << false;
    QTest::newRow("absolute") << QByteArray("/tmp/vandrel-escaped.txt") << false;
    QTest::newRow("symbolic link") << QByteArray("link") << true;
}

void TestFileOps::unzipRefusesEscapingEntries()
{
    QFETCH(QByteArray, hostile);
    QFETCH(bool, symlink);
    QTemporaryDir outer;
    // The target lies one level below the temporary directory, so that "../escaped.txt" would land
    // in outer, where the listing can see it.
    const QString target = outer.filePath(u"target"_qs);
    QVERIFY(QDir().mkpath(target));
    const QString archive = outer.filePath(u"evil.zip"_qs);
    // The harmless entry comes first: it must not be written either.
    makeArchive(archive,
                {{"EN.dat", "fine"},
                 {hostile, symlink ? QByteArray("/etc/passwd") : QByteArray("bad"), symlink},
                 {"HD.dat", "fine"}});

    try {
        unzipfile(target, archive, true);
        QFAIL("a hostile archive was extracted");
    } catch (const UnsafeArchiveError& e) {
        // The message must name the offending entry, which also shows that this entry caused the
        // refusal and not one of the harmless ones.
        QVERIFY2(e.text().contains(QString::fromUtf8(hostile)), qPrintable(e.text()));
    }
    // An empty target shows that the entries are checked before the first one is written: "EN.dat"
    // precedes the hostile entry and is absent too.
    QCOMPARE(filesBelow(target), QStringList());
    QCOMPARE(filesBelow(outer.path()), (QStringList{u"evil.zip"_qs, u"target"_qs}));
    QVERIFY(!QFile::exists(u"/tmp/vandrel-escaped.txt"_qs));
}

void TestFileOps::unzipDoesNotFollowPlantedLink()
{
    // A link already in the target, named like an entry, is replaced rather than written
    // through.
    QTemporaryDir outer;
    const QString target = outer.filePath(u"target"_qs);
    QVERIFY(QDir().mkpath(target));
    const QString victim = outer.filePath(u"victim.txt"_qs);
    writeFile(victim, "untouched");
    // QFile::link takes the existing file first and the name of the new link second.
    QVERIFY(QFile::link(victim, target + u"/EN.dat"));
    makeArchive(outer.filePath(u"a.zip"_qs), {{"EN.dat", "archive content"}});

    unzipfile(target, outer.filePath(u"a.zip"_qs), false);
    // Writing through the link would have changed the victim, which lies outside the target. The
    // two checks after this show that a regular file took the link's place.
    QCOMPARE(readAll(victim), QByteArray("untouched"));
    QVERIFY(!QFileInfo(target + u"/EN.dat").isSymLink());
    QCOMPARE(readAll(target + u"/EN.dat"), QByteArray("archive content"));

    // A planted directory link is refused for entries below it.
    QVERIFY(QFile::link(outer.path(), target + u"/up"));
    // "up" leads to outer, so this entry would come out as outer/escaped.txt although its name has
    // no ".." in it.
    makeArchive(outer.filePath(u"b.zip"_qs), {{"up/escaped.txt", "bad"}});
    QVERIFY_THROWS_EXCEPTION(IoError, unzipfile(target, outer.filePath(u"b.zip"_qs), false));
    QVERIFY(!QFile::exists(outer.filePath(u"escaped.txt"_qs)));
}

void TestFileOps::unzipRefusesOversizedArchives()
{
    QTemporaryDir dir;
    // Bytes that deflate cannot pack, so that only the size bound is at work.
    QByteArray noise(2 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so the archive and the outcome don't vary.
    QRandomGenerator random(7);
    // The count is in 32-bit words: 2097152 / 4 = 524288. The size is a multiple of four, so no
    // uninitialized byte remains.
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);

    // Real expansion beyond a given bound.
    makeArchive(dir.filePath(u"big.zip"_qs), {{"a.dat", noise}});
    // The last argument bounds the extracted size in bytes: 2 MiB of content against 1 MiB
    // allowed.
    QVERIFY_THROWS_EXCEPTION(IoError, unzipfile(dir.path(), u"big.zip"_qs, true, 1024 * 1024));
    QVERIFY(!QFile::exists(dir.filePath(u"a.dat"_qs)));
    QVERIFY(QFile::exists(dir.filePath(u"big.zip"_qs)));
    // The same archive within the bound extracts.
    unzipfile(dir.path(), u"big.zip"_qs, false, 4 * 1024 * 1024);
    QCOMPARE(QFileInfo(dir.filePath(u"a.dat"_qs)).size(), noise.size());
    // Removed so that the listing at the end of the test shows only the archives.
    QVERIFY(QFile::remove(dir.filePath(u"a.dat"_qs)));

    // Declared sizes adding up to many gigabytes: refused by the default bound before any
    // byte is written.
    QList<Entry> entries;
    // Five entries of 0xFFFFFFF0 bytes declare 21474836400 bytes, about 20 GiB, while each really
    // holds one byte. The value stays below 0xFFFFFFFF, which in ZIP means that the size is given
    // in a ZIP64 field.
    for (int i = 0; i < 5; ++i)
        entries.append({"part" + QByteArray::number(i), "x"});
    makeArchive(dir.filePath(u"bomb.zip"_qs), entries);
    forgeDeclaredSizes(dir.filePath(u"bomb.zip"_qs), 0xFFFFFFF0u);
    QVERIFY_THROWS_EXCEPTION(IoError, unzipfile(dir.path(), u"bomb.zip"_qs, true));
    QVERIFY(!QFile::exists(dir.filePath(u"part0"_qs)));

    // An entry that delivers more than it declares is not trusted.
    makeArchive(dir.filePath(u"liar.zip"_qs), {{"b.dat", noise}});
    // Declaring 1000 bytes passes the bound on total size, so the excess can only be noticed while
    // the 2 MiB are being unpacked.
    forgeDeclaredSizes(dir.filePath(u"liar.zip"_qs), 1000);
    QVERIFY_THROWS_EXCEPTION(UnsafeArchiveError, unzipfile(dir.path(), u"liar.zip"_qs, true));
    QVERIFY(!QFile::exists(dir.filePath(u"b.dat"_qs)));
    QVERIFY(QFile::exists(dir.filePath(u"liar.zip"_qs)));

    // Damage found part way: what the archive wrote before goes too, the archive stays.
    makeArchive(dir.filePath(u"torn.zip"_qs), {{"first.txt", "ok"}, {"c.dat", noise}});
    QByteArray torn = readAll(dir.filePath(u"torn.zip"_qs));
    // The search starts at 4 to skip the first entry's local header at offset 0, and so finds the
    // header of "c.dat".
    const qsizetype second = torn.indexOf(QByteArray("PK\x03\x04", 4), 4);
    QVERIFY(second > 0);
    // An offset of 4096 is well past the short header and inside the entry's data. Inverting 64
    // bytes changes every one of them for sure, whatever they were, while the directory stays
    // readable and "first.txt" intact.
    for (qsizetype i = second + 4096; i < second + 4160; ++i)
        torn[i] = char(~torn[i]);
    writeFile(dir.filePath(u"torn.zip"_qs), torn);
    QVERIFY_THROWS_EXCEPTION(IoError, unzipfile(dir.path(), u"torn.zip"_qs, true));
    // The listing covers the whole test: none of the extracted files remain, and all four archives
    // do, even those whose deletion was asked for.
    QCOMPARE(filesBelow(dir.path()),
             (QStringList{u"big.zip"_qs, u"bomb.zip"_qs, u"liar.zip"_qs, u"torn.zip"_qs}));
}

void TestFileOps::unzipBoundsCompressionRatio_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("refused");
    // Deflate packs zeros about a thousand to one: what a small bomb is made of.
    QTest::newRow("deflate bomb") << QByteArray(16 * 1024 * 1024, '\0') << true;
    // A nearly empty database is mostly zero pages; small entries pass whatever their ratio.
    QTest::newRow("small entry, high ratio") << QByteArray(512 * 1024, '\0') << false;
    // Alike records packing about 27 to one, more than an export of real check-ins does.
    QByteArray alike;
    // The minutes run from 10 to 59 and the last field from 100 to 999, so both keep a fixed width
    // and each record is 74 bytes. The loop stops at the first size of 4 MiB or more, after 56680
    // records.
    for (int i = 0; alike.size() < 4 * 1024 * 1024; ++i)
        alike += "K9XYZ|John Smith|Springfield|07/03/2026|0|45CE1A9|2026-07-03 20:" +
                 QByteArray::number(10 + i % 50) + ":00." + QByteArray::number(100 + i % 900) +
                 "\n";
    QTest::newRow("repetitive records") << alike << false;
}

void TestFileOps::unzipBoundsCompressionRatio()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"QZexport.zip"_qs);
    {
        // Through zipfile, the way exports are packed.
        writeFile(dir.filePath(u"QZexport.db"_qs), content);
        // Deleting the source leaves only the archive, so a database found later must have come
        // from unzipfile.
        zipfile(dir.filePath(u"QZexport.db"_qs), true);
    }
    // Taken before the extraction, so that a refusal can be shown to leave the archive's bytes
    // unchanged and not merely its name in place.
    const QByteArray packed = readAll(archive);
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(UnsafeArchiveError, unzipfile(dir.path(), archive, true));
        QCOMPARE(filesBelow(dir.path()), QStringList{u"QZexport.zip"_qs});
        QCOMPARE(readAll(archive), packed);
    } else {
        unzipfile(dir.path(), archive, true);
        QCOMPARE(readAll(dir.filePath(u"QZexport.db"_qs)), content);
    }
}

// Compares our reader with the system's unzip on a large real archive. It is skipped where the
// data or the tool is absent.
void TestFileOps::unzipRealDailyArchive()
{
    const QString shared = test::sharedDir();
    if (shared.isEmpty())
        QSKIP("the shared folder with the real FCC daily archives is not present");
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        QSKIP("unzip is not installed (scripts/install-deps.sh installs it)");
    QTemporaryDir dir;
    // The folder's path is joined without a separator, so it must end in a slash. The archive is
    // shared, which is why it is extracted with deletion off.
    const QString archive = shared + u"fcc/daily-amateur-2025-09/l_am_tue.zip";
    const QStringList written = unzipfile(dir.path(), archive, false);
    QVERIFY(written.contains(dir.filePath(u"EN.dat"_qs)));
    QVERIFY(written.contains(dir.filePath(u"HD.dat"_qs)));
    QVERIFY(QFile::exists(archive));
    for (const QString& member : {u"EN.dat"_qs, u"HD.dat"_qs}) {
        QProcess p;
        p.start(unzip, {QStringLiteral("-p"), archive, member});
        QVERIFY(p.waitForFinished());
        const QByteArray expected = p.readAllStandardOutput();
        // If unzip failed it would print nothing, and an empty expectation would prove nothing
        // about our reader.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(readAll(dir.filePath(member)), expected);
    }
}

// Sources are joined byte for byte with nothing in between: "S1" followed by "M1\r\n" gives
// "S1M1\r\n". With nothing to join, the destination is still expected, as an empty file.
void TestFileOps::mergefilesJoins_data()
{
    QTest::addColumn<QStringList>("sources"); // names in the temporary directory; "" stays empty
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("order kept") << QStringList{u"mon"_qs, u"tue"_qs, u"sat"_qs}
                                << QByteArray("M1\r\nM2\r\nT1\r\nS1");
    QTest::newRow("empty entries skipped")
        << QStringList{QString(), u"sat"_qs, QString(), u"mon"_qs} << QByteArray("S1M1\r\nM2\r\n");
    QTest::newRow("every entry empty") << QStringList{QString(), QString()} << QByteArray();
    QTest::newRow("no entries") << QStringList{} << QByteArray();
    QTest::newRow("empty source file")
        << QStringList{u"none"_qs, u"tue"_qs} << QByteArray("T1\r\n");
}

void TestFileOps::mergefilesJoins()
{
    QFETCH(QStringList, sources);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    writeFile(dir.filePath(u"mon"_qs), "M1\r\nM2\r\n");
    writeFile(dir.filePath(u"tue"_qs), "T1\r\n");
    writeFile(dir.filePath(u"sat"_qs), "S1");
    writeFile(dir.filePath(u"none"_qs), "");
    // The destination exists with older, longer content: it is truncated first.
    writeFile(dir.filePath(u"EN.dat"_qs), QByteArray(100, 'z'));
    // Empty names are passed on as they are; dir.filePath would turn them into the path of the
    // directory itself.
    QStringList paths;
    for (const QString& s : std::as_const(sources))
        paths << (s.isEmpty() ? QString() : dir.filePath(s));
    mergefiles(paths, dir.filePath(u"EN.dat"_qs));
    QCOMPARE(readAll(dir.filePath(u"EN.dat"_qs)), expected);
}

void TestFileOps::mergefilesMissingSource()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"mon"_qs), "M1\r\n");
    writeFile(dir.filePath(u"sat"_qs), "S1\r\n");
    // "tue" is never created, and it stands between two sources that exist, so part of the join
    // may already be written when the error occurs.
    QVERIFY_THROWS_EXCEPTION(IoError, mergefiles({dir.filePath(u"mon"_qs), dir.filePath(u"tue"_qs),
                                                  dir.filePath(u"sat"_qs)},
                                                 dir.filePath(u"EN.dat"_qs)));
    // An incomplete join is not left to be taken for a whole one.
    QVERIFY(!QFile::exists(dir.filePath(u"EN.dat"_qs)));
    QVERIFY(QFile::exists(dir.filePath(u"mon"_qs)));
    // A destination that cannot be created is an error too.
    QVERIFY_THROWS_EXCEPTION(
        IoError, mergefiles({dir.filePath(u"mon"_qs)}, dir.filePath(u"no/such/EN.dat"_qs)));
}

void TestFileOps::mergefilesFailedWrite()
{
    // A full disk, as the process sees it: writes beyond a file size limit fail.
    QTemporaryDir dir;
    // Each source fits under the limit of 8192 bytes set below, but the 12000 bytes of both do
    // not.
    writeFile(dir.filePath(u"mon"_qs), QByteArray(6000, 'M'));
    writeFile(dir.filePath(u"tue"_qs), QByteArray(6000, 'T'));
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write fails with an error instead, and that is the case wanted here.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
    // limit, but could not restore a lowered hard limit.
    rlimit small = before;
    small.rlim_cur = 8192;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept and checked after the limit and the handler are restored. A failing
    // check returns from the function at once and would leave both in force for the rest of the
    // program.
    bool failed = false;
    try {
        mergefiles({dir.filePath(u"mon"_qs), dir.filePath(u"tue"_qs)}, dir.filePath(u"EN.dat"_qs));
    } catch (const IoError& e) {
        // The message must begin with the destination's path, which tells a failed write from a
        // failure to read a source.
        failed = e.text().startsWith(dir.filePath(u"EN.dat"_qs));
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(failed);
    QVERIFY(!QFile::exists(dir.filePath(u"EN.dat"_qs)));
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
