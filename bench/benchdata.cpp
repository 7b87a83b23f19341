/*
 * Generates a synthetic installation, two SQLite databases of licences and net history with a
 * settings file, and reuses it while its marker still matches. The template databases are copied
 * into a .partial folder and filled there, the marker is written last, and the folder is then
 * renamed into place. fcc.db is filled before net.db because licensees marked while its rows are
 * written become the people of the nets. Both fillings draw from one random generator passed by
 * reference, so the order of the draws is part of the result: a draw added or moved changes what
 * comes after it. Db and Insert wrap the SQLite handles and turn failures into DbError.
 */
#include "benchdata.h"

#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/sqlite.h"
#include "core/session/sessionworkflow.h"
#include "core/text/texthelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace vandrel::bench {

namespace {

// Bump when the generated data changes shape, so that cached folders are made again.
constexpr int GeneratorVersion = 2;
// A fixed seed makes the same volume give the same draws each time. The marker does not record it,
// so a new seed needs a new GeneratorVersion as well, or cached folders stay in use.
constexpr std::uint64_t Seed = 0x56414E4452454CULL;

// pick() takes the remainder by the array's length, so adding or removing an entry in this or the
// next tables changes nearly all the generated rows, not just those that use the entry. Some names
// hold a space, hyphen, apostrophe or full stop, which propercase then has to deal with.
const char* const FirstNames[] = {
    "JAMES",    "JOHN",     "ROBERT",   "MICHAEL", "WILLIAM",   "DAVID",   "RICHARD",  "JOSEPH",
    "THOMAS",   "CHARLES",  "DANIEL",   "MATTHEW", "ANTHONY",   "MARK",    "DONALD",   "STEVEN",
    "PAUL",     "ANDREW",   "JOSHUA",   "KENNETH", "KEVIN",     "BRIAN",   "GEORGE",   "TIMOTHY",
    "RONALD",   "EDWARD",   "JASON",    "JEFFREY", "RYAN",      "JACOB",   "GARY",     "NICHOLAS",
    "ERIC",     "STEPHEN",  "LARRY",    "SCOTT",   "FRANK",     "RAYMOND", "PATRICK",  "DENNIS",
    "MARY",     "PATRICIA", "JENNIFER", "LINDA",   "ELIZABETH", "BARBARA", "SUSAN",    "JESSICA",
    "SARAH",    "KAREN",    "NANCY",    "LISA",    "BETTY",     "SANDRA",  "DONNA",    "CAROL",
    "MICHELLE", "DOROTHY",  "MELISSA",  "DEBORAH", "REBECCA",   "SHARON",  "LAURA",    "CYNTHIA",
    "KATHLEEN", "AMY",      "ANGELA",   "SHIRLEY", "BRENDA",    "PAMELA",  "NICOLE",   "RUTH",
    "MARY JO",  "JEAN-LUC", "ANNE",     "RAMON",   "GUADALUPE", "WEI",     "OLUWASEUN"};

const char* const LastNames[] = {
    "SMITH",      "JOHNSON",   "WILLIAMS", "BROWN",     "JONES",    "GARCIA",   "MILLER",
    "DAVIS",      "RODRIGUEZ", "MARTINEZ", "HERNANDEZ", "LOPEZ",    "GONZALEZ", "WILSON",
    "ANDERSON",   "THOMAS",    "TAYLOR",   "MOORE",     "JACKSON",  "MARTIN",   "LEE",
    "PEREZ",      "THOMPSON",  "WHITE",    "HARRIS",    "SANCHEZ",  "CLARK",    "RAMIREZ",
    "LEWIS",      "ROBINSON",  "WALKER",   "YOUNG",     "ALLEN",    "KING",     "WRIGHT",
    "SCOTT",      "TORRES",    "NGUYEN",   "HILL",      "FLORES",   "GREEN",    "ADAMS",
    "NELSON",     "BAKER",     "HALL",     "RIVERA",    "CAMPBELL", "MITCHELL", "CARTER",
    "ROBERTS",    "PHILLIPS",  "EVANS",    "TURNER",    "PARKER",   "COLLINS",  "EDWARDS",
    "STEWART",    "MORRIS",    "MURPHY",   "COOK",      "ROGERS",   "MORGAN",   "COOPER",
    "PETERSON",   "BAILEY",    "REED",     "KELLY",     "HOWARD",   "KIM",      "WARD",
    "WATSON",     "BROOKS",    "O'BRIEN",  "MC GOVERN", "VAN DYKE", "ST. JOHN", "SMITH-JONES",
    "DE LA CRUZ", "PATEL",     "LONG"};

const char* const Cities[] = {
    "SPRINGFIELD",   "RIVERSIDE",     "GREENFIELD",     "FRANKLIN",    "CLINTON",   "MADISON",
    "GEORGETOWN",    "SALEM",         "FAIRVIEW",       "ARLINGTON",   "ASHLAND",   "BURLINGTON",
    "MANCHESTER",    "OXFORD",        "CLAYTON",        "JACKSON",     "MILTON",    "AUBURN",
    "DAYTON",        "LEXINGTON",     "MILFORD",        "WINCHESTER",  "HUDSON",    "KINGSTON",
    "MOUNT VERNON",  "NEWPORT",       "OAKLAND",        "CENTERVILLE", "LEBANON",   "DOVER",
    "HARRISON",      "BRISTOL",       "CLEVELAND",      "COLUMBIA",    "JAMESTOWN", "MARION",
    "PORTLAND",      "AUSTIN",        "DENVER",         "PHOENIX",     "TUCSON",    "BOISE",
    "RENO",          "FRESNO",        "SACRAMENTO",     "SAN ANTONIO", "EL PASO",   "TULSA",
    "WICHITA",       "OMAHA",         "LINCOLN",        "DES MOINES",  "TOPEKA",    "SPOKANE",
    "TACOMA",        "EUGENE",        "MEDFORD",        "BILLINGS",    "CHEYENNE",  "FARGO",
    "COEUR D'ALENE", "WINSTON-SALEM", "ST. PETERSBURG", "SUNNYVALE",   "OAKVILLE",  "LAKEWOOD"};

const char* const States[] = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA",
                              "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD",
                              "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ",
                              "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC",
                              "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};

const char* const Streets[] = {"MAIN ST",      "OAK AVE",   "PINE ST",        "MAPLE DR",
                               "CEDAR LN",     "ELM ST",    "WASHINGTON AVE", "LAKE RD",
                               "HILL RD",      "PARK AVE",  "2ND ST",         "CHURCH ST",
                               "COUNTY RD 12", "RIDGE WAY", "SUNSET BLVD",    "MILL CREEK RD"};

// Two of the fifteen entries are empty, so about 13 percent of licensees have no middle initial.
const char* const Mi[] = {"", "", "A", "B", "C", "D", "E", "J", "L", "M", "P", "R", "S", "T", "W"};

// N is deduced from the array, so a table can grow without a count to keep in step. The plain
// remainder gives the same choice with every standard library, which std::uniform_int_distribution
// does not promise.
template <typename T, std::size_t N> const T& pick(std::mt19937_64& rng, const T (&items)[N])
{
    return items[rng() % N];
}

// high must not be below low: with high one less than low the divisor would be zero. between(rng,
// 25, 90) has 66 possible results.
int between(std::mt19937_64& rng, int low, int high) // inclusive
{
    return low + static_cast<int>(rng() % static_cast<std::uint64_t>(high - low + 1));
}

// One draw is used whatever the percentage, so changing a percentage keeps this call's place in
// the sequence; 0 is never true and 100 is always true.
bool chance(std::mt19937_64& rng, int percent)
{
    return static_cast<int>(rng() % 100) < percent;
}

char letter(std::mt19937_64& rng)
{
    return static_cast<char>('A' + rng() % 26);
}

char digit(std::mt19937_64& rng)
{
    return static_cast<char>('0' + rng() % 10);
}

// The result is text of exactly count characters, so leading zeros are kept.
std::string digits(std::mt19937_64& rng, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += digit(rng);
    return s;
}

// Amateur call signs in the shapes the FCC issues: 1x2, 1x3, 2x1, 2x2 and 2x3, with the K, N,
// W and AA-AL prefixes, the common 2x3 and 1x3 shapes most often.
std::string amateurCallsign(std::mt19937_64& rng)
{
    static const char kNw[] = {'K', 'N', 'W'};
    std::string call;
    // The bands below split 100 draws into 45, 25, 12, 8, 5 and 5. The first two leave
    // suffixLetters at 3, and the rest lower it. A draw of 75, for example, gives two letters, a
    // digit and two letters.
    const int shape = between(rng, 0, 99);
    int suffixLetters = 3;
    if (shape < 45) { // 2x3
        call += kNw[rng() % 3];
        call += letter(rng);
    } else if (shape < 70) { // 1x3
        call += kNw[rng() % 3];
    } else if (shape < 82) { // 2x2
        call += kNw[rng() % 3];
        call += letter(rng);
        suffixLetters = 2;
    } else if (shape < 90) { // AA-AL 2x2
        call += 'A';
        // Twelve possible letters, A to L.
        call += static_cast<char>('A' + rng() % 12);
        suffixLetters = 2;
    } else if (shape < 95) { // 1x2
        call += kNw[rng() % 3];
        suffixLetters = 2;
    } else { // 2x1
        call += kNw[rng() % 3];
        call += letter(rng);
        suffixLetters = 1;
    }
    call += digit(rng);
    for (int i = 0; i < suffixLetters; ++i)
        call += letter(rng);
    return call;
}

// GMRS call signs: the current four letters and three digits (WRAB123), and the older three
// letters and four digits (KAE1234).
std::string gmrsCallsign(std::mt19937_64& rng)
{
    // 85 in 100 take the newer form, such as WRAB123, and the others the older one. Both come to
    // seven characters, the most that packed() is meant for.
    if (chance(rng, 85)) {
        static const char kSecond[] = {'Q', 'R', 'S'};
        std::string call(1, 'W');
        call += kSecond[rng() % 3];
        call += letter(rng);
        call += letter(rng);
        return call + digits(rng, 3);
    }
    std::string call(1, 'K');
    call += letter(rng);
    call += letter(rng);
    return call + digits(rng, 4);
}

// Call signs are at most 7 characters of [A-Z0-9]: 6 bits each pack them into one number.
std::uint64_t packed(const std::string& call)
{
    // '0' becomes 1 and 'Z' becomes 43, so a character fits in 6 bits and none is zero, which
    // keeps call signs of different lengths apart. K1A gives 28, 2 and 18, packed as 28 * 4096 + 2
    // * 64 + 18 = 114834. Seven characters need 42 of the 64 bits.
    std::uint64_t v = 0;
    for (char c : call)
        v = (v << 6) | static_cast<std::uint64_t>(c - '0' + 1);
    return v;
}

std::string mdy(int month, int day, int year)
{
    // Ten characters and the terminator fit for the four-digit years used here.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", month, day, year);
    return buf;
}

// The parts of a licence that a roster entry copies.
struct Licensee
{
    std::string callsign, first, last, city;
};

// Owns one connection for as long as the object lives. An Insert keeps a reference to its Db, so
// the Db has to be declared first and destroyed last.
class Db
{
public:
    explicit Db(const QString& path) : m_path(path)
    {
        // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database, so the
        // template has to be copied into place first.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            fail("open");
    }
    ~Db() { sqlite3_close_v2(m_db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // Gives the first column of the first row, or -1 when no row comes back; a row count can never
    // be -1, so the check in makeLicenceDb then fails as it must.
    qint64 scalar(const char* sql)
    {
        sqlite3_stmt* st = prepare(sql);
        qint64 v = -1;
        if (sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    // The caller owns the statement and has to finalize it; Insert does so in its destructor.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            fail(sql);
        return st;
    }
    // Secondary indexes make a bulk insert several times slower: they are dropped for it and
    // made again, from their own definitions, once the rows are in.
    std::vector<std::pair<std::string, std::string>> dropIndexes()
    {
        std::vector<std::pair<std::string, std::string>> indexes;
        // The condition on sql leaves out the indexes SQLite makes itself for PRIMARY KEY and
        // UNIQUE constraints: they have no definition text and cannot be dropped.
        sqlite3_stmt* st =
            prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
        while (sqlite3_step(st) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        // The list is read to its end and the statement finalized before the first DROP, because
        // SQLite refuses to drop an index while a query on the connection is still open.
        sqlite3_finalize(st);
        for (const auto& [name, sql] : indexes)
            exec(("DROP INDEX \"" + name + "\"").c_str());
        return indexes;
    }
    // The callers run this after COMMIT, with the list that dropIndexes returned. If it is left
    // out, the database keeps its rows but loses its secondary indexes, and look-ups become full
    // scans.
    void createIndexes(const std::vector<std::pair<std::string, std::string>>& indexes)
    {
        for (const auto& index : indexes)
            exec(index.second.c_str());
    }
    // Reads the connection's latest error text, so it has to be called before anything else uses
    // the connection. Being noreturn, it lets callers go on as if the call had succeeded.
    [[noreturn]] void fail(const char* what) const
    {
        throw DbError(m_path + QStringLiteral(": ") + QString::fromUtf8(what) +
                      QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

// One prepared insert, values bound by position as text, integer or null.
class Insert
{
public:
    // Parameter numbers start at 1, as in the SQL text. The setters return the object, so a row is
    // written as one chain that ends in run().
    Insert(Db& db, const char* sql) : m_db(db), m_st(db.prepare(sql)) {}
    ~Insert() { sqlite3_finalize(m_st); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    Insert& text(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The QString overload passes a
        // temporary string that is gone before run() is called, so a kept pointer would dangle.
        sqlite3_bind_text(m_st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& text(int i, const QString& v) { return text(i, v.toStdString()); }
    Insert& textOrNull(int i, const std::string& v)
    {
        if (v.empty())
            sqlite3_bind_null(m_st, i);
        else
            text(i, v);
        return *this;
    }
    Insert& integer(int i, qint64 v)
    {
        sqlite3_bind_int64(m_st, i, v);
        return *this;
    }
    void run()
    {
        if (sqlite3_step(m_st) != SQLITE_DONE)
            m_db.fail("insert");
        // Makes the statement ready for the next row but keeps its bindings, so each row has to
        // bind all its parameters again.
        sqlite3_reset(m_st);
    }

private:
    Db& m_db;
    sqlite3_stmt* m_st;
};

void bulkStart(Db& db)
{
    db.exec("PRAGMA journal_mode = OFF");
    db.exec("PRAGMA synchronous = OFF");
    db.exec("BEGIN");
}

// Fills GEN or HEN with count licences; the rows whose index is marked in roster also go to
// the roster list, so that the roster's people are licensees a look-up finds.
void fillLicences(Db& db, const char* table, int count, bool gmrs, std::mt19937_64& rng,
                  const std::vector<char>& roster, std::vector<Licensee>& members)
{
    // No columns are named, so the table must have exactly 30 and the numbers below are its column
    // positions. A column added to the template's schema has to be added here too.
    const std::string sql = std::string("INSERT INTO ") + table +
                            " VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,"
                            "?17,?18,?19,?20,?21,?22,?23,?24,?25,?26,?27,?28,?29,?30)";
    Insert ins(db, sql.c_str());
    // taken answers whether a call sign is already in use, while issuedCalls keeps them in a list
    // from which a random one can be picked. Room for twice the count avoids rehashing during the
    // fill.
    std::unordered_set<std::uint64_t> taken;
    taken.reserve(static_cast<std::size_t>(count) * 2);
    std::vector<std::string> issuedCalls;
    issuedCalls.reserve(static_cast<std::size_t>(count));
    std::int64_t sysid = gmrs ? 1'200'000 : 100'000;

    for (int i = 0; i < count; ++i) {
        std::string call;
        std::string status = "A";
        // About one licence in a hundred repeats an older call sign under a new licence, the
        // old one cancelled or expired, as the FCC data does.
        if (!issuedCalls.empty() && chance(rng, 1)) {
            call = issuedCalls[rng() % issuedCalls.size()];
            status = chance(rng, 50) ? "C" : "E";
        } else {
            // Draws again until the call sign is new. The loop ends only while unused ones remain,
            // so count has to stay well below the number of possible call signs.
            do
                call = gmrs ? gmrsCallsign(rng) : amateurCallsign(rng);
            while (!taken.insert(packed(call)).second);
            issuedCalls.push_back(call);
            // Of the new call signs 6 in 100 are not active: about 4.2 expired and 1.8 cancelled.
            if (chance(rng, 6))
                status = chance(rng, 70) ? "E" : "C";
        }
        const std::string first = pick(rng, FirstNames);
        const std::string mi = pick(rng, Mi);
        const std::string last = pick(rng, LastNames);
        const std::string city = pick(rng, Cities);
        const int year = between(rng, 1998, 2025);
        const int month = between(rng, 1, 12);
        // Stopping at 28 makes the day valid in every month, also when years are added for the
        // later date columns.
        const int day = between(rng, 1, 28);
        // Steps of 1 to 5 keep the identifiers rising and distinct within the table. Column 29 is
        // chosen by the remainder by 8, so other steps would change that column too.
        sysid += between(rng, 1, 5);

        // Since C++17 a chained call is finished before the next one's arguments are evaluated, so
        // the draws in the chain follow the column order. Reordering the chain would change the
        // data even with the same column numbers. Unused columns get empty text and not null.
        ins.text(1, std::string("EN"))
            .text(2, std::to_string(sysid))
            .text(3, std::string())
            .text(4, std::string())
            .text(5, call)
            .text(6, std::string("L"))
            .text(7, "L" + digits(rng, 8))
            .text(8, last + ", " + first + (mi.empty() ? "" : " " + mi))
            .text(9, first)
            .text(10, mi)
            .text(11, last)
            .text(12, chance(rng, 3) ? std::string(chance(rng, 50) ? "JR" : "III") : std::string())
            .text(13, std::string())
            .text(14, std::string())
            .text(15, chance(rng, 10) ? first + "." + last.substr(0, 1) + "@example.net"
                                      : std::string())
            .text(16, std::to_string(between(rng, 1, 99999)) + " " + pick(rng, Streets))
            .text(17, city)
            .text(18, std::string(pick(rng, States)))
            .text(19, digits(rng, chance(rng, 20) ? 9 : 5))
            .text(20, chance(rng, 4) ? "PO BOX " + std::to_string(between(rng, 1, 9999))
                                     : std::string())
            .text(21, std::string())
            .text(22, std::string("000"))
            .text(23, digits(rng, 10))
            .text(24, status)
            .text(25, std::string(gmrs ? "ZA" : (chance(rng, 10) ? "HV" : "HA")))
            .text(26, mdy(month, day, year))
            .text(27, mdy(month, day, year + 10))
            // Drawn from the system identifier, not the generator, so that the rest of the
            // data stays as it was before these columns.
            .text(28, status == "C" ? mdy(month, day, std::min(year + 5, 2025)) : std::string())
            .text(29, gmrs ? std::string() : std::string(1, "TTTGGEAN"[sysid % 8]))
            .text(30, std::string())
            .run();
        // roster has one mark per row, so it must hold at least count entries. The row is copied
        // whatever its status, so the people can include holders of expired or cancelled licences.
        if (roster[static_cast<std::size_t>(i)])
            members.push_back({call, first, last, city});
    }
}

// Marks `wanted` distinct indices out of `count`.
std::vector<char> choose(std::mt19937_64& rng, int count, int wanted)
{
    std::vector<char> marks(static_cast<std::size_t>(count), 0);
    // A draw that hits a marked index is simply repeated. The smaller of the two numbers is the
    // goal, so asking for more than count marks everything and ends; with count 0 the loop is not
    // entered and no remainder by zero is taken.
    for (int chosen = 0; chosen < std::min(wanted, count);) {
        char& m = marks[rng() % marks.size()];
        if (!m) {
            m = 1;
            ++chosen;
        }
    }
    return marks;
}

std::vector<Licensee> makeLicenceDb(const QString& path, const Volume& v, std::mt19937_64& rng,
                                    QTextStream& log)
{
    // One roster entry in five is a GMRS licensee, the rest amateurs.
    const int gmrsMembers = v.members / 5;
    const int hamMembers = v.members - gmrsMembers;
    std::vector<Licensee> members;
    members.reserve(static_cast<std::size_t>(v.members));

    QElapsedTimer t;
    t.start();
    Db db(path);
    const auto indexes = db.dropIndexes();
    bulkStart(db);
    // The marks are an argument, so choose() has made all its draws before the first row is
    // generated. HEN has to stay ahead of GEN, since both use the same generator; it also puts the
    // amateurs first in members.
    fillLicences(db, "HEN", v.amateurLicences, false, rng,
                 choose(rng, v.amateurLicences, hamMembers), members);
    fillLicences(db, "GEN", v.gmrsLicences, true, rng, choose(rng, v.gmrsLicences, gmrsMembers),
                 members);
    db.exec("COMMIT");
    // Qt::endl flushes, so progress is seen while the slow steps are still running.
    log << "  licence rows inserted in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
    t.restart();
    db.createIndexes(indexes);
    log << "  licence indexes made in " << t.elapsed() / 1000.0 << " s" << Qt::endl;

    // The count also catches a template that already held licence rows, since they would be added
    // to those written here.
    if (db.scalar("SELECT count(*) FROM HEN") != v.amateurLicences ||
        db.scalar("SELECT count(*) FROM GEN") != v.gmrsLicences)
        throw DbError(path + QStringLiteral(": the licence tables do not hold the rows written"));
    return members;
}

// The strings go into the nets table as they stand, and name and servtyp are repeated in the
// session rows, which keeps the two tables in agreement.
struct NetDef
{
    const char* name;
    const char* schedule;
    const char* servtyp;
};

// Sessions pick a net at random from this list. The schedule text is stored but does not steer the
// dates, so a Sunday net can have a session on a Wednesday.
const NetDef Nets[] = {
    {"Sunday Evening Net", "Sundays at 7:00 PM on the 146.940 repeater", "HAM"},
    {"Tuesday Gmrs Net", "Tuesdays at 8:00 PM on channel 19", "GMRS"},
    {"Wednesday Traffic Net", "Wednesdays at 7:30 PM on 3.940 MHz", "HAM"},
    {"Thursday Night Ragchew", "Thursdays at 9:00 PM on the 442.100 repeater", "HAM"},
    {"Saturday Morning Coffee Net", "Saturdays at 8:00 AM on channel 17", "GMRS"},
    {"Emergency Preparedness Net", "First Monday at 7:00 PM", "HAM"},
};

// The roster, the net controllers and the check-ins all take names from here, so one person is
// spelled alike in every table.
QString personName(const Licensee& l)
{
    return propercase(QString::fromStdString(l.first + " " + l.last));
}

// people must not be empty: controllers are picked with a remainder by its size. The three blocks
// below fill members, nets, and sessions with their check-ins, and the statements of each are
// finalized at its closing brace, before the COMMIT.
void makeNetDb(const QString& path, const Volume& v, const std::vector<Licensee>& people,
               std::mt19937_64& rng, QTextStream& log)
{
    QElapsedTimer t;
    t.start();
    Db db(path);
    const auto indexes = db.dropIndexes();
    bulkStart(db);

    const QDateTime start(QDate(2005, 9, 4), QTime(19, 0));
    // This is 7302 days. Session s starts s * 7302 / sessions days after the first day, so with
    // 10,000 sessions number 5000 falls on day 3651. The product is formed in 64 bits, as many
    // sessions would overflow an int.
    const int spanDays = static_cast<int>(start.date().daysTo(QDate(2025, 9, 1)));

    // Drawn once per person with the roster and used again for the member column of the check-ins,
    // so both tables say the same of a person.
    std::vector<char> current(people.size());
    {
        Insert ins(db, "INSERT INTO members (callsign, Name, location, current, phone, handle, "
                       "mod, arrl) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)");
        for (std::size_t i = 0; i < people.size(); ++i) {
            const Licensee& p = people[i];
            current[i] = chance(rng, 85);
            // A random second within 7300 days of the start, which keeps the change time inside
            // the span of the sessions.
            const QDateTime mod = start.addSecs(static_cast<qint64>(rng() % (86400ULL * 7300)));
            ins.text(1, p.callsign)
                .text(2, personName(p))
                .text(3, propercase(QString::fromStdString(p.city)))
                .integer(4, current[i])
                .textOrNull(5, chance(rng, 40)
                                   ? digits(rng, 3) + "-" + digits(rng, 3) + "-" + digits(rng, 4)
                                   : std::string())
                .textOrNull(6, chance(rng, 30)
                                   ? propercase(QString::fromStdString(p.first)).toStdString()
                                   : std::string())
                .text(7, data::dateTimeToText(mod.addMSecs(between(rng, 0, 999))))
                .integer(8, chance(rng, 30))
                .run();
        }
    }
    {
        Insert ins(db, "INSERT INTO nets (name, Sced, purp, script, controller, servtyp) "
                       "VALUES (?1,?2,?3,?4,?5,?6)");
        for (const NetDef& n : Nets) {
            const QString controller = personName(people[rng() % people.size()]);
            QString script = QStringLiteral("Good evening, this is ") + controller +
                             QStringLiteral(", net control for the ") +
                             QString::fromLatin1(n.name) + QStringLiteral(".\n");
            // Thirty lines of about 65 characters make a script of roughly 2,000 characters.
            for (int line = 0; line < 30; ++line)
                script += QStringLiteral("Stations with traffic or announcements, please call "
                                         "now. Line ") +
                          QString::number(line + 1) + u'\n';
            ins.text(1, QString::fromLatin1(n.name))
                .text(2, QString::fromLatin1(n.schedule))
                .text(3, QStringLiteral("A weekly meeting of the club on the air, to exercise "
                                        "our stations and pass traffic."))
                .text(4, script)
                .text(5, controller)
                .text(6, QString::fromLatin1(n.servtyp))
                .run();
        }
    }
    {
        // Both statements stay open together, because a session's row is followed at once by its
        // check-ins.
        Insert session(db, "INSERT INTO sessions (session, date, stime, etime, control, netname, "
                           "mod, servtyp) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)");
        Insert checkin(db, "INSERT INTO checkin (callsign, name, location, date, member, session, "
                           "chkonly, traffic, seq) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
        QDateTime previous;
        std::vector<std::size_t> present;
        for (int s = 0; s < v.sessions; ++s) {
            // Spread over twenty years, in the evening, each later than the one before.
            const QDate day =
                start.date().addDays(static_cast<qint64>(s) * spanDays / std::max(1, v.sessions));
            QDateTime at(day, QTime(between(rng, 18, 20), between(rng, 0, 59), between(rng, 0, 59),
                                    between(rng, 0, 999)));
            // With more sessions than days, several share a date and the drawn time may fall
            // before the last one. After a session at 20:10, a drawn 18:40 is replaced by a moment
            // 1 to 90 minutes past 20:10. Later sessions are thus strictly later, and newsessionid
            // is given a different moment each time.
            if (previous.isValid() && at <= previous)
                at = previous.addSecs(60 * between(rng, 1, 90));
            previous = at;
            const NetDef& net = Nets[rng() % std::size(Nets)];
            // The id, date and times are all taken from the adjusted moment, so they still agree
            // when it was pushed past midnight.
            const QString id = newsessionid(at);
            const QString date = SessionWorkflow::dateText(at);
            session.text(1, id)
                .text(2, date)
                .text(3, SessionWorkflow::timeText(at))
                .text(4, SessionWorkflow::timeText(at.addSecs(60 * between(rng, 25, 90))))
                .text(5, personName(people[rng() % people.size()]))
                .text(6, QString::fromLatin1(net.name))
                .text(7, data::dateTimeToText(at))
                .text(8, QString::fromLatin1(net.servtyp))
                .run();

            present.clear();
            // Without this limit the loop below would never end when there are fewer people than
            // check-ins per session, as a person checks in once per session.
            const std::size_t wanted =
                std::min(static_cast<std::size_t>(v.checkinsPerSession), people.size());
            while (present.size() < wanted) {
                const std::size_t who = rng() % people.size();
                if (std::find(present.begin(), present.end(), who) == present.end())
                    present.push_back(who);
            }
            // Check-ins follow one another by 15 to 120 seconds, so seq rises strictly and sorting
            // by it gives the order of arrival. The first falls 45 to 150 seconds after the
            // session starts.
            QDateTime seq = at.addSecs(30);
            for (std::size_t who : present) {
                const Licensee& p = people[who];
                seq = seq.addMSecs(between(rng, 15'000, 120'000));
                checkin.text(1, p.callsign)
                    .text(2, personName(p))
                    .text(3, propercase(QString::fromStdString(p.city)))
                    .text(4, date)
                    .integer(5, current[who])
                    .text(6, id)
                    .integer(7, chance(rng, 20))
                    .integer(8, chance(rng, 5))
                    .text(9, data::dateTimeToText(seq))
                    .run();
            }
        }
    }
    // The transaction is closed before the indexes are built, so they are made in one pass over
    // the finished tables.
    db.exec("COMMIT");
    db.createIndexes(indexes);
    log << "  net rows inserted and indexed in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
}

// Compared as a whole with the stored marker, so a change in any number here makes the cached
// folder stale. A new field in Volume has to be added here and in installationName.
QString markerText(const Volume& v)
{
    return QStringLiteral("vandrel bench data %1: members %2, sessions %3, check-ins per session "
                          "%4, HEN %5, GEN %6\n")
        .arg(GeneratorVersion)
        .arg(v.members)
        .arg(v.sessions)
        .arg(v.checkinsPerSession)
        .arg(v.amateurLicences)
        .arg(v.gmrsLicences);
}

// templateDir has to end in a slash, since the file names are appended directly. The marker is the
// last thing written before the folder is moved into place, so finding it with the right text
// means the filling was completed.
bool cacheUsable(const QString& home, const QString& templateDir, const Volume& v)
{
    QFile marker(home + QStringLiteral("/generated"));
    if (!marker.open(QIODevice::ReadOnly) || QString::fromUtf8(marker.readAll()) != markerText(v))
        return false;
    // Templates made from a changed schema make the cached files stale.
    const QDateTime made = QFileInfo(marker).lastModified();
    for (const char* name : {"net.db1", "fcc.db1"})
        if (QFileInfo(templateDir + QString::fromLatin1(name)).lastModified() > made)
            return false;
    const QString data = dataDirOf(home);
    // The marker may outlive the databases, if someone deletes them to save space, so both are
    // looked for.
    return QFileInfo::exists(data + QStringLiteral("net.db")) &&
           QFileInfo::exists(data + QStringLiteral("fcc.db"));
}

void copyFile(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, so an old target has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw IoError(QStringLiteral("Unable to copy ") + from + QStringLiteral(" to ") + to);
    // QFile::copy carries the source's permissions over, so a template installed read-only would
    // give a database that cannot be opened for writing.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                             QFile::ReadOther);
}

void makeDataDir(const QString& home)
{
    const QString data = dataDirOf(home);
    if (!QDir().mkpath(data))
        throw IoError(QStringLiteral("Unable to create ") + data);
}

// A saved settings file that needs no Organization window. The directories it names are those
// below home, so it is written where the installation stays.
void saveSettings(const QString& home, const QString& templateDir)
{
    const AppPaths paths = AppPaths::compute(templateDir, home);
    // Defaults first: they name the directories below this home.
    QFile::remove(paths.file(QStringLiteral("net.cfg")));
    RunState run;
    Settings settings(paths, run);
    settings.loadcfg();
    settings.record().orgname = SettingsRecord::fit(QStringLiteral("Benchmark Amateur Radio Club"));
    settings.save();
}

QString withSlash(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

} // namespace

// Volumes other than the default have their numbers in the folder name, so installations of
// different sizes are cached side by side. 500 members, 1000 sessions, 20 check-ins, 5000 HEN and
// 2000 GEN rows give big-500p-1000s-20c-5000h-2000g.
QString installationName(const Volume& v)
{
    const Volume base;
    if (v.members == base.members && v.sessions == base.sessions &&
        v.checkinsPerSession == base.checkinsPerSession &&
        v.amateurLicences == base.amateurLicences && v.gmrsLicences == base.gmrsLicences)
        return QStringLiteral("big");
    return QStringLiteral("big-%1p-%2s-%3c-%4h-%5g")
        .arg(v.members)
        .arg(v.sessions)
        .arg(v.checkinsPerSession)
        .arg(v.amateurLicences)
        .arg(v.gmrsLicences);
}

// Asks AppPaths, so the generator writes where the program's own path rules look. Callers append
// file names directly to the result.
QString dataDirOf(const QString& home)
{
    return AppPaths::compute(QString(), home).dataDir;
}

QString ensureBigInstallation(const QString& root, const QString& templateDirIn, bool regenerate,
                              QTextStream& log, const Volume& volume)
{
    const QString templateDir = withSlash(templateDirIn);
    if (!QDir().mkpath(root))
        throw IoError(QStringLiteral("Unable to create ") + root);
    const QString home = root + u'/' + installationName(volume);
    if (!regenerate && cacheUsable(home, templateDir, volume)) {
        log << "Using the generated installation in " << home << Qt::endl;
        // A run of the program on it may have changed the settings: back to the known ones.
        saveSettings(home, templateDir);
        return home;
    }

    log << "Generating a big installation in " << home << " (" << volume.members << " people, "
        << volume.sessions << " sessions, " << volume.sessions * volume.checkinsPerSession
        << " check-ins, " << volume.amateurLicences << " HEN and " << volume.gmrsLicences
        << " GEN rows)" << Qt::endl;
    // Made aside and moved into place when complete, so an interrupted run leaves no cache.
    const QString partial = home + QStringLiteral(".partial");
    // Clears what an interrupted run left behind, so that no half-filled database is built upon.
    QDir(partial).removeRecursively();
    makeDataDir(partial);
    const QString data = dataDirOf(partial);
    copyFile(templateDir + QStringLiteral("net.db1"), data + QStringLiteral("net.db"));
    copyFile(templateDir + QStringLiteral("fcc.db1"), data + QStringLiteral("fcc.db"));

    // One generator serves both databases, so the number of licences also influences what is drawn
    // for the nets.
    std::mt19937_64 rng(Seed);
    const std::vector<Licensee> people =
        makeLicenceDb(data + QStringLiteral("fcc.db"), volume, rng, log);
    makeNetDb(data + QStringLiteral("net.db"), volume, people, rng, log);

    QFile marker(partial + QStringLiteral("/generated"));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(markerText(volume).toUtf8()) < 0)
        throw IoError(QStringLiteral("Unable to write ") + marker.fileName());
    // Closed before the rename, so the buffered text is written and no open file is left in the
    // folder that moves.
    marker.close();
    // A rename does not replace a folder that has contents. The old installation is removed only
    // now, so a failure while generating leaves it in place.
    QDir(home).removeRecursively();
    if (!QDir().rename(partial, home))
        throw IoError(QStringLiteral("Unable to rename ") + partial + QStringLiteral(" to ") +
                      home);
    saveSettings(home, templateDir);
    return home;
}

// Made anew on each call. It gets a data folder and settings but no databases, which sets it apart
// from the big installation.
QString makeEmptyInstallation(const QString& root, const QString& templateDir)
{
    const QString home = root + QStringLiteral("/empty");
    QDir(home).removeRecursively();
    makeDataDir(home);
    saveSettings(home, withSlash(templateDir));
    return home;
}

// Picks random rowids and keeps the active call signs that excluded() lets through, without
// repeats. The seed is its own and fixed, so the same database and the same exclusions give the
// same list again with a given standard library.
QStringList activeLicences(const QString& fccDb, int count,
                           const std::function<bool(const QString& call)>& excluded)
{
    data::Connection licenceDb;
    licenceDb.openReadOnly(fccDb);
    const qint64 maxRowid =
        licenceDb.scalar(QStringLiteral("SELECT max(rowid) FROM HEN")).toLongLong();
    std::mt19937_64 rng(20260307);
    // The generated HEN rows are numbered from 1 without gaps, so nearly every draw finds a row;
    // one that is missing or not active just costs a try.
    std::uniform_int_distribution<qint64> pick(1, maxRowid);
    data::Statement st(licenceDb, QStringLiteral("SELECT callsign FROM HEN WHERE rowid = ?1 AND "
                                                 "status = 'A' AND callsign <> ''"));
    QStringList calls;
    QSet<QString> taken;
    // The limit of 100 tries per wanted call sign ends the search when excluded() turns almost
    // everything down: 10 call signs get at most 1000 tries. About 93 in 100 generated rows are
    // active, so status alone hardly uses it up.
    for (int tries = 0; calls.size() < count && tries < count * 100; ++tries) {
        // SQLite rejects a new binding on a statement that has been stepped and not reset, so the
        // reset has to come before the bind.
        st.reset();
        st.bind(1, pick(rng));
        if (!st.step())
            continue;
        // Put in upper case before both tests, so excluded() has to compare with upper-case call
        // signs.
        const QString call = st.text(0).toUpper();
        if (taken.contains(call) || excluded(call))
            continue;
        taken.insert(call);
        calls << call;
    }
    // A short list is an error and is not returned, so a caller can rely on getting exactly count
    // call signs.
    if (calls.size() < count)
        throw Error(QStringLiteral("too few HEN licences off the roster"));
    return calls;
}

} // namespace vandrel::bench
