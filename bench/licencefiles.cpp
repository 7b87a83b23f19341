/*
 * Generates three matching licence files of random but plausible rows and keeps them in a folder
 * named after the generator version and the row count. One loop makes up a licence per turn and
 * writes its row to all three files, which therefore share the same id and call sign in the same
 * order. The rows go through a buffering writer that has to be closed to be complete. A marker
 * file is created after all three are closed, and its presence is what lets a later call reuse the
 * folder.
 */
#include "licencefiles.h"

#include "core/app/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <random>
#include <string>

namespace vandrel::bench {

namespace {

// Part of the folder name: raise it whenever the generated rows change, or sets cached earlier
// will still be returned.
constexpr int Version = 2;

const char* const First[] = {"JAMES",   "JOHN",     "ROBERT",    "MICHAEL", "WILLIAM",
                             "DAVID",   "RICHARD",  "JOSEPH",    "THOMAS",  "CHARLES",
                             "MARY",    "PATRICIA", "JENNIFER",  "LINDA",   "ELIZABETH",
                             "BARBARA", "SUSAN",    "JESSICA",   "Michael", "Ciaran",
                             "MARY JO", "JEAN-LUC", "GUADALUPE", "WEI",     "OLUWASEUN"};
const char* const Last[] = {"SMITH",       "JOHNSON",    "WILLIAMS",  "BROWN",     "JONES",
                            "GARCIA",      "MILLER",     "DAVIS",     "RODRIGUEZ", "MARTINEZ",
                            "HERNANDEZ",   "LOPEZ",      "WILSON",    "ANDERSON",  "TAYLOR",
                            "O'BRIEN",     "O'Dell",     "MC GOVERN", "VAN DYKE",  "ST. JOHN",
                            "SMITH-JONES", "DE LA CRUZ", "NGUYEN",    "PATEL",     "Eykelhoff"};
const char* const Cities[] = {"SPRINGFIELD",    "RIVERSIDE",  "GREENFIELD",    "FRANKLIN",
                              "Bantam",         "Ogdensburg", "Beaverton",     "MOUNT VERNON",
                              "SAN ANTONIO",    "EL PASO",    "COEUR D'ALENE", "WINSTON-SALEM",
                              "ST. PETERSBURG", "Pawling",    "DES MOINES",    "SACRAMENTO",
                              "Bath",           "TULSA",      "OMAHA",         "RENO"};
// Weighted roughly as licensees are spread: the big states come up more often.
const char* const States[] = {
    "CA", "CA", "CA", "CA", "TX", "TX", "TX", "FL", "FL", "NY", "NY", "PA", "OH", "IL", "MI",
    "WA", "GA", "NC", "VA", "AZ", "AL", "AK", "AR", "CO", "CT", "DE", "HI", "ID", "IN", "IA",
    "KS", "KY", "LA", "ME", "MD", "MA", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM",
    "ND", "OK", "OR", "RI", "SC", "SD", "TN", "UT", "VT", "WV", "WI", "WY", "PR", "GU", "VI"};
const char* const Streets[] = {"MAIN ST",     "OAK AVE",  "PINE ST",      "12 MILLER ROAD",
                               "Campbell st", "CASE AVE", "COUNTY RD 12", "SUNSET BLVD"};
// The two empty entries leave about one person in five without an initial.
const char* const Mi[] = {"", "", "A", "B", "J", "L", "M", "P", "R", "S"};

// The array is taken by reference so that its length N is deduced. An entry listed several times
// is picked that much more often, which is how the States weights work.
template <typename T, std::size_t N> const T& pick(std::mt19937_64& rng, const T (&items)[N])
{
    return items[rng() % N];
}

// Of ten shapes, 0 to 2 give two letters, a digit and three letters, 3 to 5 two letters, a digit
// and two letters, 6 and 7 one letter, a digit and two letters, and 8 and 9 one letter, a digit
// and three letters. Nothing keeps a call sign from coming up twice.
std::string callsign(std::mt19937_64& rng)
{
    static const char Prefix[] = {'K', 'N', 'W', 'A'};
    std::string c(1, Prefix[rng() % 4]);
    const int shape = int(rng() % 10);
    if (shape < 6)
        c += char('A' + rng() % 26);
    c += char('0' + rng() % 10);
    const int letters = shape < 3 ? 3 : shape < 8 ? 2 : 3;
    for (int i = 0; i < letters; ++i)
        c += char('A' + rng() % 26);
    return c;
}

// Month/day/year, with the year from fromYear to fromYear + years - 1: 2015 and 10 give 2015 to
// 2024. Days stop at 28 so that the date exists in every month.
std::string date(std::mt19937_64& rng, int fromYear, int years)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", int(1 + rng() % 12), int(1 + rng() % 28),
                  fromYear + int(rng() % std::uint64_t(years)));
    return buf;
}

