/*
 * Keeps a queue of row writes in a local SQLite file until they have been sent to the server.
 * addChange() stores a write as JSON text, pending() returns the queue in the order it was filled,
 * and sent() takes a row out while noting the identifier the server gave it. Rows that cannot be
 * read back move to a second table instead of being lost. Changes queued for a row the server has
 * not numbered yet name it by a provisional identifier, which the assigned table translates later.
 */
#include "core/data/outbox.h"

#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/schema.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace vandrel::data {

namespace {

// The steps build on each other: step 4 drops the sending column that step 3 adds, and the
// statements below use op and target from step 3. A change to the tables therefore belongs in a
// new step at the end, not in one that existing files have already run.
const QList<Migration>& outboxMigrations()
{
    static const QList<Migration> steps{
        {1, QStringLiteral("CREATE TABLE outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT "
                           "NOT NULL UNIQUE, tbl TEXT NOT NULL, fields TEXT NOT NULL, vals TEXT "
                           "NOT NULL)")},
        {2, QStringLiteral("CREATE TABLE setaside (seq INTEGER NOT NULL, uid TEXT, tbl TEXT, "
                           "fields TEXT, vals TEXT, reason TEXT NOT NULL, at TEXT NOT NULL)")},
        // Every write goes through the queue, not only new check-ins: an update or a deletion
        // names its row (target); a new row once sent leaves the server's identifier behind
        // for the changes queued after it.
        {3, QStringLiteral("ALTER TABLE outbox ADD COLUMN op TEXT NOT NULL DEFAULT 'insert';"
                           "ALTER TABLE outbox ADD COLUMN target INTEGER NOT NULL DEFAULT 0;"
                           "ALTER TABLE outbox ADD COLUMN sending INTEGER NOT NULL DEFAULT 0;"
                           "ALTER TABLE setaside ADD COLUMN op TEXT;"
                           "ALTER TABLE setaside ADD COLUMN target INTEGER;"
                           "CREATE INDEX outbox_target ON outbox (target);"
                           "CREATE TABLE assigned (provisional INTEGER PRIMARY KEY, rowid INTEGER "
                           "NOT NULL)")},
        // The sender folds changes into a new row itself: the station only ever adds.
        {4, QStringLiteral("ALTER TABLE outbox DROP COLUMN sending")},
    };
    return steps;
}

// Keeps just the types JSON can carry. Dates become text and stay text when read back, and a
// floating-point value falls to the default and is written as text, so a JSON number in the queue
// is a whole number. Null and invalid values both become JSON null.
QJsonValue toJson(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::QDateTime:
        return dateTimeToText(v.toDateTime());
    default:
        return v.toString();
    }
}

// These words are stored in the file and compared in readRow(), so changing one would make rows
// already queued read as inserts.
const char* opText(OutboxRow::Op op)
{
    switch (op) {
    case OutboxRow::Op::Insert:
        return "insert";
    case OutboxRow::Op::Update:
        return "update";
    case OutboxRow::Op::Delete:
        return "delete";
    }
    return "insert";
}

QString valuesText(const QVariantList& values)
{
    QJsonArray vals;
    for (const QVariant& v : values)
        vals.append(toJson(v));
    return QString::fromUtf8(QJsonDocument(vals).toJson(QJsonDocument::Compact));
}

QString fieldsText(const QStringList& fields)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(fields)).toJson(QJsonDocument::Compact));
}

// readRow() fetches by position, from 0 for seq to 6 for target. A column added or moved here must
// be changed there too.
const QString RowColumns = QStringLiteral("seq, uid, tbl, fields, vals, op, target");

// The reverse of toJson(): numbers return as qint64, and JSON null returns as an invalid QVariant.
QVariant fromJson(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return static_cast<qint64>(v.toDouble());
    case QJsonValue::String:
        return v.toString();
    default:
        return {};
    }
}

