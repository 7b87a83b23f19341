#include "core/data/datamodule.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/shareddb.h"
#include "core/data/outbox.h"
#include "core/data/recordrules.h"
#include "core/data/records.h"
#include "core/data/schema.h"
#include "core/data/sharedlink.h"
#include "core/files/fileops.h"
#include "core/text/texthelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <type_traits>
#include <variant>

namespace vandrel::data {

namespace {

constexpr int kFirstRows = 40; // a screenful of a grid and more

} // namespace

DataModule::DataModule(AppPaths paths, const Clock& clock, QObject* parent)
    : QObject(parent), members(field::members::table, memberFields(), {{field::members::callsign}}),
      nets(field::nets::table, netFields(), {{field::nets::name}}),
      sessions(field::sessions::table, sessionFields(), {{field::sessions::created, true}}),
      // By arrival: check-ins sent late from an outbox reach the store after later ones.
      checkins(field::checkins::table, checkinFields(), {{field::checkins::checkedIn}}),
      gmrsLicences(field::licences::gmrsTable), hamLicences(field::licences::hamTable),
      m_paths(std::move(paths)), m_clock(clock),
      m_commands(std::make_unique<NetStore>(m_localStore, clock)),
      m_checkinList(std::make_unique<CheckinModel>(*m_commands)),
      m_people(std::make_unique<PeopleModel>(*m_commands)),
      m_nets(std::make_unique<NetsModel>(*m_commands)),
      m_sessionList(std::make_unique<SessionsModel>(*m_commands))
{
    useStore(&m_localStore);
    gmrsLicences.setConnection(&licenceDb);
    hamLicences.setConnection(&licenceDb);
    // Years of sessions and a big roster: start-up shows only the newest session and the
    // first people, and the rest is read when a window scrolls to it or asks for it.
    sessions.setFetchSize(kFirstRows);
    members.setFetchSize(kFirstRows);
    checkins.setMaster(&sessions, {field::checkins::session, field::checkins::date});
    connectRules();
    connectBridge();
}

DataModule::~DataModule() = default;

void DataModule::openDatabases()
{
    closeDatabases();
    if (!QFileInfo(m_paths.dataDir).isDir()) {
        std::error_code ec;
        // A new account may not have ~/.config yet.
        std::filesystem::create_directories(QFile::encodeName(m_paths.dataDir).toStdString(), ec);
        if (ec)
            throw IoError(QStringLiteral("Unable to create the data directory ") + m_paths.dataDir +
                          QStringLiteral(": ") + QString::fromLocal8Bit(ec.message().c_str()));
    }

    const QString net = m_paths.file(QStringLiteral("net.db"));
    const QFileInfo netInfo(net);
    if (!netInfo.exists() || netInfo.size() == 0)
        copyTemplate(QStringLiteral("net.db1"), net);
    if (!QFileInfo::exists(m_paths.file(QStringLiteral("fcc.db"))))
        copyLicenceTemplate();
    openDatabaseFiles();
}

void DataModule::copyTemplate(const QString& name, const QString& target)
{
    // Without its template a fresh installation would run on a database without tables, so a
    // missing template is reported as the installation fault it is.
    const QString source = m_paths.programDir + name;
    if (!QFileInfo::exists(source))
        throw IoError(QStringLiteral("The template database ") + source +
                      QStringLiteral(" is missing: Vandrel is not installed completely."));
    // A journal or log of the file being replaced would be read into the new copy.
    removeDatabaseFile(target);
    if (!QFile::copy(source, target))
        throw IoError(QStringLiteral("Unable to copy ") + source + QStringLiteral(" to ") + target);
    // The copy takes the template's modes; the data is its owner's alone.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void DataModule::copyLicenceTemplate()
{
    copyTemplate(QStringLiteral("fcc.db1"), m_paths.file(QStringLiteral("fcc.db")));
}

void DataModule::useStore(RowStore* store)
{
    m_netStore = store;
    m_commands->setRows(*store);
    for (TableCursor* c : {&members, &nets, &sessions, &checkins})
        c->setStore(store);
}

namespace {

// The record of a table's row as a cursor holds it.
template <typename Record> Record recordOf(const StoredRow& row);
template <> Person recordOf<Person>(const StoredRow& row)
{
    return personFrom(row);
}
template <> Net recordOf<Net>(const StoredRow& row)
{
    return netFrom(row);
}
template <> Session recordOf<Session>(const StoredRow& row)
{
    return sessionFrom(row);
}
template <> Checkin recordOf<Checkin>(const StoredRow& row)
{
    return checkinFrom(row);
}

// A row of that table as a record; nothing for a table that is not one of the four.
std::optional<std::variant<Person, Net, Session, Checkin>> recordOf(const QString& table,
                                                                    const StoredRow& row)
{
    if (table == field::members::table)
        return personFrom(row);
    if (table == field::nets::table)
        return netFrom(row);
    if (table == field::sessions::table)
        return sessionFrom(row);
    if (table == field::checkins::table)
        return checkinFrom(row);
    return std::nullopt;
}

} // namespace

void DataModule::connectBridge()
{
    // A cursor's own write, announced to the models as a command's would be.
    const auto announceWrites = [this]<typename Record>(TableCursor& cursor, Record*) {
        connect(&cursor, &TableCursor::rowWritten, this, [this](const StoredRow& row, bool added) {
            m_commands->announce(
                {added ? RowChange::Kind::Added : RowChange::Kind::Updated, recordOf<Record>(row)});
        });
        connect(&cursor, &TableCursor::rowDeleted, this, [this](const StoredRow& last) {
            m_commands->announce({RowChange::Kind::Removed, recordOf<Record>(last)});
        });
    };
    announceWrites(members, static_cast<Person*>(nullptr));
    announceWrites(nets, static_cast<Net*>(nullptr));
    announceWrites(sessions, static_cast<Session*>(nullptr));
    announceWrites(checkins, static_cast<Checkin*>(nullptr));
    // A command's write, taken in by the cursor of its table.
    connect(m_commands.get(), &NetStore::commandStored, this, &DataModule::cursorTakesCommand);
    // The check-in list follows the shown session; the count follows the list.
    connect(&sessions, &TableCursor::currentChanged, this, [this] {
        m_lostSession = {};
        followShownSession();
    });
    connect(&sessions, &TableCursor::rowUpdated, this, &DataModule::followShownSession);
    // The check-in cursor read its rows again (another session shown, or asked to): so does
    // the list.
    connect(&checkins, &TableCursor::rowsReset, this,
            [this] { m_checkinList->show(shownSession()); });
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_checkinList.get(), signal, this, &DataModule::checkinsChanged);
    connect(m_checkinList.get(), &QAbstractItemModel::modelReset, this,
            &DataModule::checkinsChanged);
}

void DataModule::cursorTakesCommand(const RowChange& change)
{
    const auto take = [&change](TableCursor& cursor, RowId rowid, QVariantList values) {
        if (change.kind == RowChange::Kind::Removed)
            cursor.takeChangeFromElsewhere({rowid, ChangeFromElsewhere::Known::Gone, {}});
        else
            cursor.takeChangeFromElsewhere(
                {rowid, ChangeFromElsewhere::Known::Row, std::move(values)});
    };
    std::visit(
        [&](const auto& record) {
            using Record = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<Record, Person>)
                take(members, record.rowid, valuesOf(record));
            else if constexpr (std::is_same_v<Record, Net>)
                take(nets, record.rowid, valuesOf(record));
            else if constexpr (std::is_same_v<Record, Session>)
                take(sessions, record.rowid, valuesOf(record));
            else
                take(checkins, record.rowid, valuesOf(record));
        },
        change.row);
    // A check-in stored here is the check-in cursor's current row, as a posted one is.
    if (std::holds_alternative<Checkin>(change.row) && change.kind == RowChange::Kind::Added &&
        checkins.isActive() && !checkins.isEditing())
        checkins.last();
    // A person stored or deleted here starts the Quick Search box afresh, as a post does.
    if (std::holds_alternative<Person>(change.row) && !members.isEditing()) {
        members.first();
        Q_EMIT rosterRestarted();
    }
}

