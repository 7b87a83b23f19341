#include "core/licence/licencesearch.h"

#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/licencetable.h"
#include "core/data/sqlite.h"
#include "core/licence/callslips.h"
#include "core/licence/licenceimport.h"
#include "core/licence/licencestanding.h"
#include "core/text/bidi.h"
#include "core/text/texthelpers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

namespace vandrel::licence {

namespace {

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isWildcard(char c)
{
    return c == '*' || c == '?' || c == '[';
}

// The longest run of plain ASCII characters that any text matching the GLOB pattern must
// contain as it stands. Only the part before the first "[" is read, where every character is
// "*", "?" or itself; a non-ASCII character ends a run because SQLite compares those as decoded
// characters, which an invalid byte sequence in a name can also produce.
QByteArray requiredRun(const QByteArray& pattern)
{
    QByteArray best;
    QByteArray run;
    for (char c : pattern) {
        if (c == '[')
            break;
        if (c == '*' || c == '?' || static_cast<unsigned char>(c) >= 0x80) {
            if (run.size() > best.size())
                best = run;
            run.clear();
        } else {
            run += c;
        }
    }
    return run.size() > best.size() ? run : best;
}

} // namespace

// LicenceDetails

LicenceDetails LicenceDetails::of(const data::LicenceTable& table, Service service,
                                  const QDate& today)
{
    namespace f = data::field::licences;
    LicenceDetails d;
    d.callsign = table.value(f::callsign);
    d.name = propercase(table.value(f::name));
    d.status = statusOn(table.value(f::status), table.value(f::expires), today);
    d.phone = table.value(f::phone);
    d.expires = table.value(f::expires);
    d.type = table.value(f::code);
    d.address = propercase(table.value(f::address));
    d.city = propercase(table.value(f::city));
    d.state = uppercase(table.value(f::state));
    d.use = serviceText(service);
    d.frn = table.value(f::frn);
    d.issued = table.value(f::issued);
    d.licenceStatus = licenceStatusName(table.value(f::status));
    d.cancelled = table.value(f::cancelled);
    d.operatorClass = operatorClassName(table.value(f::operatorClass));
    d.previousCallsign = table.value(f::previousCallsign);
    return d;
}

// NameMatches

NameMatches::NameMatches(data::Connection& conn, Service service, std::vector<std::int64_t> rowids)
    : m_conn(&conn), m_service(service), m_rowids(std::move(rowids))
{}

NameMatches::~NameMatches() = default;
NameMatches::NameMatches(NameMatches&&) noexcept = default;

NameMatches::Row NameMatches::row(int index) const
{
    if (index < 0 || index >= count())
        return {};
    if (auto it = m_rows.find(index); it != m_rows.end())
        return it->second;
    // A grid asks for the rows it shows, a screenful at a time; what it showed before is
    // forgotten now and then so that scrolling through a whole table stays small.
    if (m_rows.size() >= 4096)
        m_rows.clear();
    data::Statement st(
        *m_conn, QStringLiteral("SELECT name, frn, callsign, licenseid, city, status, "
                                "opclass, issued, expires, cancelled, prevcall FROM ") +
                     data::quotedName(tableName(m_service)) + QStringLiteral(" WHERE rowid = ?1"));
    st.bind(1, static_cast<qint64>(m_rowids[static_cast<std::size_t>(index)]));
    Row r;
    if (st.step())
        r = {st.text(0),
             st.text(1),
             st.text(2),
             st.text(3),
             st.text(4),
             statusOn(st.text(5), st.text(8), m_today),
             operatorClassName(st.text(6)),
             st.text(7),
             st.text(8),
             st.text(9),
             st.text(10)};
    return m_rows.emplace(index, r).first->second;
}

// The names of one licence table, upper-cased, one after the other, each ended by a zero byte
// (SQLite's GLOB reads a text only up to its first zero byte, so a name is kept up to there).
// Rows without a name are left out: upper(NULL) matches no pattern.
class LicenceSearch::NameCache
{
public:
    NameCache(data::Connection& conn, Service service) : m_conn(conn), m_service(service) {}