// A JSON array as written by add(); false when the text is not one.
bool parseArray(const QString& text, QJsonArray* array)
{
    // The array is filled only on success; on a false result the caller's array is left as it was.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    *array = doc.array();
    return true;
}

} // namespace

// Leaves the database either ready for use or closed: if a step fails, the file is closed and the
// error passed on.
void Outbox::open(const QString& path, Sync sync)
{
    m_db.open(path);
    try {
        migrate(m_db, outboxMigrations());
        // Write-ahead logging lets one connection read the queue while another writes to it.
        m_db.exec(QStringLiteral("PRAGMA journal_mode = WAL;"));
        // SQLite does not save this setting in the file, so it has to be made each time the queue
        // is opened.
        setSync(sync);
        // The server's identifiers are kept for the rows still to be changed; a new run
        // knows the others by the server's identifiers.
        m_db.exec(QStringLiteral("DELETE FROM assigned WHERE provisional NOT IN (SELECT target "
                                 "FROM outbox)"));
    } catch (...) {
        m_db.close();
        throw;
    }
}

void Outbox::leaveCheckpointsToSender()
{
    // Zero turns off automatic checkpoints for this connection. Its commits then never pause to
    // copy the log into the database, but the log grows until another connection makes a
    // checkpoint.
    m_db.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
}

void Outbox::setSync(Sync sync)
{
    // With write-ahead logging, FULL flushes the log at each commit, so a queued row survives a
    // power cut. NORMAL is quicker but may lose the last commits then, without damaging the file.
    m_db.exec(sync == Sync::Full ? QStringLiteral("PRAGMA synchronous = FULL")
                                 : QStringLiteral("PRAGMA synchronous = NORMAL"));
}

qint64 Outbox::add(const QString& uid, const QString& table, const QStringList& fields,
                   const QVariantList& values)
{
    // The target is 0 because a new row is known by its own sequence number and names no other
    // row.
    return addChange(OutboxRow::Op::Insert, uid, table, 0, fields, values);
}

// Opens no transaction, so a caller can group several changes between begin() and commit(). The
// uid must be new to the queue, as the table's UNIQUE rule rejects a second one. The result is the
// row's seq, which SQLite uses as the rowid of this table.
qint64 Outbox::addChange(OutboxRow::Op op, const QString& uid, const QString& table, qint64 target,
                         const QStringList& fields, const QVariantList& values)
{
    Statement st = m_db.prepare(QStringLiteral(
        "INSERT INTO outbox (uid, tbl, fields, vals, op, target) VALUES (?, ?, ?, ?, ?, ?)"));
    st.bindAll({uid, table, fieldsText(fields), valuesText(values), QString::fromLatin1(opText(op)),
                target});
    st.run();
    return m_db.lastInsertRowId();
}

namespace {

// The row at the statement's current step (RowColumns).
OutboxRow readRow(const Statement& st, const QString& path)
{
    OutboxRow row;
    row.seq = st.integer(0);
    row.uid = st.text(1);
    row.table = st.text(2);
    const QString op = st.text(5);
    // An unknown word counts as an insert, which is also the column's default for rows queued
    // before op existed.
    row.op = op == u"update"   ? OutboxRow::Op::Update
             : op == u"delete" ? OutboxRow::Op::Delete
                               : OutboxRow::Op::Insert;
    row.target = st.integer(6);
    QJsonArray fields;
    QJsonArray values;
    // If the fields do not parse, the values are not tried. A readable row must also have as many
    // values as fields, and at least one field unless it is a deletion, which needs no more than
    // its target.
    const bool readable = parseArray(st.text(3), &fields) && parseArray(st.text(4), &values);
    for (const auto& f : std::as_const(fields))
        row.fields << f.toString();
    for (const auto& v : std::as_const(values))
        row.values << fromJson(v);
    // A row that cannot be read back is told, never dropped: it is a station's check-in.
    if (!readable || (row.fields.isEmpty() && row.op != OutboxRow::Op::Delete) ||
        row.fields.size() != row.values.size())
        throw DbError(path + QStringLiteral(": the queued row ") + row.uid +
                      QStringLiteral(" is damaged"));
    return row;
}

} // namespace

