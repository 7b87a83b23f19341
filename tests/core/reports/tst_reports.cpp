// The session check-in report and the roster report on a real net database, drawn into PDF
// files: which rows and texts, where they stand, long lists over several pages, and what is
// said when there is nothing to print or the printer does not take jobs.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/reports/pagewriter.h"
#include "core/reports/pdftarget.h"
#include "core/reports/reports.h"
#include "pdfwords.h"
#include "testsupport.h"

#include <QtTest>

using namespace vandrel;
namespace cf = vandrel::data::field::checkins;
namespace sf = vandrel::data::field::sessions;
using test::PdfPages;
using test::PdfWord;

namespace {

// Prints the two reports from a temporary database into PDF files, reads the words back with their
// places, and checks texts, columns, line spacing and page breaks. A printing test builds an Env,
// fills its tables through addSession or addPeople, calls print with a target, and then hands the
// finished file to readPdf. Places are in inches and match within kTol, one and a half points or
// about 0.021 inch. Expected row places are worked out from the line height of the report's own
// layout object, so that object is asked only after a print has made it.
constexpr double kTol = 1.5 / 72;
const QString kOrg = QStringLiteral("Springfield Radio Club");

// A report target that records whether it was asked for its device.
class FakeTarget final : public PrintTarget
{
public:
    // The answer to canPrint is fixed here, but the PDF target is built for the path either way,
    // even for a target that refuses.
    FakeTarget(bool accepts, QString path) : m_accepts(accepts), m_pdf(std::move(path)) {}
    bool canPrint() override { return m_accepts; }
    QPagedPaintDevice& device() override
    {
        // Counted before the device is handed out, so a count of 0 proves that a refused report
        // never reached for it.
        ++deviceCalls;
        return m_pdf.device();
    }
    int deviceCalls = 0;

private:
    bool m_accepts;
    PdfFileTarget m_pdf;
};

// One station with its own home folder, clock and databases. A test makes its own Env, so rows and
// warnings do not carry over from one test to the next.
struct Env
{
    Env()
    {
        dm.openDatabases();
        // The headings are later compared with the whole of kOrg, so that text has to be short
        // enough to come through fit unchanged.
        settings.record().orgname = SettingsRecord::fit(kOrg);
    }

    // A session dated 03/07/2025 with check-ins of these call signs, names and member flags
    // (an invalid QVariant leaves the flag unset).
    void addSession(const QList<std::tuple<QString, QString, QVariant>>& rows)
    {
        // The check-ins below are given no session id, so the session is posted first and left as
        // the current one for them to belong to.
        dm.sessions.append();
        dm.sessions.setValue(sf::id, QStringLiteral("1ABC"));
        dm.sessions.setValue(sf::date, QStringLiteral("03/07/2025"));
        dm.sessions.setValue(sf::netName, QStringLiteral("Tuesday Net"));
        dm.sessions.setValue(sf::created, clock.now());
        dm.sessions.post();
        for (const auto& [call, name, member] : rows) {
            // Moves the clock on before each row, so no two check-ins of a session are entered at
            // the same reading.
            clock.advance(1000);
            dm.checkins.append();
            dm.checkins.setValue(cf::callsign, call);
            dm.checkins.setValue(cf::name, name);
            dm.checkins.setValue(cf::location, QStringLiteral("Shelbyville"));
            dm.checkins.setValue(cf::date, QStringLiteral("03/07/2025"));
            // Leaves the field untouched for an invalid QVariant. Setting false instead would
            // print FALSE where the report has to leave the column blank.
            if (member.isValid())
                dm.checkins.setValue(cf::member, member);
            dm.checkins.post();
        }
    }

    // People stored straight into the table, then read by the roster cursor.
    void addPeople(const QList<std::tuple<QString, QString, QVariant>>& people)
    {
        for (const auto& [call, name, current] : people) {
            data::Statement st = dm.netDb.prepare(
                QStringLiteral("INSERT INTO members (callsign, Name, location, current) "
                               "VALUES (?, ?, ?, ?)"));
            // Three states go in: true becomes 1, false becomes 0, and an invalid QVariant stays
            // an empty value, which the roster prints as a blank.
            st.bindAll({call, name, QStringLiteral("Ogdenville"),
                        current.isValid() ? QVariant(current.toBool() ? 1 : 0) : QVariant()});
            st.run();
        }
        // The inserts went round the cursor, so it has to read the table again before a report can
        // find the new people.
        dm.members.refresh();
    }