SessionKey DataModule::checkinSession() const
{
    return m_lostSession.isValid() ? m_lostSession : m_checkinList->shown();
}

SessionKey DataModule::shownSession() const
{
    if (!sessions.isActive() || sessions.currentIndex() < 0)
        return {};
    return {sessions.text(field::sessions::id), sessions.text(field::sessions::date)};
}

void DataModule::followShownSession()
{
    if (const SessionKey key = shownSession(); key != m_checkinList->shown())
        m_checkinList->show(key);
}

PeopleModel& DataModule::people()
{
    if (m_peopleDue) {
        m_peopleDue = false;
        m_peopleRead = true;
        m_people->reload();
    }
    return *m_people;
}

SessionsModel& DataModule::sessionList()
{
    if (m_sessionsDue) {
        m_sessionsDue = false;
        m_sessionsRead = true;
        m_sessionList->load();
    }
    return *m_sessionList;
}

void DataModule::reloadModels()
{
    if (m_sessionsRead) {
        m_sessionList->load();
    } else {
        m_sessionList->clear();
        m_sessionsDue = true;
    }
    // A roster a window shows is read again now; one nobody asked for yet when it is.
    if (m_peopleRead) {
        m_people->reload();
    } else {
        m_people->clear();
        m_peopleDue = true;
    }
    // A club's few nets cost nothing to read.
    m_nets->reload();
    // Read again even when the shown session stays: its rows may have changed meanwhile.
    m_checkinList->show(shownSession());
}