// One damaged row does not hold up the rest: it is noted, moved to setaside, and reported through
// setAsideNow when the caller passes a list. The rows returned are all readable.
std::vector<OutboxRow> Outbox::pending(QStringList* setAsideNow)
{
    std::vector<OutboxRow> rows;
    struct Damaged
    {
        qint64 seq;
        QString name;
        QString reason;
    };
    std::vector<Damaged> damaged;
    {
        // The statement lives in its own block so that it is gone before setAside() deletes from
        // the table it was reading.
        Statement st = m_db.prepare(QStringLiteral("SELECT ") + RowColumns +
                                    QStringLiteral(" FROM outbox ORDER BY seq"));
        while (st.step()) {
            try {
                rows.push_back(readRow(st, m_db.path()));
            } catch (const DbError& e) {
                // What the operator can still recognise of it: the start of its values.
                const QString values = st.text(4).left(60);
                damaged.push_back({st.integer(0),
                                   QStringLiteral("The queued row ") +
                                       QString::number(st.integer(0)) + QStringLiteral(" (") +
                                       values + u')',
                                   e.text()});
            }
        }
    }
    // Each damaged row is moved in its own transaction, so those already moved stay moved if a
    // later one fails and throws.
    for (const Damaged& d : damaged) {
        setAside(d.seq, d.reason);
        if (setAsideNow)
            setAsideNow->append(d.name + QStringLiteral(" is damaged and was set aside in ") +
                                m_db.path() + u'.');
    }
    return rows;
}

OutboxSnapshot Outbox::snapshot()
{
    OutboxSnapshot snap;
    // The rows first: a row a sender finishes meanwhile is then both waiting and numbered,
    // never neither.
    snap.rows = pending();
    // Maps provisional identifiers to the server's, so a reader can match a queued change with a
    // row the server has numbered.
    Statement st = m_db.prepare(QStringLiteral("SELECT provisional, rowid FROM assigned"));
    while (st.step())
        snap.serverRowid.insert(st.integer(0), st.integer(1));
    return snap;
}

// Empty when the row has left the queue. Unlike pending(), this throws DbError for a damaged row
// and leaves it in place.
std::optional<OutboxRow> Outbox::find(qint64 seq)
{
    Statement st = m_db.prepare(QStringLiteral("SELECT ") + RowColumns +
                                QStringLiteral(" FROM outbox WHERE seq = ?"));
    st.bind(1, seq);
    if (!st.step())
        return std::nullopt;
    return readRow(st, m_db.path());
}