    bool fresh() const { return m_built && m_alive && *m_alive && m_stamp == stamp(); }

    void build()
    {
        drop();
        sqlite3* db = m_conn.handle();
        if (!db)
            throw DbError(QStringLiteral("The licence database is not open."));
        // Registered under a name of its own, the function is dropped by SQLite when this
        // connection closes, which tells us that the table may be another one now.
        if (!m_alive || !*m_alive || m_watched != db) {
            auto alive = std::make_shared<bool>(true);
            const QByteArray marker = QByteArrayLiteral("vandrel_names_") +
                                      QByteArray::number(reinterpret_cast<quintptr>(this), 16);
            auto* handle = new std::shared_ptr<bool>(alive);
            // On failure SQLite calls forget itself, which frees the handle.
            if (sqlite3_create_function_v2(db, marker.constData(), 0, SQLITE_UTF8, handle, &nothing,
                                           nullptr, nullptr, &forget) != SQLITE_OK)
                m_conn.fail(QStringLiteral("Cannot watch the licence database"));
            m_alive = std::move(alive);
            m_watched = db;
        }
        const Stamp before = stamp();

        data::Statement st(m_conn, QStringLiteral("SELECT rowid, name, callsign, status FROM ") +
                                       data::quotedName(tableName(m_service)) +
                                       QStringLiteral(" ORDER BY rowid"));
        sqlite3_stmt* raw = st.handle();
        std::string names;
        std::vector<std::uint32_t> starts;
        std::vector<std::int64_t> rowids;
        std::vector<std::pair<Call, std::int64_t>> calls;
        while (st.step()) {
            takeCall(raw, calls);
            if (sqlite3_column_type(raw, 1) == SQLITE_NULL)
                continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
            if (!text)
                continue;
            const std::size_t len = std::strlen(text);
            if (names.size() + len + 1 > std::numeric_limits<std::uint32_t>::max())
                throw DbError(tableName(m_service) +
                              QStringLiteral(": the licensee names are too long to search"));
            starts.push_back(static_cast<std::uint32_t>(names.size()));
            rowids.push_back(sqlite3_column_int64(raw, 0));
            for (std::size_t i = 0; i < len; ++i)
                names += asciiUpper(text[i]);
            names += '\0';
        }
        names.shrink_to_fit();
        starts.shrink_to_fit();
        rowids.shrink_to_fit();
        m_names = std::move(names);
        m_starts = std::move(starts);
        m_rowids = std::move(rowids);
        sortCalls(calls);
        m_stamp = before;
        m_built = true;
    }

    void drop()
    {
        m_built = false;
        m_names = {};
        m_starts = {};
        m_rowids = {};
        m_calls = {};
        m_callRowids = {};
    }

    std::size_t bytes() const
    {
        if (!m_built)
            return 0;
        return m_names.capacity() + m_starts.capacity() * sizeof(std::uint32_t) +
               m_rowids.capacity() * sizeof(std::int64_t) + m_calls.capacity() * sizeof(Call) +
               m_callRowids.capacity() * sizeof(std::int64_t);
    }

    // How the call sign stands in the table: 0 not there, 1 there without an active licence,
    // 2 with an active one.
    int callStanding(std::string_view call) const
    {
        const Call key = Call::of(call);
        if (call.size() >= sizeof(key.text))
            return 0;
        auto it = std::lower_bound(m_calls.begin(), m_calls.end(), key, Call::less);
        int standing = 0;
        for (; it != m_calls.end() && it->same(key); ++it)
            standing = std::max(standing, it->active ? 2 : 1);
        return standing;
    }