    // The same path each time, so a second accepted print in one Env replaces the first unless the
    // test names another file.
    QString pdfPath() const { return home.home() + QStringLiteral("/report.pdf"); }

    // Members are built in the order declared: settings and dm take their paths from home, and
    // reports takes dm, settings, prompter and clock. Moving one above something it uses would
    // hand over an object that is not built yet.
    test::TempHome home;
    // The roster heading 3/7/2025 comes from this day. The session's date is a text of its own in
    // addSession and does not follow the clock.
    FixedClock clock{QDateTime(QDate(2025, 3, 7), QTime(19, 30))};
    RunState run;
    Settings settings{home.paths(), run};
    test::ScriptedPrompter prompter;
    data::DataModule dm{home.paths(), clock};
    Reports reports{dm, settings, prompter, clock};
};

// Checks a first page's headings against the layout rules: the organisation on the first line
// below the top offset, centred; the date on the next, ending two offsets before the edge.
void checkHeadings(const PdfPages& pdf, const QString& date, double lineHeight)
{
    const QList<QList<PdfWord>> lines = pdf.lines(1);
    // The organisation, the date and the page number make three lines even without rows. The
    // indexes below rely on this check. When it fails, only this helper returns, and the calling
    // test goes on.
    QVERIFY(lines.size() >= 3);
    const double width = pdf.sizes[0].width();
    const double top = 0.375;
    QStringList org;
    for (const PdfWord& w : lines[0])
        org << w.text;
    QCOMPARE(org.join(u' '), kOrg);
    // Text starts one line height below the top offset. With a line height of 0.2 the organisation
    // stands at 0.575 and the date at 0.775.
    QVERIFY(qAbs(lines[0].first().top - (top + lineHeight)) < kTol);
    // The name is read back as several words, so its middle is taken between the left of the first
    // word and the right of the last.
    QVERIFY(qAbs((lines[0].first().left + lines[0].last().right) / 2 - width / 2) < kTol);
    QCOMPARE(lines[1].size(), 1);
    QCOMPARE(lines[1][0].text, date);
    QVERIFY(qAbs(lines[1][0].top - (top + 2 * lineHeight)) < kTol);
    // 0.75 is twice the 0.375 offset. On a page 8.5 inches wide the date would end at 7.75.
    QVERIFY(qAbs(lines[1][0].right - (width - 0.75)) < kTol);
}

// The words of one printed row, by column.
QStringList columnsOf(const QList<PdfWord>& line)
{
    // Starts with four empty texts, so a column without words stays in the list as an empty one
    // and the later columns keep their index.
    QStringList cols(4);
    for (const PdfWord& w : line) {
        int c = 0;
        // Goes from the rightmost column to the left and stops at the first one that starts at or
        // before the word. With columns at 1.5, 3.5 and 6.5, a word at 3.49 fails 6.5 but passes
        // 3.5 less the tolerance, so it lands in column 2. A word left of them all stays in column
        // 0.
        for (int i = 3; i >= 0; --i)
            if (w.left >= (i == 0 ? 0.375 : kReportColumns[i]) - kTol) {
                c = i;
                break;
            }
        // Words of one column are joined again with a space, so "Ann" and "Able" come back as "Ann
        // Able".
        cols[c] = cols[c].isEmpty() ? w.text : cols[c] + u' ' + w.text;
    }
    return cols;
}

} // namespace

class TestReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void flagTexts_data();
    void flagTexts();
    void rosterDates_data();
    void rosterDates();
    void sessionReportOnePage();
    void longTextCutAtItsColumn();
    void emptySessionPrintsHeadings();
    void printerNotTakingJobs();
    void rosterByCallsign();
    void longRosterContinuesOnNewPages();
    void oneLayoutObjectForTheRun();
    void unwritablePdfNamesTheFile();
};

void TestReports::initTestCase()
{
    // A skip in initTestCase skips the whole class, including the flag and date tests, which read
    // no PDF.
    if (!test::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed: reports cannot be read back");
}

void TestReports::flagTexts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("true") << QVariant(true) << QStringLiteral("TRUE");
    QTest::newRow("false") << QVariant(false) << QStringLiteral("FALSE");
    QTest::newRow("never set") << QVariant() << QString();
    // A null bool has a type but no value, and toBool() would give false for it. The flag text has
    // to look for null before it converts, or an unset flag would print as FALSE.
    QTest::newRow("null bool") << QVariant(QMetaType::fromType<bool>()) << QString();
}