void DataModule::openDatabaseFiles()
{
    openNetTables();
    for (TableCursor* c : {&sessions, &checkins, &members, &nets})
        c->open();
    reloadModels();
    // An import on a connection of its own opens the licence tables again when it ends.
    if (m_licenceImportRunning)
        return;
    // A broken licence database must not keep the operator from running a net: the net
    // tables are open by now, and the fault is kept for start-up to report.
    m_licenceProblem.clear();
    try {
        const FileCheck check =
            checkDatabaseFile(m_paths.file(QStringLiteral("fcc.db")), licenceTables());
        if (check.verdict == FileCheck::Verdict::Damaged)
            m_licenceProblem = replaceDamagedLicenceDb(check.reason);
        else
            openLicenceDb();
    } catch (const Error& e) {
        closeLicenceDb();
        m_licenceProblem +=
            (m_licenceProblem.isEmpty() ? QString() : QStringLiteral("\n")) + e.text();
    }
}

void DataModule::openNetTables()
{
    m_sharedNotice.clear();
    const SharedDbLoad choice = loadSharedDbChoice(m_paths);
    m_sharedNotice = choice.problem;
    if (choice.choice.useShared && choice.problem.isEmpty()) {
        auto link = std::make_unique<SharedLink>(choice.choice.server,
                                                 m_paths.file(QStringLiteral("outbox.db")));
        // Connected before it opens: opening sends what a run that ended offline left, and
        // tells what the server refused of it.
        connect(link.get(), &SharedLink::changed, this, [this](const SharedChange& change) {
            // Reading a row the notification did not carry may fail when the server just
            // went; the link says so.
            try {
                takeChangeFromElsewhere(change);
            } catch (const Error&) {
            }
        });
        connect(link.get(), &SharedLink::stateChanged, this, &DataModule::showSharedState);
        connect(link.get(), &SharedLink::reconnected, this, &DataModule::sharedReconnected);
        connect(link.get(), &SharedLink::rowsRefused, this, [this](const QStringList& why) {
            Q_EMIT sharedNews(QStringLiteral("Not shown from the shared database: ") +
                              why.join(QStringLiteral("; ")));
        });
        connect(link.get(), &SharedLink::renumbered, this, &DataModule::takeRenumbering);
        connect(link.get(), &SharedLink::notStored, this, [this](const QStringList& why) {
            Q_EMIT sharedNews(QStringLiteral("Not stored on the shared database: ") +
                              why.join(QStringLiteral("; ")));
        });
        try {
            link->open();
        } catch (const Error& e) {
            // The net must go on: this run uses the station's own tables, and says so.
            m_sharedNotice =
                e.text() + QStringLiteral("\n\nThis run uses this station's own database "
                                          "(net.db). Config, Shared Database chooses again.");
            const QString waiting = waitingInOutbox();
            if (!waiting.isEmpty())
                m_sharedNotice += QStringLiteral("\n\n") + waiting;
            openLocalNetTables();
            return;
        }
        m_sharedNotice = link->openReport();
        m_shared = std::move(link);
        useStore(&m_shared->store());
        return;
    }
    openLocalNetTables();
}