// Collects lines in memory and writes them in large blocks. There is no flush on destruction, so
// close() must be called or the last block is lost.
class Writer
{
public:
    explicit Writer(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw IoError(path + QStringLiteral(": ") + m_file.errorString());
        m_buf.reserve(1 << 22);
    }
    void line(const std::string& text)
    {
        m_buf += text;
        m_buf += "\r\n";
        // Flushing 4096 bytes short of the reserved 4 MiB keeps the buffer from growing, as long
        // as a line with its break fits in that margin.
        if (m_buf.size() > (1u << 22) - 4096)
            flush();
    }
    void close()
    {
        flush();
        m_file.close();
    }

private:
    // A short write counts as a failure too, so a full disk ends in an exception.
    void flush()
    {
        if (m_file.write(m_buf.data(), qint64(m_buf.size())) != qint64(m_buf.size()))
            throw IoError(m_file.fileName() + QStringLiteral(": ") + m_file.errorString());
        m_buf.clear();
    }
    QFile m_file;
    std::string m_buf;
};

} // namespace

QString ensureLicenceFiles(const QString& root, qint64 lines)
{
    const QString dir = root + QStringLiteral("/licence-files-v%1-%2/").arg(Version).arg(lines);
    const QString done = dir + QStringLiteral("complete");
    // The marker alone decides: a folder left by an interrupted run has none, and its files are
    // truncated and written again.
    if (QFileInfo::exists(done))
        return dir;
    QDir().mkpath(dir);
    // A fixed seed, so that the same build writes the same rows again. An extra draw anywhere in
    // the loop shifts all the later ones.
    std::mt19937_64 rng(0x46434346494C4553ULL);
    // The amateur file draws from a generator of its own, so that EN.dat and HD.dat are those
    // of the set before it.
    std::mt19937_64 amRng(0x414D46494C45ULL);
    Writer en(dir + QStringLiteral("EN.dat"));
    Writer hd(dir + QStringLiteral("HD.dat"));
    Writer am(dir + QStringLiteral("AM.dat"));
    qint64 sysid = 10000;
    for (qint64 i = 0; i < lines; ++i) {
        // Steps of 1 to 5 keep the ids unique and rising, with gaps between them.
        sysid += 1 + qint64(rng() % 5);
        const std::string id = std::to_string(sysid);
        const std::string call = callsign(rng);
        const std::string first = pick(rng, First), last = pick(rng, Last), mi = pick(rng, Mi);
        const std::string name = last + ", " + first + (mi.empty() ? "" : " " + mi);
        // Two zeros and eight digits, ten in all.
        const std::string frn = "00" + std::to_string(10000000 + rng() % 89999999);
        const std::string street = std::to_string(1 + rng() % 9999) + " " + pick(rng, Streets);
        std::string zip = std::to_string(10000 + rng() % 89999);
        // Half the codes get four more digits, without a hyphen: nine digits in a row.
        if (rng() % 2)
            zip += std::to_string(1000 + rng() % 8999);
        // About one licence in fifty is a club, whose entity row has a club name and empty first
        // name, initial and last name.
        const bool club = rng() % 50 == 0;
        // 30 entity fields.
        en.line("EN|" + id + "|||" + call + "|" + (club ? "CL" : "L") + "|L0" +
                std::to_string(1000000 + rng() % 8999999) + "|" +
                (club ? last + " AMATEUR RADIO CLUB" : name) + "|" + (club ? "" : first) + "|" +
                (club ? "" : mi) + "|" + (club ? "" : last) + "|||||" + street + "|" +
                pick(rng, Cities) + "|" + pick(rng, States) + "|" + zip + "|||000|" + frn +
                "|I||||||");
        // 59 header fields: status, service code and dates at 6-9, more dates further on.
        const char* status = rng() % 10 < 8 ? "A" : (rng() % 2 ? "E" : "C");
        // Drawn once because it is used three times in the header row. It ends in 2024, before the
        // earliest second date in 2026.
        const std::string granted = date(rng, 2015, 10);
        std::string h = "HD|" + id + "|" + std::to_string(1000000000 + rng() % 899999999) + "||" +
                        call + "|" + status + "|" + (rng() % 8 ? "HA" : "HV") + "|" + granted +
                        "|" + date(rng, 2026, 10) + "|||||||||||N";
        // The text so far has 20 fields and each turn adds one, up to 59. Counted from 1, turn k
        // adds field k + 1, so the grant date is repeated in fields 44 and 45.
        for (int k = 20; k < 59; ++k)
            h += k == 43 || k == 44 ? "|" + granted : "|";
        hd.line(h);
        // 18 amateur fields: class at 6, previous call sign and class at 16-17, for about one
        // licence in five.
        static const char Classes[] = "TTTTTGGGGEEEEANP";
        // Sixteen letters, so the remainder never reaches the terminating zero. T comes up 5 times
        // in 16.
        const char cls = Classes[amRng() % 16];
        const bool renamed = amRng() % 5 == 0;
        // Without a previous call sign the lone bar still separates two empty fields, which keeps
        // the row at 18.
        am.line("AM|" + id + "|||" + call + "|" + cls + "|D|" + std::to_string(amRng() % 10) +
                "||||||||" + (renamed ? callsign(amRng) + "|" + Classes[amRng() % 16] : "|") + "|");
    }
    // Closing writes out the last blocks and may throw, so it has to come before the marker is
    // made.
    en.close();
    hd.close();
    am.close();
    QFile marker(done);
    if (!marker.open(QIODevice::WriteOnly))
        throw IoError(done + QStringLiteral(": ") + marker.errorString());
    return dir;
}

} // namespace vandrel::bench