void TestReports::flagTexts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(flagText(value), text);
}

void TestReports::rosterDates_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("no leading zeros") << QDate(2025, 3, 7) << QStringLiteral("3/7/2025");
    QTest::newRow("two-digit parts") << QDate(2024, 12, 25) << QStringLiteral("12/25/2024");
    // Only the year is padded: 999 becomes 0999 while month 1 and day 2 stay single digits.
    QTest::newRow("four-digit year") << QDate(999, 1, 2) << QStringLiteral("1/2/0999");
}

void TestReports::rosterDates()
{
    QFETCH(QDate, day);
    QFETCH(QString, text);
    QCOMPARE(rosterDate(day), text);
}

void TestReports::sessionReportOnePage()
{
    Env env;
    // Typed in small letters and expected back as KD2AAA and Ann Able. The three rows also cover a
    // flag that is true, false and unset.
    env.addSession({{QStringLiteral("kd2aaa"), QStringLiteral("ann able"), true},
                    {QStringLiteral("kd2bbb"), QString(), false},
                    {QStringLiteral("kd2ccc"), QStringLiteral("cy cole"), QVariant()}});
    // Puts the cursor on row 0, away from the row added last, so the index check after printing
    // would show a move.
    QVERIFY(env.dm.checkins.first());
    {
        // The inner block ends the target's life before the file is read back, so the PDF is
        // finished by then.
        FakeTarget target(true, env.pdfPath());
        QVERIFY(env.reports.print(Reports::Kind::Session, target));
    }
    QVERIFY(env.prompter.warnings.isEmpty());
    // Reading for a report moves no cursor (which would store a pending edit).
    QCOMPARE(env.dm.checkins.currentIndex(), 0);

    const PdfPages pdf = test::readPdf(env.pdfPath());
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QCOMPARE(pdf.sizes.size(), 1);
    const double l = env.reports.printObject()->lineHeight();
    checkHeadings(pdf, QStringLiteral("03/07/2025"), l);

    const QList<QList<PdfWord>> lines = pdf.lines(1);
    // Two heading lines, three rows and the page number.
    QCOMPARE(lines.size(), 2 + 3 + 1);
    const QStringList expected[] = {
        {QStringLiteral("KD2AAA"), QStringLiteral("Ann Able"), QStringLiteral("Shelbyville"),
         QStringLiteral("TRUE")},
        // An empty name leaves its column blank; the others keep their places.
        {QStringLiteral("KD2BBB"), QString(), QStringLiteral("Shelbyville"),
         QStringLiteral("FALSE")},
        {QStringLiteral("KD2CCC"), QStringLiteral("Cy Cole"), QStringLiteral("Shelbyville"),
         QString()}};
    for (int k = 0; k < 3; ++k) {
        const QList<PdfWord>& line = lines[2 + k];
        QCOMPARE(columnsOf(line), expected[k]);
        // Two lines below the date: row k at top + (4 + k) lines.
        QVERIFY(qAbs(line.first().top - (0.375 + (4 + k) * l)) < kTol);
        QVERIFY(qAbs(line.first().left - 0.375) < kTol);
        // Looked up by its text because its index varies: it is word 3 after "Ann Able" but word 1
        // in the row without a name.
        for (const PdfWord& w : line)
            if (w.text == QLatin1String("Shelbyville"))
                QVERIFY(qAbs(w.left - 3.5) < kTol);
    }
    QVERIFY(qAbs(lines[2][1].left - 1.5) < kTol);
    // The flag is the last word of the first row and marks where the fourth column starts.
    QVERIFY(qAbs(lines[2].last().left - 6.5) < kTol);
    const QList<PdfWord>& number = lines.last();
    QCOMPARE(number.size(), 2);
    QCOMPARE(number[0].text + u' ' + number[1].text, QStringLiteral("Page 1"));
    // The page number stands at a fixed 10 inches, however few rows there are above it.
    QVERIFY(qAbs(number[0].top - 10) < kTol);
    QVERIFY(qAbs(number[1].right - (pdf.sizes[0].width() - 0.75)) < kTol);
}

