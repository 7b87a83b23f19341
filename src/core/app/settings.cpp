#include "core/app/settings.h"

#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/files/fileops.h"
#include "core/text/texthelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

namespace vandrel {

namespace {

constexpr int MaxText = SettingsRecord::TextWidth - 1;

// Offsets of the packed record; the old 2817-byte layout is the same without defmode.
constexpr int OffOrgname = 0;
constexpr int OffOrgaddress = 256;
constexpr int OffOrgcity = 512;
constexpr int OffOrgstate = 768;
constexpr int OffOrgzip = 1024;
constexpr int OffOrgphone = 1280;
constexpr int OffOrgcontact = 1536;
constexpr int OffPrnname = 1792;
constexpr int OffDbdir = 2048;
constexpr int OffExpdir = 2304;
constexpr int OffReserved = 2560;
constexpr int OffDldir = 2561;
constexpr int OffDefmode = 2817;
static_assert(OffDldir + SettingsRecord::TextWidth == SettingsRecord::OldSize);
static_assert(OffDefmode + 1 == SettingsRecord::Size);

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// At most 255 bytes, never ending inside a UTF-8 sequence.
QByteArray cutToField(const QByteArray& bytes)
{
    if (bytes.size() <= MaxText)
        return bytes;
    qsizetype end = MaxText;
    // bytes[end] is the first byte left out: while it continues a sequence, that sequence
    // started inside the kept part and must go as a whole.
    while (end > 0 && isContinuationByte(bytes.at(end)))
        --end;
    return bytes.left(end);
}

void putText(QByteArray& buf, int offset, const QByteArray& text)
{
    const QByteArray kept = cutToField(text);
    buf[offset] = static_cast<char>(kept.size());
    std::copy(kept.begin(), kept.end(), buf.begin() + offset + 1);
}

QByteArray getText(const QByteArray& buf, int offset)
{
    // A length byte is 0..255 and the field holds 255 bytes after it, so this stays inside.
    const int len = static_cast<unsigned char>(buf.at(offset));
    return buf.mid(offset + 1, len);
}

QString systemReason(int err)
{
    return qt_error_string(err);
}

// One level only: a missing parent is the user's to fix, not ours to invent.
void makeDirectory(const QString& path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    if (path.contains(QChar(0)))
        throw IoError(QStringLiteral("Cannot create directory \"%1\": the name holds a NUL "
                                     "character")
                          .arg(path));
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        const int err = errno;
        throw IoError(
            QStringLiteral("Cannot create directory \"%1\": %2").arg(path, systemReason(err)));
    }
}

QString cfgFile(const AppPaths& paths)
{
    return paths.file(QStringLiteral("net.cfg"));
}

QString unreadableText(const QString& path, const QString& reason)
{
    return QStringLiteral("The settings file %1 cannot be read (%2). Vandrel has left it as it "
                          "is and cannot continue without it. Make it readable for your user, "
                          "or move it away to start with new settings, then start Vandrel "
                          "again.")
        .arg(path, reason);
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(bytes);
    return !decoder.hasError();
}

// The three folder settings, with their captions in the Organization window and the
// defaults a first start gives them.
struct FolderSetting
{
    QByteArray SettingsRecord::*field;
    const char* caption;
    QString defaultValue;
};

std::array<FolderSetting, 3> folderSettings(const AppPaths& paths)
{
    return {{
        {&SettingsRecord::dbdir, "Database directory", paths.dataDir},
        {&SettingsRecord::expdir, "Export directory", paths.dataDir + QStringLiteral("export/")},
        {&SettingsRecord::dldir, "Download directory", paths.dataDir + QStringLiteral("download/")},
    }};
}

} // namespace

QString folderSettingProblem(const QString& caption, const QString& folder)
{
    if (folder.isEmpty())
        return {};
    for (const QChar c : folder) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("The %1 holds a control character (a line break, a tab or "
                                  "the like), which no folder name should hold.")
                .arg(caption);
    }
    if (!folder.startsWith(u'/'))
        return QStringLiteral("The %1 \"%2\" is not a full path: it must start with \"/\".")
            .arg(caption, folder);
    return {};
}

