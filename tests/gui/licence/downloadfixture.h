#pragma once

// A local HTTPS server holding FCC-like daily archives: the real amateur ones of the shared
// folder when it is there, small ones made here otherwise.
#include "httpsserver.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

namespace vandrel::test {

inline const QStringList kDays{QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
                               QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat")};

// Writes an archive holding EN.dat and HD.dat with the given contents.
inline bool makeDayArchive(const QString& path, const QByteArray& en, const QByteArray& hd)
{
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    const auto add = [archive](const char* name, const QByteArray& data) {
        zip_source_t* src =
            zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        return src && zip_file_add(archive, name, src, 0) >= 0;
    };
    // libzip reads the buffers only at zip_close, so each must live until then.
    const QByteArray counts("2\r\n");
    const bool ok = add("EN.dat", en) && add("HD.dat", hd) && add("counts", counts);
    return zip_close(archive) == 0 && ok;
}

// Writes an archive holding only `counts`, as the FCC publishes a day without changes.
inline bool makeUnchangedDayArchive(const QString& path)
{
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    const QByteArray counts("0\r\n");
    zip_source_t* src =
        zip_source_buffer(archive, counts.constData(), zip_uint64_t(counts.size()), 0);
    const bool ok = src && zip_file_add(archive, "counts", src, 0) >= 0;
    return zip_close(archive) == 0 && ok;
}

struct DailyServer
{
    QTemporaryDir dir;
    TestCertificates certs;
    HttpsServer server;
    bool real = false;

    // Starts the server on the daily archives, leaving out the days in `missing`; the days in
    // `unchanged` hold only `counts` (the real Sunday archive when the real ones are used).
    QString start(const QStringList& missing = {}, const QStringList& unchanged = {})
    {
        QDir(dir.path()).mkdir(QStringLiteral("ca"));
        QDir(dir.path()).mkdir(QStringLiteral("daily"));
        QString error = makeTestCertificates(dir.filePath(QStringLiteral("ca")), certs);
        if (!error.isEmpty())
            return error;
        const QString shared = sharedDir();
        const QString realDir = shared + u"fcc/daily-amateur-2025-09/";
        real = !shared.isEmpty() && QFile::exists(realDir + u"l_am_mon.zip");
        for (const QString& day : kDays) {
            if (missing.contains(day))
                continue;
            const QString target = dir.filePath(u"daily/l_am_" + day + u".zip");
            if (unchanged.contains(day)) {
                const bool made = real ? QFile::copy(realDir + u"l_am_sun.zip", target)
                                       : makeUnchangedDayArchive(target);
                if (!made)
                    return u"cannot make the unchanged " + day + u" archive";
            } else if (real) {
                if (!QFile::copy(realDir + u"l_am_" + day + u".zip", target))
                    return u"cannot copy the " + day + u" archive";
            } else {
                const QByteArray d = day.toLatin1();
                const QByteArray en = "EN|1|||K" + d + "1|L|L1|" + d + " LICENSEE|||||||||" +
                                      "1 MAIN ST|SPRINGFIELD|IL|62701|||||||||||\r\n";
                const QByteArray hd = "HD|1|||K" + d + "1|A|HA|01/01/2020|01/01/2030|\r\n";
                if (!makeDayArchive(target, en, hd))
                    return u"cannot make the " + day + u" archive";
            }
        }
        server.serveDirectory(QStringLiteral("/download/pub/uls/daily/"),
                              dir.filePath(QStringLiteral("daily")));
        server.start(certs, &error);
        return error;
    }

    QStringList gets() const
    {
        QStringList found;
        const QStringList all = server.requests();
        for (const QString& r : all)
            if (r.startsWith(u"GET "))
                found << r.mid(4);
        return found;
    }
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace vandrel::test