// Notes the server's identifier and removes the row in one transaction. Separated, a crash in
// between could leave a row that is sent twice, or later changes whose provisional target can no
// longer be translated. folded lists queued changes already merged into this row, which must go
// with it or they would be sent again.
void Outbox::sent(const OutboxRow& row, qint64 serverRowid, const std::vector<qint64>& folded)
{
    // IMMEDIATE takes the write lock at the start, so a busy database shows up here and not
    // halfway through.
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        Statement keep = m_db.prepare(
            QStringLiteral("INSERT OR REPLACE INTO assigned (provisional, rowid) VALUES (?, ?)"));
        keep.bindAll({row.rowid(), serverRowid});
        keep.run();
        Statement drop = m_db.prepare(QStringLiteral("DELETE FROM outbox WHERE seq = ?"));
        drop.bind(1, row.seq);
        drop.run();
        for (const qint64 seq : folded) {
            // SQLite refuses new bindings on a statement that has run until it is reset.
            drop.reset();
            drop.bind(1, seq);
            drop.run();
        }
        m_db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

// Removes rows without noting any server identifier. They go together or not at all; an empty list
// commits an empty transaction.
void Outbox::drop(const std::vector<qint64>& seqs)
{
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        Statement drop = m_db.prepare(QStringLiteral("DELETE FROM outbox WHERE seq = ?"));
        for (const qint64 seq : seqs) {
            drop.reset();
            drop.bind(1, seq);
            drop.run();
        }
        m_db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

// Empty when the server has not numbered the row yet, or when open() has cleared the entry because
// no queued change named it.
std::optional<qint64> Outbox::serverRowid(qint64 provisional)
{
    const QVariant v = m_db.scalar(
        QStringLiteral("SELECT rowid FROM assigned WHERE provisional = ?"), {provisional});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// Groups calls to addChange() and remove(). SQLite does not nest transactions, so sent(), drop()
// and setAside(), which begin their own, must not be called before commit(); the same goes for
// pending(), which may call setAside().
void Outbox::begin()
{
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Outbox::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
}

// Does nothing when no row has this uid.
void Outbox::remove(const QString& uid)
{
    Statement st = m_db.prepare(QStringLiteral("DELETE FROM outbox WHERE uid = ?"));
    st.bind(1, uid);
    st.run();
}

// The copy and the deletion share a transaction, so the row is always in exactly one of the two
// tables. A seq that is not queued copies and deletes nothing.
void Outbox::setAside(qint64 seq, const QString& reason)
{
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        Statement copy = m_db.prepare(
            QStringLiteral("INSERT INTO setaside (seq, uid, tbl, fields, vals, op, target, reason, "
                           "at) SELECT seq, uid, tbl, fields, vals, op, target, ?, ? FROM outbox "
                           "WHERE seq = ?"));
        // Bound in the order of the question marks: the two in the select list come before the one
        // in the condition.
        copy.bindAll({reason, dateTimeToText(QDateTime::currentDateTime()), seq});
        copy.run();
        Statement drop = m_db.prepare(QStringLiteral("DELETE FROM outbox WHERE seq = ?"));
        drop.bind(1, seq);
        drop.run();
        m_db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

int Outbox::setAsideCount()
{
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM setaside")).toInt();
}

QString Outbox::describe(const OutboxRow& row)
{
    // A field the row does not carry gives an empty text, so rows of other tables and deletions
    // can be described too.
    const auto value = [&row](const QString& field) {
        const qsizetype at = row.fields.indexOf(field);
        return at >= 0 && at < row.values.size() ? row.values.at(at).toString() : QString();
    };
    const QString call = value(field::checkins::callsign);
    // Stored as "yyyy-MM-dd HH:mm:ss.zzz": the time of day is what the operator saw.
    const QString taken = value(field::checkins::checkedIn).mid(11, 8);
    // From "2031-05-04 19:42:07.250" the eight characters from position 11 are "19:42:07", shown
    // in brackets after the call. Without a call sign the uid names the row, and without a time
    // the brackets are left out.
    QString name = call.isEmpty() ? QStringLiteral("the queued row ") + row.uid : call;
    if (!taken.isEmpty())
        name += QStringLiteral(" (") + taken + u')';
    return name;
}

int Outbox::count()
{
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM outbox")).toInt();
}

int Outbox::countNew(const QString& table)
{
    // A new row's provisional identifier is its seq plus provisionalRowidBase. An insert with seq
    // 5 is therefore not counted when a queued deletion targets the base plus 5: the row was added
    // and removed again before it was sent.
    return m_db
        .scalar(QStringLiteral("SELECT count(*) FROM outbox o WHERE op = 'insert' AND tbl = ? AND "
                               "NOT EXISTS (SELECT 1 FROM outbox d WHERE d.op = 'delete' AND "
                               "d.target = o.seq + ?)"),
                {table, provisionalRowidBase})
        .toInt();
}

} // namespace vandrel::data
