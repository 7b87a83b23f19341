#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace vandrel {

struct RunState;

// The program's paths, computed once before any window exists. Directory values end in "/".
struct AppPaths
{
    QString programDir; // directory of the running executable
    QString dataDir;    // $HOME/.config/Vandrel/

    // home is the value of HOME; an unset HOME counts as empty text.
    static AppPaths compute(const QString& programDir, const QString& home);
    // The same with home taken from the environment variable HOME.
    static AppPaths fromEnvironment(const QString& programDir);
    QString file(const QString& name) const { return dataDir + name; }
};

// The settings record: exactly what net.cfg holds. Texts are kept as the bytes stored
// (UTF-8), at most 255 of them.
struct SettingsRecord
{
    static constexpr int Size = 2818;
    static constexpr int OldSize = 2817;
    static constexpr int TextWidth = 256;

    QByteArray orgname, orgaddress, orgcity, orgstate, orgzip, orgphone, orgcontact;
    QByteArray prnname, dbdir, expdir;
    quint8 reserved = 0;
    QByteArray dldir;
    quint8 defmode = 0;

    // The packed 2818-byte form. A field longer than 255 bytes is cut as fit() cuts.
    QByteArray pack() const;
    // Reads a record of the current (2818) or old (2817, defmode 0) layout from the first
    // bytes of data. Needs at least OldSize bytes; returns false when there are fewer.
    static bool unpack(const QByteArray& data, SettingsRecord& out);

    // UTF-8 text cut to 255 bytes at a character boundary.
    static QByteArray fit(const QString& text);
    static QString text(const QByteArray& field) { return QString::fromUtf8(field); }

    bool operator==(const SettingsRecord&) const = default;
};

// Owns the record for the whole run and its file net.cfg in the data directory.
class Settings
{
public:
    Settings(AppPaths paths, RunState& run);

    SettingsRecord& record() { return m_rec; }
    const SettingsRecord& record() const { return m_rec; }
    const AppPaths& paths() const { return m_paths; }

    // Reads net.cfg (migrating the old layout or taking defaults), writes it back through
    // save, then sets the service mode from defmode. Defaults (no usable file) are not
    // written, only their directories made: net.cfg is there once settings were saved, so
    // that every start asks for them until then. A folder setting of the file that is
    // not a full path is replaced by its default and said in notices(). Throws IoError when
    // net.cfg exists but cannot be read (the file is left as it is) or when save fails.
    void loadcfg();
    // Creates the configured directories that are missing (one level each), then writes
    // the whole record to net.cfg and refreshes the export path. Throws IoError naming the
    // path that failed; the steps after it are not done. A folder that is not a full path
    // is refused, and so is an existing net.cfg that cannot be read: it is not overwritten.
    void save();

    // What the last loadcfg replaced, for the operator to read; empty when nothing was.
    QString notices() const { return m_notices; }

    // The text saying why an existing net.cfg cannot be read; empty when it is missing or
    // readable.
    static QString unreadableProblem(const AppPaths& paths);

private:
    // The first steps of save: the configured directories that are missing, one level each.
    void makeDirectories();

    AppPaths m_paths;
    RunState& m_run;
    SettingsRecord m_rec;
    QString m_notices;
};

// Why a folder setting cannot be used, for a message naming it by caption ("Download
// directory"); empty when it can. Empty means "not set" and is accepted; anything else must
// be a full path starting with "/" and free of control characters, or it would be made
// wherever the program happened to be started.
QString folderSettingProblem(const QString& caption, const QString& folder);

// Deletes net.db, net.cfg and fcc.db from the data directory (the NEW argument). Throws
// IoError when one of them exists and cannot be deleted.
void resetfiles(const AppPaths& paths);

// True when the first command-line argument (after the program name) is NEW in any case.
bool wantsReset(const QStringList& arguments);

} // namespace vandrel