AppPaths AppPaths::compute(const QString& programDir, const QString& home)
{
    AppPaths p;
    p.programDir = programDir.endsWith(u'/') ? programDir : programDir + u'/';
    p.dataDir = home + u'/' + QStringLiteral(".config/Vandrel") + u'/';
    return p;
}

AppPaths AppPaths::fromEnvironment(const QString& programDir)
{
    return compute(programDir, qEnvironmentVariable("HOME"));
}

QByteArray SettingsRecord::pack() const
{
    QByteArray buf(Size, '\0');
    putText(buf, OffOrgname, orgname);
    putText(buf, OffOrgaddress, orgaddress);
    putText(buf, OffOrgcity, orgcity);
    putText(buf, OffOrgstate, orgstate);
    putText(buf, OffOrgzip, orgzip);
    putText(buf, OffOrgphone, orgphone);
    putText(buf, OffOrgcontact, orgcontact);
    putText(buf, OffPrnname, prnname);
    putText(buf, OffDbdir, dbdir);
    putText(buf, OffExpdir, expdir);
    buf[OffReserved] = static_cast<char>(reserved);
    putText(buf, OffDldir, dldir);
    buf[OffDefmode] = static_cast<char>(defmode);
    return buf;
}

bool SettingsRecord::unpack(const QByteArray& data, SettingsRecord& out)
{
    if (data.size() < OldSize)
        return false;
    SettingsRecord r;
    r.orgname = getText(data, OffOrgname);
    r.orgaddress = getText(data, OffOrgaddress);
    r.orgcity = getText(data, OffOrgcity);
    r.orgstate = getText(data, OffOrgstate);
    r.orgzip = getText(data, OffOrgzip);
    r.orgphone = getText(data, OffOrgphone);
    r.orgcontact = getText(data, OffOrgcontact);
    r.prnname = getText(data, OffPrnname);
    r.dbdir = getText(data, OffDbdir);
    r.expdir = getText(data, OffExpdir);
    r.reserved = static_cast<quint8>(data.at(OffReserved));
    r.dldir = getText(data, OffDldir);
    // The old layout has no defmode: it was written before HAM existed, so GMRS.
    r.defmode = data.size() >= Size ? static_cast<quint8>(data.at(OffDefmode)) : 0;
    out = std::move(r);
    return true;
}

QByteArray SettingsRecord::fit(const QString& text)
{
    return cutToField(text.toUtf8());
}

Settings::Settings(AppPaths paths, RunState& run) : m_paths(std::move(paths)), m_run(run) {}

void Settings::loadcfg()
{
    const QString cfgPath = cfgFile(m_paths);
    m_notices.clear();
    bool usable = false;
    if (QFileInfo::exists(cfgPath)) {
        QFile f(cfgPath);
        // The file holds the club's settings: one that is there but cannot be read (no
        // permission, a read error) is reported and left alone, never replaced by defaults.
        if (!f.open(QIODevice::ReadOnly))
            throw IoError(unreadableText(cfgPath, f.errorString()));
        m_rec = SettingsRecord{};
        // A longer file gives its first record; a 2817-byte one is the old layout.
        const QByteArray data = f.read(SettingsRecord::Size);
        if (f.error() != QFileDevice::NoError)
            throw IoError(unreadableText(cfgPath, f.errorString()));
        usable = SettingsRecord::unpack(data, m_rec);
    }

    if (usable) {
        // A folder that is not a full path would be made wherever the program was started.
        QStringList replaced;
        for (const FolderSetting& folder : folderSettings(m_paths)) {
            QByteArray& value = m_rec.*folder.field;
            const QString caption = QLatin1String(folder.caption);
            QString problem = isUtf8(value)
                                  ? folderSettingProblem(caption, SettingsRecord::text(value))
                                  : QStringLiteral("The %1 is not readable text.").arg(caption);
            if (problem.isEmpty())
                continue;
            replaced << problem + QStringLiteral(" Vandrel uses %1 in its place.")
                                      .arg(folder.defaultValue);
            value = SettingsRecord::fit(folder.defaultValue);
        }
        if (!replaced.isEmpty())
            m_notices = QStringLiteral("The settings file %1 names a folder that cannot be "
                                       "used.\n\n")
                            .arg(cfgPath) +
                        replaced.join(u'\n');
        m_run.setupNeeded = m_rec.dbdir.isEmpty();
    } else {
        // Missing or too short: start over from the defaults.
        if (QFileInfo::exists(cfgPath) && !QFile::remove(cfgPath))
            throw IoError(QStringLiteral("Cannot delete \"%1\"").arg(cfgPath));
        m_run.setupNeeded = true;
        m_rec.expdir = SettingsRecord::fit(m_paths.dataDir + QStringLiteral("export") + u'/');
        m_rec.dldir = SettingsRecord::fit(m_paths.dataDir + QStringLiteral("download") + u'/');
        m_rec.dbdir = SettingsRecord::fit(m_paths.dataDir);
    }

    if (usable) {
        save();
    } else {
        // The defaults are not written: a file on disk would count as settings the operator
        // saved, and a start whose Organization window was closed unsaved would not ask again.
        makeDirectories();
        m_run.exportPath = SettingsRecord::text(m_rec.expdir);
    }
    m_run.setServiceFromDefmode(m_rec.defmode);
}