void TestReports::longTextCutAtItsColumn()
{
    Env env;
    // As long as the fields hold, in wide letters.
    const QString longName = QStringLiteral("Mwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
    const QString longPlace = QStringLiteral("Wmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm");
    // Guards the literal itself: one letter too few or too many and the test would no longer use
    // the full length it is meant for.
    QCOMPARE(longName.size(), 50);
    env.addSession({{QStringLiteral("kd2aaa"), longName, true},
                    {QStringLiteral("kd2bbb"), QStringLiteral("ann able"), false}});
    // addSession gives every row the same location, so the long one is put in afterwards through
    // an edit of the first row.
    env.dm.checkins.first();
    env.dm.checkins.edit();
    env.dm.checkins.setValue(cf::location, longPlace);
    env.dm.checkins.post();
    {
        FakeTarget target(true, env.pdfPath());
        QVERIFY(env.reports.print(Reports::Kind::Session, target));
    }
    const PdfPages pdf = test::readPdf(env.pdfPath());
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    const QList<QList<PdfWord>> lines = pdf.lines(1);
    QCOMPARE(lines.size(), 2 + 2 + 1);

    // Each column's text ends before the next column begins, cut with an ellipsis; the next
    // column is where it always is.
    const QList<PdfWord>& cut = lines[2];
    // Neither long text has a space, so each column is a single word and the word's index is also
    // its column.
    QCOMPARE(cut.size(), 4);
    QCOMPARE(cut[0].text, QStringLiteral("KD2AAA"));
    for (int c = 1; c <= 2; ++c) {
        QVERIFY2(cut[c].text.endsWith(u'…'), qPrintable(cut[c].text));
        // With the name at 1.5 and the next column at 3.5, the cut name must end at or before
        // 3.45. The check further down wants it past 3.1, so the cut can be neither late nor much
        // too early.
        QVERIFY2(cut[c].right <= kReportColumns[c + 1] - 0.05,
                 qPrintable(QString::number(cut[c].right)));
        QVERIFY(qAbs(cut[c].left - kReportColumns[c]) < kTol);
        // Cut where it has to be, not shorter than the column allows.
        QVERIFY2(cut[c].right > kReportColumns[c + 1] - 0.4,
                 qPrintable(QString::number(cut[c].right)));
    }
    // Without its last character, the ellipsis, the printed text must be a true beginning of the
    // name. The name is one capital followed by small letters, so the casing that makes "Ann Able"
    // does not change it.
    QVERIFY(longName.startsWith(cut[1].text.chopped(1)));
    QVERIFY(qAbs(cut[3].left - 6.5) < kTol);
    QCOMPARE(cut[3].text, QStringLiteral("TRUE"));
    // A text that fits is printed whole.
    QCOMPARE(columnsOf(lines[3]),
             (QStringList{QStringLiteral("KD2BBB"), QStringLiteral("Ann Able"),
                          QStringLiteral("Shelbyville"), QStringLiteral("FALSE")}));
}

void TestReports::emptySessionPrintsHeadings()
{
    Env env;
    // No rows, but the session itself is still posted, which gives the heading its date.
    env.addSession({});
    // Cancel is as good as OK: the headings print all the same.
    env.prompter.answers << WarningCancel;
    {
        FakeTarget target(true, env.pdfPath());
        QVERIFY(env.reports.print(Reports::Kind::Session, target));
    }
    QCOMPARE(env.prompter.warnings, QStringList{QStringLiteral("No checkins to print!")});
    const PdfPages pdf = test::readPdf(env.pdfPath());
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    checkHeadings(pdf, QStringLiteral("03/07/2025"), env.reports.printObject()->lineHeight());
    // Organisation, date and page number, with no row between them.
    QCOMPARE(pdf.lines(1).size(), 3);
}

void TestReports::printerNotTakingJobs()
{
    Env env;
    // Both tables get rows, so the refusal is the one warning that either report has cause to
    // give.
    env.addSession({{QStringLiteral("kd2aaa"), QStringLiteral("ann"), true},
                    {QStringLiteral("kd2bbb"), QStringLiteral("bob"), true}});
    env.addPeople({{QStringLiteral("W1AW"), QStringLiteral("Hiram"), true},
                   {QStringLiteral("K1ABC"), QStringLiteral("Al"), false}});
    QVERIFY(env.dm.checkins.first());
    QVERIFY(env.dm.members.first());
    const QString refused =
        QStringLiteral("Your printer is not responding. Check it and try again.");
    for (Reports::Kind kind : {Reports::Kind::Session, Reports::Kind::Roster}) {
        FakeTarget target(false, env.pdfPath());
        QVERIFY(!env.reports.print(kind, target));
        QCOMPARE(target.deviceCalls, 0);
        // Taking the warning out lets each round check its own. The list being empty after the
        // loop then proves that a refused print warned exactly once.
        QCOMPARE(env.prompter.warnings.takeLast(), refused);
        QCOMPARE(env.dm.checkins.currentIndex(), 0);
        QCOMPARE(env.dm.members.currentIndex(), 0);
    }
    QVERIFY(env.prompter.warnings.isEmpty());
    // The refusing target was still built for this path, so a missing file and an empty one both
    // count as nothing printed.
    QVERIFY(!QFileInfo(env.pdfPath()).exists() || QFileInfo(env.pdfPath()).size() == 0);

    // An empty session is pointed out before the printer is asked.
    env.dm.sessions.append();
    env.dm.sessions.setValue(sf::id, QStringLiteral("2DEF"));
    env.dm.sessions.setValue(sf::date, QStringLiteral("03/08/2025"));
    env.dm.sessions.setValue(sf::netName, QStringLiteral("Tuesday Net"));
    env.dm.sessions.setValue(sf::created, env.clock.now().addDays(1));
    env.dm.sessions.post();
    // The first session's two check-ins are still stored, but the cursor now follows the new
    // session, which has none.
    QVERIFY(env.dm.checkins.isEmpty());
    FakeTarget target(false, env.pdfPath());
    QVERIFY(!env.reports.print(Reports::Kind::Session, target));
    QCOMPARE(env.prompter.warnings,
             QStringList({QStringLiteral("No checkins to print!"), refused}));
}

void TestReports::rosterByCallsign()
{
    Env env;
    // Inserted as W1AW, AB1CD, K9XYZ and expected as AB1CD, K9XYZ, W1AW, so the order on paper
    // cannot come from the order of entry.
    env.addPeople({{QStringLiteral("W1AW"), QStringLiteral("Hiram Maxim"), true},
                   {QStringLiteral("AB1CD"), QStringLiteral("Ann Able"), false},
                   {QStringLiteral("K9XYZ"), QString(), QVariant()}});
    {
        FakeTarget target(true, env.pdfPath());
        QVERIFY(env.reports.print(Reports::Kind::Roster, target));
    }
    QVERIFY(env.prompter.warnings.isEmpty());
    QCOMPARE(env.dm.members.currentIndex(), 0);
    const PdfPages pdf = test::readPdf(env.pdfPath());
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    // The roster is dated the day it is printed.
    checkHeadings(pdf, QStringLiteral("3/7/2025"), env.reports.printObject()->lineHeight());
    const QList<QList<PdfWord>> lines = pdf.lines(1);
    QCOMPARE(lines.size(), 2 + 3 + 1);
    QCOMPARE(columnsOf(lines[2]),
             QStringList({QStringLiteral("AB1CD"), QStringLiteral("Ann Able"),
                          QStringLiteral("Ogdenville"), QStringLiteral("FALSE")}));
    // Neither the empty name nor the unset flag moves the location out of its column.
    QCOMPARE(columnsOf(lines[3]), QStringList({QStringLiteral("K9XYZ"), QString(),
                                               QStringLiteral("Ogdenville"), QString()}));
    QCOMPARE(columnsOf(lines[4]),
             QStringList({QStringLiteral("W1AW"), QStringLiteral("Hiram Maxim"),
                          QStringLiteral("Ogdenville"), QStringLiteral("TRUE")}));
}

void TestReports::longRosterContinuesOnNewPages()
{
    Env env;
    QList<std::tuple<QString, QString, QVariant>> people;
    // Three digits with leading zeros make the order by call sign equal to the order by number.
    // Without them KA10 would sort before KA2 and the running count below would not match.
    for (int i = 0; i < 200; ++i)
        people.append({QStringLiteral("KA%1").arg(i, 3, 10, QLatin1Char('0')),
                       QStringLiteral("Person %1").arg(i), i % 2 == 0});
    env.addPeople(people);
    {
        FakeTarget target(true, env.pdfPath());
        QVERIFY(env.reports.print(Reports::Kind::Roster, target));
    }
    // Taken after the print, since there is no layout object before the first report.
    const PageWriter& po = *env.reports.printObject();
    const PdfPages pdf = test::readPdf(env.pdfPath());
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    // At least three pages, so there is one in the middle that both begins and ends at a page
    // break.
    QVERIFY(pdf.sizes.size() >= 3);
    QCOMPARE(po.pageCount(), pdf.sizes.size());

    // Rows per page follow from the measured line height, whichever font stands in for Arial.
    const double l = po.lineHeight();
    const double bottom = po.bottomLimit();
    // Runs on across the pages, so a row lost or printed twice at a break shows up as a wrong call
    // sign.
    int next = 0;
    for (int page = 1; page <= pdf.sizes.size(); ++page) {
        const QList<QList<PdfWord>> lines = pdf.lines(page);
        const QList<PdfWord>& number = lines.last();
        QCOMPARE(number[0].text + u' ' + number[1].text, QStringLiteral("Page %1").arg(page));
        QVERIFY(qAbs(number[0].top - 10) < kTol);
        const int firstRow = page == 1 ? 2 : 0;
        // Later pages start at the top of text.
        if (page > 1)
            QVERIFY(qAbs(lines[0].first().top - 0.375) < kTol);
        // Stops one short of the end, because the last line is the page number.
        for (int i = firstRow; i < lines.size() - 1; ++i) {
            QCOMPARE(lines[i].first().text,
                     QStringLiteral("KA%1").arg(next, 3, 10, QLatin1Char('0')));
            QVERIFY(lines[i].first().top < bottom + kTol);
            if (i > firstRow)
                QVERIFY(qAbs(lines[i].first().top - lines[i - 1].first().top - l) < kTol);
            // No row reaches the page number's line.
            QVERIFY(lines[i].first().bottom < number[0].top);
            ++next;
        }
        // A page breaks only when full: one more row would have passed the bottom limit.
        const double lastTop = lines[lines.size() - 2].first().top;
        // The last page is left out, as it ends when the rows run out. With a line height of 0.2
        // and a limit of 9.8, a last row at 9.7 is right because the next would stand at 9.9,
        // while one at 9.5 would have broken too early.
        if (page < pdf.sizes.size())
            QVERIFY2(lastTop + l > bottom - kTol,
                     qPrintable(QStringLiteral("page %1 ends at %2 in, room to %3 in")
                                    .arg(page)
                                    .arg(lastTop)
                                    .arg(bottom)));
    }
    QCOMPARE(next, 200);
}

void TestReports::oneLayoutObjectForTheRun()
{
    Env env;
    env.addSession({{QStringLiteral("kd2aaa"), QStringLiteral("ann"), true}});
    QVERIFY(!env.reports.printObject());
    FakeTarget refused(false, env.pdfPath());
    env.reports.print(Reports::Kind::Session, refused);
    // Made at the first report even when the printer refuses, then kept.
    PageWriter* po = env.reports.printObject();
    // Checked for null before the comparison below, which would also hold if both pointers were
    // null.
    QVERIFY(po);
    FakeTarget first(true, env.pdfPath());
    env.reports.print(Reports::Kind::Session, first);
    FakeTarget second(true, env.home.home() + QStringLiteral("/second.pdf"));
    env.reports.print(Reports::Kind::Roster, second);
    QCOMPARE(env.reports.printObject(), po);
    // The page count is no running total: after one refused and two further prints it is still 1.
    QCOMPARE(po->pageCount(), 1);
}

void TestReports::unwritablePdfNamesTheFile()
{
    Env env;
    env.addPeople({{QStringLiteral("W1AW"), QStringLiteral("Hiram"), true}});
    // Nothing creates the folder named here, so the file cannot be opened for writing.
    const QString path = env.home.home() + QStringLiteral("/missing/report.pdf");
    // Built outside the try block, so the error has to come from print and not from making the
    // target.
    PdfFileTarget target(path);
    try {
        env.reports.print(Reports::Kind::Roster, target);
        QFAIL("no error for a file that cannot be written");
    } catch (const IoError& e) {
        // The whole path has to be in the message, so the user can see which file failed.
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
    }
}

// Measuring and drawing text needs a GUI application object, which this macro sets up before the
// tests run.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
