#include "core/licence/licenceimport.h"

#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/licencetable.h"
#include "core/data/schema.h"
#include "core/licence/licencefile.h"
#include "core/text/texthelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <array>
#include <future>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace vandrel::licence {

namespace {

// Entity fields 1-23 fill the first 23 columns; header fields 6-10 (status, service, grant,
// expiry and cancellation dates) the next five; the amateur file's fields 6 and 16 (operator
// class, previous call sign) the last two.
constexpr int EnFields = 23;
constexpr int HdFields = 10;
constexpr int HdFirstUsed = 6;
constexpr int HdGrantDate = 8;
constexpr int AmFields = 16;
constexpr int AmClass = 6;
constexpr int AmPreviousCall = 16;
constexpr int SysidField = 2;
constexpr int StateField = 18;

// What an empty field is bound to: text of no bytes at an address that stays valid.
constexpr char kEmptyField[] = "";

constexpr int HdUsed = HdFields - HdFirstUsed + 1;
constexpr int Columns = EnFields + HdUsed + 2;

// A field of a batch: where its bytes are in the batch's bytes.
struct Field
{
    std::size_t offset;
    std::size_t size;
};

// Records read from the files, ready to be bound: the bytes of their fields one after the
// other (as UTF-8), Columns fields a record.
struct Batch
{
    std::string bytes;
    std::vector<Field> fields;
    qint64 linesAfter = 0; // line pairs read up to the end of this batch
    bool atEnd = false;    // no line pairs after this batch

    int records() const { return static_cast<int>(fields.size() / Columns); }
};

// A record's unique system identifier as a number; 0 when the field holds no digits.
std::uint64_t sysidOf(std::string_view field)
{
    std::uint64_t id = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return 0;
        id = id * 10 + std::uint64_t(c - '0');
    }
    return id;
}

// "mm/dd/yyyy" as yyyymmdd, 0 for anything else.
int dateKey(std::string_view date)
{
    if (date.size() != 10 || date[2] != '/' || date[5] != '/')
        return 0;
    int key = 0;
    for (const int i : {6, 7, 8, 9, 0, 1, 3, 4}) {
        if (date[i] < '0' || date[i] > '9')
            return 0;
        key = key * 10 + (date[i] - '0');
    }
    return key;
}

// Reads the paired lines of EN.dat and HD.dat a batch at a time, with the AM.dat line of the
// same licence where there is one: splits them into fields, drops the records of other states
// and makes every field UTF-8.
class RecordReader
{
public:
    RecordReader(LicenceFile& en, LicenceFile& hd, LicenceFile* am, qint64 pairs,
                 std::vector<std::string> states)
        : m_en(en), m_hd(hd), m_am(am), m_pairs(pairs), m_states(std::move(states))
    {
        advanceAm();
    }

    // The newest grant date read so far, as yyyymmdd (0 before any).
    int newestGrant() const { return m_newestGrant; }