QString DataModule::waitingInOutbox() const
{
    const QString path = m_paths.file(QStringLiteral("outbox.db"));
    if (!QFileInfo::exists(path))
        return {};
    QStringList told;
    std::vector<OutboxRow> rows;
    try {
        Outbox box;
        box.open(path);
        rows = box.pending(&told);
    } catch (const Error& e) {
        return e.text();
    }
    if (!rows.empty()) {
        QStringList names;
        for (const OutboxRow& row : rows)
            names << Outbox::describe(row);
        told.prepend((rows.size() == 1
                          ? QStringLiteral("1 check-in waits")
                          : QString::number(rows.size()) + QStringLiteral(" check-ins wait")) +
                     QStringLiteral(" in this station's outbox (") + path +
                     QStringLiteral(") to be sent to the shared database: ") +
                     names.join(QStringLiteral(", ")) +
                     QStringLiteral(". They are not shown in this run; they are sent when "
                                    "Vandrel starts again and reaches the shared database."));
    }
    return told.join(u'\n');
}

void DataModule::showSharedState()
{
    if (m_shared)
        Q_EMIT sharedStateChanged(m_shared->stateText(), !m_shared->isOnline());
}

void DataModule::sharedReconnected(const QStringList& refused)
{
    // What changed while the link was down was told to nobody: every cursor reads its rows
    // again and takes the differences in place (the outbox's check-ins among them).
    try {
        for (TableCursor* c : {&sessions, &checkins, &members, &nets})
            c->resync();
        if (m_peopleRead)
            m_people->resync();
        if (m_sessionsRead)
            m_sessionList->load();
        m_checkinList->show(shownSession());
    } catch (const Error&) {
        // Lost again: the link is offline once more and says so; the next return reads again.
    }
    if (!refused.isEmpty())
        Q_EMIT sharedNews(QStringLiteral("Sent now that the shared database is back: ") +
                          refused.join(QStringLiteral("; ")));
}

void DataModule::openLocalNetTables()
{
    useStore(&m_localStore);
    netDb.openExisting(m_paths.file(QStringLiteral("net.db")), field::members::table);
    // A file of an older version is brought up to date; one of a newer version is refused
    // before anything, its journal mode included, is written to it.
    migrate(netDb, netMigrations());
    // Each check-in is its own commit: a write-ahead log keeps that commit short while every
    // committed row still survives a killed process or a power cut (full sync).
    netDb.exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"));
}

QStringList DataModule::licenceTables() const
{
    return {gmrsLicences.tableName(), hamLicences.tableName()};
}

QString DataModule::replaceDamagedLicenceDb(const QString& reason)
{
    closeLicenceDb();
    const QString fcc = m_paths.file(QStringLiteral("fcc.db"));
    const QString stamp = m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = fcc + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = fcc + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(fcc, aside))
        throw IoError(QStringLiteral("Unable to rename ") + fcc + QStringLiteral(" to ") + aside);
    // A journal belongs to the file it was written for: it moves along, so that the set-aside
    // copy stays as SQLite left it; what cannot move is removed by the template's copy.
    const QStringList sides = databaseSideFiles(fcc);
    const QStringList asideSides = databaseSideFiles(aside);
    for (int i = 0; i < sides.size(); ++i) {
        if (QFileInfo::exists(sides[i]))
            QFile::rename(sides[i], asideSides[i]);
    }
    copyLicenceTemplate();
    openLicenceDb();
    return QStringLiteral("The licence database could not be used: ") + reason +
           QStringLiteral("\nIt has been set aside as ") + aside +
           QStringLiteral(" and replaced by an empty licence database; the net data is "
                          "untouched. Import the licence data again (Config, Import Database, "
                          "FCC DB).");
}