    // Row ids of the call signs that match the pattern, in call-sign order.
    std::vector<std::int64_t> matchCalls(std::string_view pattern) const
    {
        std::vector<std::int64_t> found;
        const std::string_view prefix = literalPrefix(pattern);
        if (prefix.size() >= sizeof(Call::text))
            return found;
        // Only calls that start with the pattern's literal part are read.
        const Call key = Call::of(prefix);
        auto it = std::lower_bound(m_calls.begin(), m_calls.end(), key, Call::less);
        for (; it != m_calls.end() && it->view().substr(0, prefix.size()) == prefix; ++it)
            if (matchesWildcard(pattern, it->view()))
                found.push_back(m_callRowids[static_cast<std::size_t>(it - m_calls.begin())]);
        return found;
    }

    // Row ids of the names matching the GLOB pattern, or nothing when SQLite would refuse the
    // pattern (too long), so that the caller lets SQLite say so.
    std::optional<std::vector<std::int64_t>> match(const QByteArray& text) const
    {
        QByteArray pattern = '*' + text + '*';
        if (pattern.size() > sqlite3_limit(m_conn.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
            return std::nullopt;
        // SQLite reads the pattern only up to a zero byte, too.
        const bool cut = pattern.indexOf('\0') >= 0;
        if (cut)
            pattern.truncate(static_cast<qsizetype>(std::strlen(pattern.constData())));

        std::vector<std::int64_t> found;
        if (std::all_of(pattern.begin(), pattern.end(), [](char c) { return c == '*'; })) {
            found = m_rowids;
            return found;
        }
        // A plain ASCII text is matched exactly by finding it as it stands; anything else is
        // narrowed down by a piece every match must hold and then decided by SQLite's own
        // GLOB matcher.
        const bool plain =
            !cut && isAscii(text) && std::none_of(text.begin(), text.end(), isWildcard);
        const QByteArray needle = plain ? text : requiredRun(pattern);
        const char* base = m_names.data();
        const std::size_t size = m_names.size();

        if (needle.isEmpty()) {
            for (std::size_t i = 0; i < m_starts.size(); ++i)
                if (sqlite3_strglob(pattern.constData(), base + m_starts[i]) == 0)
                    found.push_back(m_rowids[i]);
            return found;
        }
        std::size_t pos = 0;
        while (pos < size) {
            const void* hit = memmem(base + pos, size - pos, needle.constData(),
                                     static_cast<std::size_t>(needle.size()));
            if (!hit)
                break;
            const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            // The needle holds no zero byte, so the hit lies inside one name.
            const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
            const auto entry = static_cast<std::size_t>(next - m_starts.begin()) - 1;
            if (plain || sqlite3_strglob(pattern.constData(), base + m_starts[entry]) == 0)
                found.push_back(m_rowids[entry]);
            pos = next == m_starts.end() ? size : *next;
        }
        return found;
    }

private:
    // One call sign, upper case, in a fixed room padded with zero bytes, so that comparing
    // the rooms orders the calls as texts. Longer texts are no call signs and are left out.
    struct Call
    {
        char text[12] = {};
        bool active = false;

        static Call of(std::string_view call)
        {
            Call c;
            const std::size_t n = std::min(call.size(), sizeof(c.text) - 1);
            for (std::size_t i = 0; i < n; ++i)
                c.text[i] = asciiUpper(call[i]);
            return c;
        }
        std::string_view view() const { return {text, std::strlen(text)}; }
        bool same(const Call& o) const { return std::memcmp(text, o.text, sizeof(text)) == 0; }
        static bool less(const Call& a, const Call& b)
        {
            return std::memcmp(a.text, b.text, sizeof(a.text)) < 0;
        }
    };

    static void takeCall(sqlite3_stmt* raw, std::vector<std::pair<Call, std::int64_t>>& calls)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 2));
        const int len = sqlite3_column_bytes(raw, 2);
        if (!text || len == 0 || static_cast<std::size_t>(len) >= sizeof(Call::text))
            return;
        Call c = Call::of(std::string_view(text, static_cast<std::size_t>(len)));
        const auto* status = reinterpret_cast<const char*>(sqlite3_column_text(raw, 3));
        c.active = status && status[0] == 'A' && status[1] == '\0';
        calls.emplace_back(c, sqlite3_column_int64(raw, 0));
    }