    void fill(Batch& batch)
    {
        // About 1 MB of fields (more only for lines far longer than a record); a state filter
        // that keeps few records still hands a batch over every so many lines, so that the
        // progress moves on.
        constexpr int MaxRecords = 4096;
        constexpr int MaxLines = 16384;
        constexpr std::size_t MaxBytes = 4 << 20;
        batch.bytes.clear();
        batch.fields.clear();
        batch.atEnd = false;
        std::string_view enLine, hdLine;
        std::string_view enf[EnFields], hdf[HdFields];
        for (int scanned = 0;
             scanned < MaxLines && batch.records() < MaxRecords && batch.bytes.size() < MaxBytes;
             ++scanned) {
            // A file shorter than counted: the pairs read are all there is.
            if (m_line >= m_pairs || !m_en.next(enLine) || !m_hd.next(hdLine)) {
                batch.atEnd = true;
                break;
            }
            ++m_line;
            splitFields(enLine, enf, EnFields);
            // Found before the state filter, so that the amateur file keeps step.
            const bool withAm = matchAm(sysidOf(enf[SysidField - 1]));
            if (!m_states.empty()) {
                const std::string_view state = enf[StateField - 1];
                if (std::find(m_states.begin(), m_states.end(), state) == m_states.end())
                    continue;
            }
            splitFields(hdLine, hdf, HdFields);
            m_newestGrant = std::max(m_newestGrant, dateKey(hdf[HdGrantDate - 1]));
            const std::string_view amClass = withAm ? m_amf[AmClass - 1] : std::string_view();
            const std::string_view amPrevious =
                withAm ? m_amf[AmPreviousCall - 1] : std::string_view();
            const bool ascii =
                isAscii(enLine) && isAscii(hdLine) && isAscii(amClass) && isAscii(amPrevious);
            const auto add = [&](std::string_view field) {
                const std::size_t from = batch.bytes.size();
                if (ascii || isUtf8(field))
                    batch.bytes.append(field);
                else
                    appendAsUtf8(field, batch.bytes);
                batch.fields.push_back({from, batch.bytes.size() - from});
            };
            for (const std::string_view field : enf)
                add(field);
            for (int k = 0; k < HdUsed; ++k)
                add(hdf[HdFirstUsed - 1 + k]);
            add(amClass);
            add(amPrevious);
            if (withAm)
                advanceAm();
        }
        if (m_line >= m_pairs)
            batch.atEnd = true;
        batch.linesAfter = m_line;
    }

private:
    // The FCC writes the files of a set in ascending order of the system identifier, and the
    // amateur file holds at most one line a licence: it is read forward past the lines of
    // licences before this one, and its line is taken when it is this licence's. Lines out
    // of that order still pair when they stand in step with EN.dat.
    //
    // A weekly update joins six days' files one after the other, each day in that order of
    // its own: where the identifiers fall back, a day begins. A line that begins the amateur
    // file's next day waits there until EN.dat reaches its next day too.
    bool matchAm(std::uint64_t sysid)
    {
        if (sysid < m_enSysid)
            m_amHeld = false;
        m_enSysid = sysid;
        while (m_amPending && !m_amHeld && m_amSysid < sysid)
            advanceAm();
        return m_amPending && !m_amHeld && m_amSysid == sysid;
    }

    void advanceAm()
    {
        const std::uint64_t before = m_amSysid;
        m_amPending = m_am && m_am->next(m_amLine);
        if (m_amPending) {
            splitFields(m_amLine, m_amf, AmFields);
            m_amSysid = sysidOf(m_amf[SysidField - 1]);
            m_amHeld = m_amSysid < before;
        }
    }

    LicenceFile& m_en;
    LicenceFile& m_hd;
    LicenceFile* m_am;
    qint64 m_pairs;
    std::vector<std::string> m_states;
    qint64 m_line = 0;
    int m_newestGrant = 0;
    // The amateur file's next unused line, its fields and identifier; the views stay valid
    // until the file is read again.
    bool m_amPending = false;
    std::string_view m_amLine;
    std::string_view m_amf[AmFields];
    std::uint64_t m_amSysid = 0;
    bool m_amHeld = false;
    std::uint64_t m_enSysid = 0;
};

// Throttles the progress callback to one call per interval; cheap enough to ask per batch.
class Ticker
{
public:
    Ticker(const ImportProgress& progress, int intervalMs, qint64 total)
        : m_progress(progress), m_intervalMs(intervalMs), m_total(total)
    {
        m_clock.start();
    }

    void now(qint64 done)
    {
        if (m_progress)
            m_progress(done, m_total);
        m_last = m_clock.elapsed();
    }
    void maybe(qint64 done)
    {
        if (m_progress && m_clock.elapsed() - m_last >= m_intervalMs)
            now(done);
    }

private:
    const ImportProgress& m_progress;
    int m_intervalMs;
    qint64 m_total;
    qint64 m_last = 0;
    QElapsedTimer m_clock;
};