void Settings::save()
{
    makeDirectories();

    const QString cfgPath = cfgFile(m_paths);
    // Settings that could not be read are not to be overwritten by whatever is in memory.
    if (const QString problem = unreadableProblem(m_paths); !problem.isEmpty())
        throw IoError(problem);
    QSaveFile f(cfgPath);
    const QByteArray bytes = m_rec.pack();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        throw IoError(QStringLiteral("Cannot write \"%1\": %2").arg(cfgPath, f.errorString()));
    }
    m_run.exportPath = SettingsRecord::text(m_rec.expdir);
}

void Settings::makeDirectories()
{
    const QString dbdir = SettingsRecord::text(m_rec.dbdir);
    const QString dldir = SettingsRecord::text(m_rec.dldir);
    const QString expdir = SettingsRecord::text(m_rec.expdir);

    // The windows refuse such folders; this keeps any other caller from making one.
    for (const FolderSetting& folder : folderSettings(m_paths)) {
        const QString problem = folderSettingProblem(QLatin1String(folder.caption),
                                                     SettingsRecord::text(m_rec.*folder.field));
        if (!problem.isEmpty())
            throw IoError(problem);
    }

    makeDirectory(dbdir);
    makeDirectory(dldir);
    // The service folders are appended without a separator, as every reader of dldir does.
    // With no download directory set they would land in the working directory: skip them.
    if (!dldir.isEmpty()) {
        makeDirectory(dldir + QStringLiteral("gmrs"));
        makeDirectory(dldir + QStringLiteral("ham"));
    }
    makeDirectory(expdir);
}

QString Settings::unreadableProblem(const AppPaths& paths)
{
    const QString cfgPath = cfgFile(paths);
    if (!QFileInfo::exists(cfgPath))
        return {};
    QFile f(cfgPath);
    if (f.open(QIODevice::ReadOnly))
        return {};
    return unreadableText(cfgPath, f.errorString());
}

void resetfiles(const AppPaths& paths)
{
    const QStringList names{QStringLiteral("net.db"), QStringLiteral("net.cfg"),
                            QStringLiteral("fcc.db")};
    for (const QString& name : names) {
        // A database goes with its log and journal: SQLite would replay them into the
        // fresh copy of the template and bring the old rows back.
        if (name.endsWith(QLatin1String(".db"))) {
            removeDatabaseFile(paths.file(name));
            continue;
        }
        QFile f(paths.file(name));
        if (f.exists() && !f.remove())
            throw IoError(
                QStringLiteral("Cannot delete \"%1\": %2").arg(f.fileName(), f.errorString()));
    }
}

bool wantsReset(const QStringList& arguments)
{
    return arguments.size() >= 2 && uppercase(arguments.at(1)) == QStringLiteral("NEW");
}

} // namespace vandrel