void DataModule::closeDatabases()
{
    for (TableCursor* c : {&checkins, &sessions, &members, &nets})
        c->close();
    m_checkinList->show({});
    m_people->clear();
    m_peopleDue = false;
    m_nets->clear();
    m_sessionList->clear();
    m_sessionsDue = false;
    m_shared.reset();
    useStore(&m_localStore);
    netDb.close();
    closeLicenceDb();
}

void DataModule::openLicenceDb()
{
    if (!licenceDb.isOpen())
        licenceDb.openExisting(m_paths.file(QStringLiteral("fcc.db")), field::licences::hamTable);
    migrate(licenceDb, licenceMigrations());
    licenceDb.exec(QStringLiteral("PRAGMA journal_mode = Delete;"));
    licenceDb.exec(QStringLiteral("PRAGMA synchronous = FULL;"));
    licenceDb.exec(QStringLiteral("PRAGMA cache_size = 10000;"));
    licenceDb.exec(QStringLiteral("PRAGMA locking_mode = Normal;"));
    licenceDb.exec(QStringLiteral("PRAGMA temp_store = Default;"));
    gmrsLicences.open();
    hamLicences.open();
}

void DataModule::closeLicenceDb()
{
    gmrsLicences.close();
    hamLicences.close();
    licenceDb.close();
}

void DataModule::beginLicenceImport()
{
    closeLicenceDb();
    m_licenceImportRunning = true;
}

void DataModule::compress()
{
    licenceDb.exec(QStringLiteral("vacuum;"));
}

qint64 DataModule::licenceCount(licence::Service service) const
{
    return (service == licence::Service::Gmrs ? gmrsLicences : hamLicences).count();
}

QStringList DataModule::quickSearchItems() const
{
    QStringList items;
    items.reserve(members.rowCount());
    for (int row = 0; row < members.rowCount(); ++row)
        items << members.valueAt(row, field::members::callsign).toString() + u'=' +
                     members.valueAt(row, field::members::name).toString();
    return items;
}

void DataModule::takeChangeFromElsewhere(const QString& table, qint64 rowid)
{
    takeChangeFromElsewhere(SharedChange{table, SharedChange::Op::Update, rowid, {}});
}

void DataModule::takeChangeFromElsewhere(const SharedChange& change)
{
    TableCursor* cursor = nullptr;
    for (TableCursor* c : {&members, &nets, &sessions, &checkins})
        if (c->tableName() == change.table)
            cursor = c;
    if (!cursor)
        return;
    // What became of the row, found out once for the cursor and the models alike: what the
    // notification carried, else read.
    ChangeFromElsewhere what{change.rowid, ChangeFromElsewhere::Known::Gone, {}};
    std::optional<StoredRow> row;
    if (change.op != SharedChange::Op::Delete) {
        row = change.rowFor(cursor->fields());
        if (!row && m_netStore->isOpen())
            row = m_netStore->selectRow({change.table, cursor->fields(), {}, {}, {}}, change.rowid);
        if (row) {
            if (QString why = callsignProblem(cursor->fields(), row->values); !why.isEmpty()) {
                // Not shown, as a row read with such a call sign is not: gone from here.
                if (m_shared)
                    m_shared->noteRefusedRows({why});
            } else {
                what.known = ChangeFromElsewhere::Known::Row;
                what.values = row->values;
            }
        }
    }
    // The models: a row gone carries its last values when the notification had them, else
    // only its key.
    const StoredRow last =
        row ? *row : change.rowFor(cursor->fields()).value_or(StoredRow{change.rowid, {}});
    if (std::optional<std::variant<Person, Net, Session, Checkin>> record =
            recordOf(change.table, last))
        m_commands->announce({what.known == ChangeFromElsewhere::Known::Gone
                                  ? RowChange::Kind::Removed
                              : change.op == SharedChange::Op::Insert ? RowChange::Kind::Added
                                                                      : RowChange::Kind::Updated,
                              std::move(*record)});

    if (cursor == &sessions) {
        // A station that shows the newest session and runs none of its own follows a session
        // started elsewhere, as it would its own New Session: its next check-ins go to the
        // net that is on the air, not to last week's. One that looks at an older session, or
        // runs its own, stays where it is.
        const bool onNewest = sessions.currentIndex() <= 0 && !sessions.isEditing();
        const qint64 newest = sessions.fetchedCount() > 0 ? sessions.rowidAt(0) : 0;
        // The session shown, gone: check-ins are refused until the operator shows another.
        const SessionKey lost = what.known == ChangeFromElsewhere::Known::Gone &&
                                        sessions.currentIndex() >= 0 &&
                                        sessions.rowidAt(sessions.currentIndex()) == change.rowid
                                    ? checkinSession()
                                    : SessionKey{};
        sessions.takeChangeFromElsewhere(std::move(what));
        if (onNewest && sessions.fetchedCount() > 0 && sessions.rowidAt(0) != newest &&
            sessions.currentIndex() != 0 && !(m_runsOwnSession && m_runsOwnSession()))
            sessions.first();
        if (lost.isValid())
            m_lostSession = lost;
        return;
    }
    cursor->takeChangeFromElsewhere(std::move(what));
}