extern "C" int stopWhenCancelled(void* flag)
{
    // Non-zero makes SQLite stop the statement with SQLITE_INTERRUPT.
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

// Lets a cancel stop long statements (emptying a table, making an index) part way.
class CancelWatch
{
public:
    CancelWatch(sqlite3* db, const std::atomic<bool>* cancel) : m_db(cancel ? db : nullptr)
    {
        if (m_db)
            sqlite3_progress_handler(m_db, 50000, stopWhenCancelled,
                                     const_cast<std::atomic<bool>*>(cancel));
    }
    ~CancelWatch()
    {
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    sqlite3* m_db;
};

// The one insert of a run, prepared once and run for every record.
data::Statement prepareInsert(data::Connection& feds, const QString& table)
{
    QString sql = QStringLiteral("INSERT INTO ") + data::quotedName(table) + QStringLiteral(" (") +
                  data::licenceColumns().join(QStringLiteral(", ")) + QStringLiteral(") VALUES (");
    for (int i = 1; i <= Columns; ++i)
        sql += (i > 1 ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(i);
    sql += u')';
    return data::Statement(feds, sql, {.persistent = true});
}

struct SavedIndex
{
    QString name;
    QString sql;
    bool unique;
};

QList<SavedIndex> indexesOf(data::Connection& feds, const QString& table)
{
    QList<SavedIndex> out;
    // Only indexes made by CREATE INDEX: those of constraints go with the table itself.
    data::Statement st(feds, QStringLiteral("SELECT i.name, m.sql, i.\"unique\" FROM "
                                            "pragma_index_list(?1) i JOIN sqlite_master m ON "
                                            "m.name = i.name WHERE i.origin = 'c' AND m.sql IS "
                                            "NOT NULL ORDER BY i.name"));
    st.bind(1, table);
    while (st.step())
        out.append({st.text(0), st.text(1), st.integer(2) != 0});
    return out;
}

// Makes the indexes of a bulk load once its rows are in. The load's big cache would make this
// slow: with a cache of millions of pages SQLite's sorter sorts every key in one in-memory
// list, while a small cache makes it sort cache-sized runs, in helper threads, and merge them.
void makeIndexes(data::Connection& feds, const QList<SavedIndex>& indexes)
{
    if (indexes.isEmpty())
        return;
    const int helpers = std::clamp(QThread::idealThreadCount(), 1, 4);
    feds.exec(QStringLiteral("PRAGMA cache_size = 2000"));
    feds.exec(QStringLiteral("PRAGMA threads = ") + QString::number(helpers));
    for (const SavedIndex& index : indexes)
        feds.exec(index.sql);
}

void dropIndexes(data::Connection& feds, const QList<SavedIndex>& indexes)
{
    for (const SavedIndex& index : indexes)
        feds.exec(QStringLiteral("DROP INDEX ") + data::quotedName(index.name));
}

// The indexes kept up to date while the rows go in, or else made once they are all in. A
// unique index must refuse rows as they come. Any other is made at the end, a partial one (the
// previous call signs, held by a row in five) too: kept up to date, its keys go in at random
// places of a tree that outgrows the load's page cache, whose pages the rows stream through,
// so that ever more of its pages are written, dropped and read again (at 3 million rows this
// took longer than another pass over the table that sorts its keys).
QList<SavedIndex> keptDuringLoad(const QList<SavedIndex>& indexes, bool kept)
{
    QList<SavedIndex> out;
    for (const SavedIndex& index : indexes) {
        if (index.unique == kept)
            out.append(index);
    }
    return out;
}

// Where a Full import keeps the rows it replaces until its new rows are complete.
QString previousName(const QString& table)
{
    return table + QStringLiteral("_previous");
}

// Keeps the newest grant date of the table's data: a Full run's own, a Weekly run's or the
// one before, whichever is newer.
void noteNewestGrant(data::Connection& feds, const QString& table, int newest, bool full)
{
    if (newest == 0 && !full)
        return;
    const QString date = newest == 0 ? QString()
                                     : QStringLiteral("%1-%2-%3")
                                           .arg(newest / 10000, 4, 10, QLatin1Char('0'))
                                           .arg(newest / 100 % 100, 2, 10, QLatin1Char('0'))
                                           .arg(newest % 100, 2, 10, QLatin1Char('0'));
    data::Statement st(feds, full ? QStringLiteral("INSERT OR REPLACE INTO licence_data "
                                                   "(tablename, newest) VALUES (?1, ?2)")
                                  : QStringLiteral("INSERT INTO licence_data (tablename, newest) "
                                                   "VALUES (?1, ?2) ON CONFLICT (tablename) DO "
                                                   "UPDATE SET newest = max(coalesce(newest, ''), "
                                                   "excluded.newest)"));
    st.bind(1, table);
    st.bind(2, date.isEmpty() ? QVariant() : QVariant(date));
    st.run();
}

// Upper-case state codes as the bytes an EN line holds.
std::vector<std::string> stateBytes(const QStringList& states)
{
    std::vector<std::string> out;
    for (const QString& s : states)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

QString importCancelledMessage()
{
    return QStringLiteral("Import cancelled. The FCC database is as it was before the update.");
}

QString importRunningMessage()
{
    return QStringLiteral("The FCC database is being updated. Licence look-ups work again when "
                          "the import is over.");
}

ImportResult LicenceImport::run(const QString& dir, const ImportOptions& options)
{
    QElapsedTimer clock;
    clock.start();
    ImportResult result;

    // Both files are opened and read through before the database is touched: a file that
    // cannot be read stops the run here with nothing changed.
    LicenceFile en(dir + QStringLiteral("EN.dat"));
    LicenceFile hd(dir + QStringLiteral("HD.dat"));
    // The amateur file is read where it is there: older file sets and GMRS come without it.
    LicenceFile am(dir + QStringLiteral("AM.dat"));
    qint64 n = 0;
    try {
        if (!en.open() || !hd.open())
            return result;
        n = std::min(en.countLines(), hd.countLines());
    } catch (const IoError&) {
        return result;
    }
    const bool withAm = am.open();
    result.filesFound = true;

    Ticker ticker(m_progress, m_intervalMs, n);
    // Closing the connection rolls back whatever its transaction holds.
    data::Connection feds;
    const QString table = tableName(options.service);
    try {
        // Only this thread uses the connection (SQLite's sorter threads have locks of their
        // own).
        feds.openExisting(m_path, table, data::Connection::Locking::OneThread);
        // Rows of this layout go into a file of a version this program knows.
        data::migrate(feds, data::licenceMigrations());
        // The whole run is one transaction under the rollback journal: a failure, or a process
        // killed at any moment (the commit included), leaves the file whole, with the rows it
        // had before or with all the new ones. Rows go into pages the file did not use before
        // the run (new or free ones), which SQLite does not copy into the journal, so the
        // journal stays small. The synchronous level NORMAL syncs it before the file changes.
        // SQLite refuses to change the sync level inside a transaction, so the settings
        // come first.
        feds.exec(QStringLiteral("PRAGMA journal_mode = Delete"));
        feds.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // 32 MB of pages, whatever the size of the files: rows go in at the end of the table,
        // so a page once full is not needed again and goes to the file while the load goes on
        // (new pages, so not through the journal).
        feds.exec(QStringLiteral("PRAGMA cache_size = -32768"));
        // The sorter that makes the indexes at the end keeps everything in one in-memory list
        // when temporary data lives in memory; on file it sorts runs in helper threads. The
        // load itself writes no temporary data.
        feds.exec(QStringLiteral("PRAGMA temp_store = File"));
        ticker.now(0);
        feds.exec(QStringLiteral("BEGIN IMMEDIATE"));

        const QList<SavedIndex> indexes = indexesOf(feds, table);
        QList<SavedIndex> later; // made once the rows are in
        const bool full = options.kind == RunState::UpdateKind::Full;
        if (full) {
            // The rows to be replaced move aside under another name and stay until the
            // commit; the table is made again from its own definition. Freeing their pages
            // only at the end keeps the new rows out of them, and so out of the journal.
            const QString definition =
                feds.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' "
                                           "AND name = ?1 COLLATE NOCASE"),
                            {table})
                    .toString();
            CancelWatch watch(feds.handle(), m_cancel);
            feds.exec(QStringLiteral("DROP TABLE IF EXISTS ") +
                      data::quotedName(previousName(table)));
            feds.exec(QStringLiteral("ALTER TABLE ") + data::quotedName(table) +
                      QStringLiteral(" RENAME TO ") + data::quotedName(previousName(table)));
            feds.exec(definition);
            // The indexes kept during the load go from the old rows to the new table.
            const QList<SavedIndex> kept = keptDuringLoad(indexes, true);
            dropIndexes(feds, kept);
            for (const SavedIndex& index : kept)
                feds.exec(index.sql);
            later = keptDuringLoad(indexes, false);
        } else {
            // Making an index over sorted keys once is far cheaper than keeping it up to date
            // row by row; a small weekly addition to a big table keeps its indexes.
            const qint64 existing =
                feds.scalar(QStringLiteral("SELECT count(*) FROM ") + data::quotedName(table))
                    .toLongLong();
            if (n > existing)
                later = keptDuringLoad(indexes, false);
        }
        // The old rows still hold the names of the indexes to be made.
        dropIndexes(feds, later);

        {
            data::Statement insert = prepareInsert(feds, table);
            RecordReader reader(en, hd, withAm ? &am : nullptr, n, stateBytes(options.states));
            Batch current, next;
            std::array<bool, Columns> boundEmpty{};
            reader.fill(current);
            qint64 linesBefore = 0;
            for (;;) {
                if (cancelled()) {
                    // The reader is idle between batches: nothing reads ahead now.
                    feds.rollback();
                    result.cancelled = true;
                    return result;
                }
                // The next batch is read while this one is stored.
                std::future<void> ahead;
                if (!current.atEnd)
                    ahead = std::async(std::launch::async, [&reader, &next] { reader.fill(next); });
                ticker.maybe(linesBefore);
                const char* bytes = current.bytes.data();
                const int records = current.records();
                for (int r = 0; r < records; ++r) {
                    const Field* fields = current.fields.data() + std::size_t(r) * Columns;
                    // The batch's bytes stay put until the row is stored. An empty field is
                    // bound to one empty text that never moves, and a binding stays from row
                    // to row, so a column empty in the row before is left as it is: many are
                    // empty in most records, and the calls add up over millions of rows.
                    for (int k = 0; k < Columns; ++k) {
                        if (fields[k].size == 0) {
                            if (!boundEmpty[k])
                                insert.bindText(k + 1, std::string_view(kEmptyField));
                            boundEmpty[k] = true;
                        } else {
                            insert.bindText(
                                k + 1, std::string_view(bytes + fields[k].offset, fields[k].size));
                            boundEmpty[k] = false;
                        }
                    }
                    // A row that breaks a rule of the table is passed over.
                    insert.tryRun();
                }
                result.processed += records;
                linesBefore = current.linesAfter;
                if (!ahead.valid())
                    break;
                ahead.get(); // a file that could not be read ends the run here
                std::swap(current, next);
            }
            result.total = linesBefore;
            ticker.now(linesBefore);
            noteNewestGrant(feds, table, reader.newestGrant(), full);
        }
        {
            reportStage(ImportStage::Indexes);
            CancelWatch watch(feds.handle(), m_cancel);
            makeIndexes(feds, later);
            if (full)
                feds.exec(QStringLiteral("DROP TABLE ") + data::quotedName(previousName(table)));
        }
        // A cancel that came after SQLite last looked (or with no index to make) is still
        // taken here. The commit is not watched: once it has begun, the new rows are what the
        // file holds.
        if (m_mayCommit ? !m_mayCommit() : cancelled()) {
            feds.rollback();
            result.cancelled = true;
            result.processed = 0;
            return result;
        }
        reportStage(ImportStage::Saving);
        feds.exec(QStringLiteral("COMMIT"));
        result.elapsedNs = clock.nsecsElapsed();
    } catch (const DbError& e) {
        feds.rollback();
        if (cancelled()) {
            // SQLite stopped a statement on request: whatever else it says, the run was
            // cancelled, and the rollback kept the rows.
            result.cancelled = true;
            result.processed = 0;
            return result;
        }
        if (data::isDamageCode(feds.lastErrorCode()))
            throw DamagedLicenceDbError(e.text());
        throw;
    }
    return result;
}

ImportResult importLicences(data::DataModule& dm, const QString& dir, const ImportOptions& options,
                            const ImportProgress& progress, int intervalMs)
{
    dm.closeLicenceDb();
    LicenceImport importer(dm.paths().file(QStringLiteral("fcc.db")));
    importer.setProgress(progress, intervalMs);
    ImportResult result;
    try {
        result = importer.run(dir, options);
    } catch (const DamagedLicenceDbError& e) {
        QString notice;
        try {
            notice = reopenAfterImport(dm, e.text());
        } catch (const Error&) {
        }
        if (!notice.isEmpty())
            throw DbError(notice);
        throw;
    } catch (...) {
        // The first failure is the one reported.
        try {
            reopenAfterImport(dm);
        } catch (const Error&) {
        }
        throw;
    }
    reopenAfterImport(dm);
    return result;
}

QString reopenAfterImport(data::DataModule& dm, const QString& damagedFailure)
{
    dm.closeLicenceDb();
    // A file found damaged on the way is set aside, so that the next run starts on a sound
    // one.
    if (!damagedFailure.isEmpty())
        return dm.replaceDamagedLicenceDb(damagedFailure);
    dm.openLicenceDb();
    return {};
}

QString elapsedText(qint64 nanoseconds)
{
    const qint64 hundredths = std::max<qint64>(nanoseconds, 0) / 10'000'000;
    return QString::number(hundredths / 100) + u'.' +
           QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QString importMessage(const ImportResult& result)
{
    return QStringLiteral("Processed  ") + inttotext(result.processed) +
           QStringLiteral(" records, out of ") + inttotext(result.total) +
           QStringLiteral(" total, in about ") + elapsedText(result.elapsedNs) +
           QStringLiteral(" seconds.");
}

void cleardownloads(const QString& dir)
{
    const QDir folder(dir);
    // Hidden files are listed too, so that the name test below is what keeps them.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(u'.'))
            QFile::remove(folder.filePath(name));
    }
}

} // namespace vandrel::licence