    void sortCalls(std::vector<std::pair<Call, std::int64_t>>& calls)
    {
        // Read in row order, so a stable sort keeps one call's licences in stored order.
        std::stable_sort(calls.begin(), calls.end(),
                         [](const auto& a, const auto& b) { return Call::less(a.first, b.first); });
        m_calls.clear();
        m_callRowids.clear();
        m_calls.reserve(calls.size());
        m_callRowids.reserve(calls.size());
        for (const auto& [call, rowid] : calls) {
            m_calls.push_back(call);
            m_callRowids.push_back(rowid);
        }
        calls = {};
    }

    // What tells a changed table: the connection itself, rows written through it, rows written
    // through any other connection, and changes of the schema.
    struct Stamp
    {
        sqlite3* db = nullptr;
        int totalChanges = 0;
        qint64 dataVersion = 0;
        qint64 schemaVersion = 0;
        bool operator==(const Stamp&) const = default;
    };

    Stamp stamp() const
    {
        Stamp s;
        s.db = m_conn.handle();
        if (!s.db)
            return s;
        s.totalChanges = sqlite3_total_changes(s.db);
        s.dataVersion = pragma("data_version");
        s.schemaVersion = pragma("schema_version");
        return s;
    }

    qint64 pragma(const char* name) const
    {
        data::Statement st(m_conn, QStringLiteral("PRAGMA ") + QLatin1String(name));
        return st.step() ? st.integer(0) : 0;
    }

    static void nothing(sqlite3_context* context, int, sqlite3_value**)
    {
        sqlite3_result_null(context);
    }

    static void forget(void* handle)
    {
        auto* alive = static_cast<std::shared_ptr<bool>*>(handle);
        **alive = false;
        delete alive;
    }

    data::Connection& m_conn;
    Service m_service;
    Stamp m_stamp;
    bool m_built = false;
    // Cleared by SQLite when the watched connection closes.
    std::shared_ptr<bool> m_alive;
    sqlite3* m_watched = nullptr;
    std::string m_names;
    std::vector<std::uint32_t> m_starts;
    std::vector<std::int64_t> m_rowids;
    std::vector<Call> m_calls; // every call sign, sorted
    std::vector<std::int64_t> m_callRowids;
};

// LicenceSearch

LicenceSearch::LicenceSearch(data::DataModule& dm)
    : m_dm(dm), m_gen(std::make_unique<NameCache>(dm.licenceDb, Service::Gmrs)),
      m_hen(std::make_unique<NameCache>(dm.licenceDb, Service::Ham))
{}

LicenceSearch::~LicenceSearch() = default;

data::LicenceTable& LicenceSearch::table(Service service)
{
    return service == Service::Gmrs ? m_dm.gmrsLicences : m_dm.hamLicences;
}

LicenceSearch::NameCache& LicenceSearch::cache(Service service)
{
    return service == Service::Gmrs ? *m_gen : *m_hen;
}

void LicenceSearch::invalidate()
{
    m_gen->drop();
    m_hen->drop();
}

std::size_t LicenceSearch::cacheBytes() const
{
    return m_gen->bytes() + m_hen->bytes();
}

NameMatches LicenceSearch::findNames(Service service, const QString& text)
{
    if (auto rowids = freshCache(service).match(text.toUtf8()))
        return NameMatches(m_dm.licenceDb, service, std::move(*rowids));
    return findNamesBySql(m_dm.licenceDb, service, text);
}

LicenceSearch::NameCache& LicenceSearch::freshCache(Service service)
{
    NameCache& c = cache(service);
    if (!c.fresh())
        c.build();
    return c;
}