void DataModule::takeRenumbering(const SharedChange& stored, qint64 from)
{
    for (TableCursor* c : {&members, &nets, &sessions, &checkins}) {
        if (c->tableName() != stored.table)
            continue;
        c->renumber(from, stored.rowid);
        // The models keep the row where it is, selected if it was, under its new key.
        if (std::optional<StoredRow> row = stored.rowFor(c->fields()))
            if (auto record = recordOf(stored.table, *row))
                m_commands->announce({RowChange::Kind::Updated, std::move(*record), from});
    }
}

bool DataModule::sessionIdTaken(const QString& id, const QString& date)
{
    if (m_shared && !m_shared->isOnline())
        throw DbError(m_shared->offlineReason());
    if (m_shared)
        return m_shared->connection()
            .scalar(QStringLiteral("SELECT 1 FROM sessions WHERE session = $1 AND date = $2"),
                    {id, date})
            .isValid();
    return netDb
        .scalar(QStringLiteral("SELECT 1 FROM sessions WHERE session = ?1 AND date = ?2"),
                {id, date})
        .isValid();
}

std::optional<Session> DataModule::shownSessionRecord() const
{
    const int row = sessions.currentIndex();
    if (!sessions.isActive() || row < 0 || row >= sessions.fetchedCount() ||
        sessions.rowidAt(row) == 0)
        return std::nullopt;
    StoredRow stored{sessions.rowidAt(row), {}};
    for (const FieldDef& f : sessions.fields())
        stored.values << sessions.valueAt(row, f.name);
    return sessionFrom(stored);
}

void DataModule::showCheckinCount()
{
    Q_EMIT checkinCountChanged(m_checkinList->rowCount());
}

void DataModule::connectRules()
{
    connect(&sessions, &TableCursor::stateChanged, this, &DataModule::sessionStateChanged);
    connect(&sessions, &TableCursor::afterEdit, this, &DataModule::sessAfterEdit);
    sessions.addBeforePost([this](TableCursor&) { return sessBeforePost(); });
    connect(&sessions, &TableCursor::afterPost, this, &DataModule::sessAfterPost);

    checkins.addBeforePost([this](TableCursor&) { return checkinsBeforePost(); });
    connect(&checkins, &TableCursor::afterPost, this, &DataModule::checkinsAfterPost);
    connect(&checkins, &TableCursor::fieldChanged, this, &DataModule::checkinsFieldChange);
    connect(&checkins, &TableCursor::dataChanged, this, &DataModule::checkinsChanged);

    members.addBeforePost([this](TableCursor&) { return membersBeforePost(); });
    connect(&members, &TableCursor::afterPost, this, &DataModule::membersAfterPost);
    connect(&members, &TableCursor::afterDelete, this, &DataModule::membersAfterDelete);
}

// Session rules

void DataModule::sessionStateChanged()
{
    if (sessions.state() == TableCursor::State::Insert)
        Q_EMIT sessionButtonsChanged(false, true);
    else
        Q_EMIT sessionButtonsChanged(true, m_runsOwnSession && m_runsOwnSession());
    showCheckinCount();
}

void DataModule::sessAfterEdit()
{
    Q_EMIT sessionEdited();
    showCheckinCount();
}

bool DataModule::sessBeforePost()
{
    // The net control and net name boxes show this row, so normalising the row's own values
    // is what the operator sees stored.
    QString control = sessions.text(field::sessions::control);
    QString netname = sessions.text(field::sessions::netName);
    normaliseSession(control, netname);
    sessions.setValue(field::sessions::control, control);
    sessions.setValue(field::sessions::netName, netname);
    // Every stored edit marks the row, so that a merge elsewhere takes this copy over an
    // older one.
    sessions.setValue(field::sessions::changed, m_clock.now());
    return true;
}

void DataModule::sessAfterPost()
{
    sessions.refresh();
    sessions.first();
    showCheckinCount();
}

// Check-in rules

bool DataModule::checkinsBeforePost()
{
    namespace f = field::checkins;
    if (checkins.text(f::callsign).isEmpty())
        return true; // the required-field check refuses it
    checkins.setValue(f::name, propercase(checkins.text(f::name)));
    checkins.setValue(f::location, propercase(checkins.text(f::location)));
    checkins.setValue(f::callsign, uppercase(checkins.text(f::callsign)));
    if (checkins.state() == TableCursor::State::Insert) {
        checkins.setValue(f::session, sessions.value(field::sessions::id));
        checkins.setValue(f::checkedIn, m_clock.now());
    }
    // A corrected location or a ticked flag marks the row as a merge elsewhere must see it.
    checkins.setValue(f::changed, m_clock.now());
    return true;
}

void DataModule::checkinsAfterPost()
{
    checkins.last();
    showCheckinCount();
}

void DataModule::checkinsFieldChange(const QString& name)
{
    namespace f = field::checkins;
    // A ticked check box in the check-in grid is a command on that row's key, stored at once:
    // the cursor's edit is dropped, and the row shows the tick when the store holds it. What
    // the store refuses is said and leaves nothing pending, so that the next check-in never
    // waits on it.
    if ((name != f::checkOnly && name != f::traffic) ||
        checkins.state() != TableCursor::State::Edit)
        return;
    const RowId rowid = checkins.rowidAt(checkins.currentIndex());
    CheckinEdit edit;
    edit.name = checkins.text(f::name);
    edit.location = checkins.text(f::location);
    edit.member = checkins.flag(f::member);
    edit.checkOnly = checkins.flag(f::checkOnly);
    edit.traffic = checkins.flag(f::traffic);
    checkins.cancel();
    const int shown = m_checkinList->rowOf(rowid);
    const Outcome o = m_commands->editCheckin(
        rowid, edit,
        shown >= 0 ? std::optional<Checkin>(m_checkinList->checkinAt(shown)) : std::nullopt);
    if (o.status == Outcome::Status::Refused || o.status == Outcome::Status::Failed)
        Q_EMIT commandRefused(o.message);
}

void DataModule::checkinsChanged()
{
    showCheckinCount();
}

// People rules

bool DataModule::membersBeforePost()
{
    namespace f = field::members;
    QString call = members.text(f::callsign);
    QString name = members.text(f::name);
    QString location = members.text(f::location);
    if (!normaliseMember(call, name, location))
        return false;
    members.setValue(f::callsign, call);
    members.setValue(f::name, name);
    members.setValue(f::location, location);
    return true;
}

void DataModule::membersAfterPost()
{
    // The stored row already stands in its sorted place, and the Quick Search list shows the
    // roster as it stands: neither is read or made again for one new person.
    members.first();
    Q_EMIT rosterRestarted();
}

void DataModule::membersAfterDelete()
{
    members.first();
    Q_EMIT rosterRestarted();
}

} // namespace vandrel::data