std::vector<LicenceSearch::NearCall> LicenceSearch::nearCalls(Service service, const QString& typed,
                                                              int limit)
{
    const NameCache& calls = freshCache(service);
    const QByteArray text = uppercase(typed).toUtf8();
    std::unordered_map<std::string, NearCall> found;
    forEachSlip(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                [&](std::string_view candidate, int cost) {
                    const int standing = calls.callStanding(candidate);
                    if (standing == 0)
                        return;
                    auto [it, added] = found.try_emplace(std::string(candidate));
                    if (added || cost < it->second.cost)
                        it->second = {QString::fromUtf8(candidate.data(),
                                                        static_cast<qsizetype>(candidate.size())),
                                      cost, standing == 2};
                });
    std::vector<NearCall> best;
    best.reserve(found.size());
    for (auto& entry : found)
        best.push_back(std::move(entry.second));
    std::sort(best.begin(), best.end(), [](const NearCall& a, const NearCall& b) {
        if (a.cost != b.cost)
            return a.cost < b.cost;
        if (a.active != b.active)
            return a.active;
        return a.callsign < b.callsign;
    });
    if (best.size() > static_cast<std::size_t>(std::max(limit, 0)))
        best.resize(static_cast<std::size_t>(std::max(limit, 0)));
    return best;
}

NameMatches LicenceSearch::findCalls(Service service, const QString& pattern)
{
    const QByteArray text = uppercase(pattern).toUtf8();
    std::vector<std::int64_t> rowids = freshCache(service).matchCalls(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    return NameMatches(m_dm.licenceDb, service, std::move(rowids));
}

NameMatches LicenceSearch::findNamesBySql(data::Connection& conn, Service service,
                                          const QString& text)
{
    // The pattern is bound, never part of the statement; the table name is one of ours.
    data::Statement st(conn, QStringLiteral("SELECT rowid FROM ") +
                                 data::quotedName(tableName(service)) +
                                 QStringLiteral(" WHERE upper(name) GLOB ?1 ORDER BY rowid"));
    st.bind(1, QString(u'*' + text + u'*'));
    std::vector<std::int64_t> rowids;
    while (st.step())
        rowids.push_back(st.integer(0));
    return NameMatches(conn, service, std::move(rowids));
}

LicenceSearch::Outcome LicenceSearch::search(Service mode, const QString& typed, const Picker& pick,
                                             const QDate& today)
{
    Outcome out;
    if (m_dm.licenceImportRunning()) {
        out.message = importRunningMessage();
        return out;
    }
    const QString text = uppercase(typed);
    if (searchIn(mode, text, pick, today, out))
        return out;
    if (mode == Service::Gmrs && searchIn(Service::Ham, text, pick, today, out))
        return out;
    out.message = QStringLiteral("Callsign ") + isolated(typed) + QStringLiteral(" NOT found.");
    return out;
}

bool LicenceSearch::searchIn(Service service, const QString& text, const Picker& pick,
                             const QDate& today, Outcome& out)
{
    data::LicenceTable& licences = table(service);
    const auto shown = [&] {
        out.found = true;
        out.service = service;
        out.details = LicenceDetails::of(licences, service, today);
        return true;
    };
    // The licence shown is the one the call sign look-up finds, which prefers an active
    // licence when the call sign has several.
    const auto showPicked = [&](NameMatches& matches) {
        matches.sayStatusOn(today);
        const int m = matches.count();
        int index = m - 1;
        if (m >= 2 && pick) {
            const int picked = pick(matches);
            if (picked >= 0 && picked < m)
                index = picked;
        }
        licences.locateCallsign(matches.row(index).callsign);
        return shown();
    };
    if (NameMatches byName = findNames(service, text); byName.count() > 0)
        return showPicked(byName);
    if (licences.locateCallsign(text))
        return shown();
    // A call-sign pattern ("W1?W", "KB8*") that is no name lists the calls it matches.
    if (!hasWildcard(text))
        return false;
    NameMatches byCall = findCalls(service, text);
    return byCall.count() > 0 && showPicked(byCall);
}

} // namespace vandrel::licence
