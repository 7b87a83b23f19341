// Check-in entry during a net on a big installation: Enter in the Quick Search box until the
// new row is stored and shown, for a roster entry and for a licence found in HEN, and the
// completion done on every key typed into the box. Keys are real key events sent to the box,
// so the times include everything the window does with them. Prints median and max of each
// and whether the 20 ms target is met.

#include "benchdata.h"
#include "benchoptions.h"
#include "benchprompter.h"
#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/data/sqlite.h"
#include "core/data/tablemodel.h"
#include "core/session/checkinentry.h"
#include "core/session/sessionworkflow.h"
#include "gui/app/program.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/fieldwidgets.h"
#include "rosterpick.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPaintEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

using namespace vandrel;

namespace {

constexpr double TargetMs = 20.0;       // a completion key
constexpr double RosterTargetMs = 1.5;  // Enter on a roster entry
constexpr double LicenceTargetMs = 2.5; // Enter on a licence, which also adds the person
constexpr int SessionCheckins = 200;
constexpr int WarmUps = 3;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// One measured action: wall-clock time, and the CPU time of the GUI thread, which varies less
// when the machine is busy with other work.
struct Samples
{
    std::vector<double> wall, cpu;
    std::vector<double> pixels; // painted per Enter
};

class Stopwatch
{
public:
    Stopwatch() : m_cpu0(threadCpuMs()) { m_t.start(); }
    void addTo(Samples& s) const
    {
        s.wall.push_back(static_cast<double>(m_t.nsecsElapsed()) / 1e6);
        s.cpu.push_back(threadCpuMs() - m_cpu0);
    }

private:
    QElapsedTimer m_t;
    double m_cpu0;
};

// Marks the moments an Enter reaches each of its steps, from the hooks and signals the data
// module already has, so that the breakdown can say which step takes the time.
class Probe
{
public:
    struct Mark
    {
        QString step;
        double ms;
    };

    void start()
    {
        m_marks.clear();
        m_on = true;
        m_t.start();
    }
    void mark(const QString& step)
    {
        if (m_on)
            m_marks.push_back({step, static_cast<double>(m_t.nsecsElapsed()) / 1e6});
    }
    void stop() { m_on = false; }
    const std::vector<Mark>& marks() const { return m_marks; }

private:
    QElapsedTimer m_t;
    std::vector<Mark> m_marks;
    bool m_on = false;
};

// Which widgets paint while an Enter is handled, and how much of them: a window that paints
// far more than the new row and the count shows that something lays it out again.
class PaintLog : public QObject
{
public:
    void setOn(bool on) { m_on = on; }
    void print(QTextStream& out, int enters) const
    {
        out << Qt::endl << "Painted per Enter (widget: paints, pixels):" << Qt::endl;
        for (auto it = m_painted.cbegin(); it != m_painted.cend(); ++it)
            out << QStringLiteral("  %1 %2 %3")
                       .arg(it.key(), -52)
                       .arg(double(it->first) / enters, 6, 'f', 1)
                       .arg(double(it->second) / enters, 10, 'f', 0)
                << Qt::endl;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_on && event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
            QString name = watched->objectName();
            for (QObject* p = watched->parent(); name.isEmpty() && p; p = p->parent())
                name = p->objectName() + QStringLiteral("/");
            ++m_painted[QStringLiteral("(layout request) ") +
                        QString::fromLatin1(watched->metaObject()->className()) + u' ' + name]
                  .first;
        }
        if (m_on && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            QString name = watched->objectName();
            if (name.isEmpty() && watched->parent())
                name = watched->parent()->objectName() + QStringLiteral("/");
            auto& slot =
                m_painted[QString::fromLatin1(watched->metaObject()->className()) + u' ' + name];
            ++slot.first;
            slot.second += qint64(r.width()) * r.height();
        }
        return false;
    }

private:
    bool m_on = false;
    QMap<QString, std::pair<int, qint64>> m_painted;
};

// The pixels the main window's widgets paint while one Enter is handled: the area of every
// paint event's region, a widget under another counted with it. One check-in should paint its
// new row, the count and the status line, not the window.
class PaintedPixels : public QObject
{
public:
    explicit PaintedPixels(QWidget* window) : m_window(window) {}
    void start()
    {
        m_pixels = 0;
        m_on = true;
    }
    qint64 stop()
    {
        m_on = false;
        return m_pixels;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_on && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                m_pixels += qint64(r.width()) * r.height();
        return false;
    }

private:
    QWidget* m_window;
    qint64 m_pixels = 0;
    bool m_on = false;
};

// The time of each step, from the mark before it, over many Enters; steps keep the order in
// which they were first seen.
class StepTimes
{
public:
    void add(const std::vector<Probe::Mark>& marks)
    {
        double from = 0;
        for (const Probe::Mark& m : marks) {
            auto it = std::find_if(m_steps.begin(), m_steps.end(),
                                   [&](const auto& s) { return s.first == m.step; });
            if (it == m_steps.end())
                it = m_steps.insert(m_steps.end(), {m.step, {}});
            it->second.push_back(m.ms - from);
            from = m.ms;
        }
    }
    const std::vector<std::pair<QString, std::vector<double>>>& steps() const { return m_steps; }

private:
    std::vector<std::pair<QString, std::vector<double>>> m_steps;
};

double median(const std::vector<double>& v)
{
    return bench::stats(v).median;
}

double maximum(const std::vector<double>& v)
{
    return bench::stats(v).max;
}

QString ms(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral(" ms");
}

void sendKey(QWidget* to, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &release);
}

int keyOf(QChar c)
{
    const QChar u = c.toUpper();
    if (u >= u'A' && u <= u'Z')
        return Qt::Key_A + (u.unicode() - u'A');
    if (u >= u'0' && u <= u'9')
        return Qt::Key_0 + (u.unicode() - u'0');
    if (u == u'/')
        return Qt::Key_Slash;
    return Qt::Key_unknown;
}

void typeChar(QWidget* to, QChar c)
{
    sendKey(to, keyOf(c), QString(c));
}

// A working copy of the cached installation: the benchmark adds check-ins and people.
QString copyInstallation(const QString& bigHome, const QString& home, const QString& templates)
{
    const QString from = bench::dataDirOf(bigHome);
    const QString to = bench::dataDirOf(home);
    if (!QDir().mkpath(to))
        throw IoError(QStringLiteral("Unable to create ") + to);
    for (const QString& name : {QStringLiteral("net.db"), QStringLiteral("fcc.db")})
        if (!QFile::copy(from + name, to + name))
            throw IoError(QStringLiteral("Unable to copy ") + from + name + QStringLiteral(" to ") +
                          to + name);
    // A settings file naming this copy's own folders, so that start-up asks nothing.
    const AppPaths paths = AppPaths::compute(templates, home);
    RunState run;
    Settings settings(paths, run);
    settings.loadcfg();
    settings.record().orgname = SettingsRecord::fit(QStringLiteral("Benchmark Amateur Radio Club"));
    settings.save();
    return to;
}

void waitForFirstShow(gui::MainWindow& mainfrm, const bench::RecordingPrompter& prompter)
{
    const QDeadlineTimer deadline(120'000);
    while (!mainfrm.formShown()) {
        if (!prompter.said.isEmpty())
            throw Error(QStringLiteral("start-up asked or reported: ") +
                        prompter.said.join(QStringLiteral(" | ")));
        if (deadline.hasExpired())
            throw Error(QStringLiteral("start-up did not finish within two minutes"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The shortest start of item that the box completes to item itself, i.e. no earlier item in
// list order starts with it; empty when there is none.
QString uniquePrefix(const QStringList& items, int index)
{
    const QString& item = items.at(index);
    for (qsizetype len = 1; len <= item.size(); ++len) {
        const QString prefix = item.left(len);
        bool earlier = false;
        for (int i = 0; i < index && !earlier; ++i)
            earlier = items.at(i).startsWith(prefix, Qt::CaseInsensitive);
        if (!earlier)
            return prefix;
    }
    return {};
}

struct Bench
{
    gui::MainWindow& mainfrm;
    bench::RecordingPrompter& prompter;
    QTextStream& out;
    Probe* probe = nullptr;
    StepTimes* steps = nullptr;
    PaintLog* paints = nullptr;
    PaintedPixels* pixels = nullptr;

    QWidget* edit() const { return mainfrm.srcbox->lineEdit(); }
    data::TableModel* grid() const { return mainfrm.chkgrid->tableModel(); }

    // Types text over whatever the box shows (as after the previous Enter, with the text
    // selected), presses Enter and times the Enter until the grid has updated. Checks that
    // exactly one new row shows the expected call sign and that what the program said starts
    // with expectSaid (nothing said when it is empty).
    void enter(const QString& typed, const QString& expectCall, const QString& expectSaid,
               Samples* into)
    {
        for (const QChar c : typed)
            typeChar(edit(), c);
        const int rowsBefore = grid()->rowCount();
        prompter.said.clear();
        {
            const Stopwatch sw;
            if (probe)
                probe->start();
            if (paints && into)
                paints->setOn(true);
            if (pixels)
                pixels->start();
            sendKey(edit(), Qt::Key_Return, QStringLiteral("\r"));
            if (probe)
                probe->mark(QStringLiteral("rest of Enter (message, repaint, refocus)"));
            QCoreApplication::processEvents();
            if (paints)
                paints->setOn(false);
            const qint64 painted = pixels ? pixels->stop() : 0;
            if (into && pixels)
                into->pixels.push_back(double(painted));
            if (probe) {
                probe->mark(QStringLiteral("events processed (grid painted)"));
                probe->stop();
                if (into && steps)
                    steps->add(probe->marks());
            }
            if (into)
                sw.addTo(*into);
        }
        const int rows = grid()->rowCount();
        const QString shown =
            rows > 0 ? grid()->data(grid()->index(rows - 1, 0), Qt::DisplayRole).toString()
                     : QString();
        const QString said = prompter.said.join(QStringLiteral(" | "));
        const bool saidRight = expectSaid.isEmpty()
                                   ? said.isEmpty()
                                   : prompter.said.size() == 1 && said.startsWith(expectSaid);
        if (rows != rowsBefore + 1 || shown.compare(expectCall, Qt::CaseInsensitive) != 0 ||
            !saidRight)
            throw Error(QStringLiteral("typing \"") + typed + QStringLiteral("\" and Enter: ") +
                        QString::number(rows - rowsBefore) +
                        QStringLiteral(" new rows, last shows \"") + shown +
                        QStringLiteral("\" (expected \"") + expectCall +
                        QStringLiteral("\"), the program said \"") + said +
                        QStringLiteral("\" (expected \"") + expectSaid + QStringLiteral("\")"));
    }
};

void report(QTextStream& out, const QString& what, const Samples& s, double target)
{
    const double med = median(s.wall);
    out << QStringLiteral("%1 median %2  max %3  (CPU median %4  max %5, %6 samples)  ")
               .arg(what, -44)
               .arg(ms(med), 10)
               .arg(ms(maximum(s.wall)), 10)
               .arg(ms(median(s.cpu)))
               .arg(ms(maximum(s.cpu)))
               .arg(s.wall.size())
        << "target median <= " << target << " ms: " << (med <= target ? "met" : "NOT met")
        << Qt::endl;
    if (!s.pixels.empty())
        out << QStringLiteral("%1 median %2  max %3 pixels painted on the main window")
                   .arg(QString(), -44)
                   .arg(median(s.pixels), 10, 'f', 0)
                   .arg(maximum(s.pixels), 10, 'f', 0)
            << Qt::endl;
}

// Call signs of active HEN licences nobody on the roster has, and that no roster item starts
// with (typing one must not complete to a roster entry).
QStringList licencesOffRoster(const QString& fccDb, const QStringList& items, int count)
{
    return bench::activeLicences(fccDb, count, [&items](const QString& call) {
        return std::any_of(items.begin(), items.end(), [&call](const QString& item) {
            return item.startsWith(call, Qt::CaseInsensitive);
        });
    });
}

// A roster entry to check in: what is typed for it and the call sign it checks in.
struct Target
{
    QString typed, call;
};

template <typename F> double timeMs(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Median of many runs of f.
template <typename F> double medianMs(int runs, F&& f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(timeMs(f));
    return median(v);
}

// One commit of a one-row insert on a scratch database beside net.db, in the given journal
// and sync modes: what storing a row costs on this disk before any program work.
double commitMs(const QString& dir, const QString& journal, const QString& sync, int runs)
{
    const QString path = dir + QStringLiteral("scratch.db");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    double took = 0;
    {
        data::Connection db;
        db.open(path);
        db.exec(QStringLiteral("PRAGMA journal_mode = ") + journal +
                QStringLiteral(";PRAGMA synchronous = ") + sync +
                QStringLiteral(";CREATE TABLE t (callsign TEXT, seq TEXT);"));
        data::Statement st(db, QStringLiteral("INSERT INTO t VALUES ('W1AW', ?1)"));
        took = medianMs(runs, [&] {
            st.reset();
            st.bind(1, QDateTime::currentDateTime());
            st.run();
        });
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    return took;
}

void printSteps(QTextStream& out, const QString& title, const StepTimes& steps)
{
    out << Qt::endl << title << Qt::endl;
    for (const auto& [step, times] : steps.steps())
        out << QStringLiteral("  %1 median %2  max %3")
                   .arg(step, -52)
                   .arg(ms(median(times)), 10)
                   .arg(ms(maximum(times)), 10)
            << Qt::endl;
}

// Enters again with marks at each step, then times the pieces the steps are made of.
void printBreakdown(Bench& bench, const std::vector<Target>& roster, const QStringList& licences,
                    int total, const QString& dataDir, QTextStream& out)
{
    out << Qt::endl << "Breakdown (" << total - WarmUps << " Enters of each kind)..." << Qt::endl;
    gui::MainWindow& mainfrm = bench.mainfrm;
    data::DataModule& dm = mainfrm.dataModule();
    Probe probe;
    // Hooks added after the data module's own, so each mark follows that step's record rules.
    for (auto [cursor, what] : {std::pair{&dm.checkins, QStringLiteral("check-in")},
                                std::pair{&dm.members, QStringLiteral("roster")}}) {
        cursor->addBeforePost([&probe, what](data::TableCursor&) {
            probe.mark(what + QStringLiteral(" row filled (look-ups, record rules)"));
            return true;
        });
        QObject::connect(cursor, &data::TableCursor::stateChanged, cursor,
                         [&probe, what](data::TableCursor::State state) {
                             if (state == data::TableCursor::State::Browse)
                                 probe.mark(what + QStringLiteral(" row written (INSERT, commit)"));
                         });
        QObject::connect(cursor, &data::TableCursor::afterPost, cursor, [&probe, what] {
            probe.mark(what + QStringLiteral(" after-post rules (re-read, list rebuilt)"));
        });
    }
    bench.probe = &probe;
    // As after an Enter: the whole text selected, so that typing replaces it.
    mainfrm.refocus();
    StepTimes rosterSteps, licenceSteps;
    Samples rosterWhole, licenceWhole;
    bench.steps = &rosterSteps;
    PaintLog rosterPaints;
    qApp->installEventFilter(&rosterPaints);
    bench.paints = &rosterPaints;
    for (int k = total; k < 2 * total; ++k)
        bench.enter(roster[k].typed, roster[k].call, QString(),
                    k < total + WarmUps ? nullptr : &rosterWhole);
    qApp->removeEventFilter(&rosterPaints);
    bench.steps = &licenceSteps;
    PaintLog licencePaints;
    qApp->installEventFilter(&licencePaints);
    bench.paints = &licencePaints;
    for (int k = total; k < 2 * total; ++k)
        bench.enter(licences[k], licences[k], QStringLiteral("Added new User "),
                    k < total + WarmUps ? nullptr : &licenceWhole);
    qApp->removeEventFilter(&licencePaints);
    bench.paints = nullptr;
    bench.probe = nullptr;
    bench.steps = nullptr;
    printSteps(out,
               QStringLiteral("Enter, roster entry, by step (whole: median ") +
                   ms(median(rosterWhole.wall)) + QStringLiteral("):"),
               rosterSteps);
    rosterPaints.print(out, total - WarmUps);
    printSteps(out,
               QStringLiteral("Enter, licence found in HEN, by step (whole: median ") +
                   ms(median(licenceWhole.wall)) + QStringLiteral("):"),
               licenceSteps);
    licencePaints.print(out, total - WarmUps);

    const int runs = total - WarmUps;
    out << Qt::endl << "Pieces, each alone (medians):" << Qt::endl;
    auto piece = [&](const QString& what, double v) {
        out << QStringLiteral("  %1 %2").arg(what, -62).arg(ms(v), 10) << Qt::endl;
    };
    piece(QStringLiteral("check-ins of the session re-read"),
          medianMs(runs, [&] { dm.checkins.refresh(); }));
    {
        // The same re-reads on a data module no window follows: what the reading itself costs,
        // apart from the grids and boxes that follow the cursors.
        const SystemClock clock;
        data::DataModule bare(dm.paths(), clock);
        bare.openDatabases();
        bare.sessions.first();
        piece(QStringLiteral("  the same, no window following (reading alone)"),
              medianMs(runs, [&] { bare.checkins.refresh(); }));
        piece(QStringLiteral("roster re-read, no window following (reading alone)"),
              medianMs(runs, [&] { bare.members.refresh(); }));
    }
    piece(QStringLiteral("windows following a roster re-read (rowsReset alone)"),
          medianMs(runs, [&] { Q_EMIT dm.members.rowsReset(); }));
    piece(QStringLiteral("windows following a check-in re-read (rowsReset alone)"),
          medianMs(runs, [&] { Q_EMIT dm.checkins.rowsReset(); }));
    piece(QStringLiteral("roster re-read (members.refresh)"),
          medianMs(runs, [&] { dm.members.refresh(); }));
    piece(QStringLiteral("Quick Search items made (quickSearchItems)"),
          medianMs(runs, [&] { dm.quickSearchItems(); }));
    piece(QStringLiteral("Quick Search list restarted after a roster change (restart)"),
          medianMs(runs, [&] {
              mainfrm.srcbox->restart();
              QCoreApplication::processEvents();
          }));
    piece(QStringLiteral("Quick Search texts made again (first key after a new person)"),
          medianMs(runs, [&] {
              Q_EMIT mainfrm.srcbox->model()->layoutChanged();
              mainfrm.srcbox->prepare();
          }));
    piece(QStringLiteral("Quick Search box repainted"),
          medianMs(runs, [&] { mainfrm.srcbox->repaint(); }));
    piece(QStringLiteral("HEN look-up of a call sign (locateCallsign)"),
          medianMs(runs, [&] { dm.hamLicences.locateCallsign(licences.front()); }));
    piece(QStringLiteral("roster search (members.find)"), medianMs(runs, [&] {
              dm.members.find({QStringLiteral("callsign"), QStringLiteral("Name")},
                              {roster.front().call, QStringLiteral("nobody")}, true);
          }));
    piece(QStringLiteral("commit of one row, journal delete, synchronous full (net.db's)"),
          commitMs(dataDir, QStringLiteral("delete"), QStringLiteral("full"), runs));
    piece(QStringLiteral("commit of one row, journal WAL, synchronous full"),
          commitMs(dataDir, QStringLiteral("wal"), QStringLiteral("full"), runs));
    piece(QStringLiteral("commit of one row, journal WAL, synchronous normal"),
          commitMs(dataDir, QStringLiteral("wal"), QStringLiteral("normal"), runs));
}

int run(const bench::InstallationOptions& options, bool breakdown, QTextStream& out)
{
    const QString& root = options.root;
    const QString& templates = options.templates;
    const int runs = options.runs;
    const QString bigHome = options.ensureInstallation(out);
    QTemporaryDir tmp(root + QStringLiteral("/checkin-XXXXXX"));
    if (!tmp.isValid())
        throw IoError(QStringLiteral("Unable to create a folder in ") + root);
    const QString home = tmp.path();
    out << "Copying the installation to " << home << Qt::endl;
    const QString data = copyInstallation(bigHome, home, templates);

    qputenv("HOME", QFile::encodeName(home));
    SystemClock clock;
    bench::RecordingPrompter prompter;
    gui::Program program(AppPaths::compute(templates, home), {QStringLiteral("vandrel")}, clock,
                         prompter);
    gui::MainWindow& mainfrm = program.mainWindow();
    mainfrm.show();
    waitForFirstShow(mainfrm, prompter);
    QCoreApplication::processEvents();

    data::DataModule& dm = mainfrm.dataModule();
    if (dm.nets.isEmpty())
        throw Error(QStringLiteral("the installation has no nets"));
    dm.nets.first();
    const QString sessionId = mainfrm.workflow().startSession(
        dm.nets.text(QStringLiteral("name")), dm.nets.text(QStringLiteral("controller")),
        QStringLiteral("HAM"));
    mainfrm.refocus();
    QCoreApplication::processEvents();

    // The session's first check-ins, spread over the roster; the measured ones lie between.
    const QStringList items = dm.quickSearchItems();
    const int stride = static_cast<int>(items.size()) / SessionCheckins;
    if (stride < 2)
        throw Error(QStringLiteral("the roster is too small"));
    for (int k = 0; k < SessionCheckins; ++k) {
        const QString& item = items.at(k * stride);
        const CheckinEntry::Outcome o =
            mainfrm.checkinEntry().checkIn(bench::rosterPick(dm, item), item);
        if (o.result != CheckinEntry::Result::Added)
            throw Error(QStringLiteral("checking in ") + item + QStringLiteral(" failed: ") +
                        o.message);
    }
    mainfrm.refocus();
    QCoreApplication::processEvents();
    out << "Session " << sessionId << " holds " << dm.checkins.rowCount() << " check-ins; "
        << items.size() << " Quick Search items" << Qt::endl;

    Bench bench{mainfrm, prompter, out};
    PaintedPixels pixels(&mainfrm);
    qApp->installEventFilter(&pixels);
    bench.pixels = &pixels;
    const int total = WarmUps + runs;
    // The breakdown checks in as many again of each kind.
    const int needed = breakdown ? 2 * total : total;

    // Roster entries not yet checked in, each typed as the shortest start that completes to it.
    std::mt19937_64 rng(7);
    std::vector<int> free;
    for (int i = 0; i < items.size(); ++i)
        if (i % stride != 0 || i / stride >= SessionCheckins)
            free.push_back(i);
    std::shuffle(free.begin(), free.end(), rng);
    std::vector<Target> roster;
    // A start that is itself a licensed call sign checks that station in, not the completed
    // roster entry: the operator types on until it is none.
    data::Connection licenceDb;
    licenceDb.openExisting(data + QStringLiteral("fcc.db"), QStringLiteral("HEN"));
    data::Statement licensed(
        licenceDb, QStringLiteral("SELECT 1 FROM HEN WHERE callsign = ?1 COLLATE NOCASE"));
    const auto isLicensed = [&licensed](const QString& call) {
        licensed.reset();
        licensed.bind(1, call.toUpper());
        return licensed.step();
    };
    for (const int i : free) {
        if (static_cast<int>(roster.size()) == needed)
            break;
        QString prefix = uniquePrefix(items, i);
        const QString call = items.at(i).section(u'=', 0, 0);
        while (prefix.size() < call.size() && isLicensed(prefix))
            prefix = call.left(prefix.size() + 1);
        // The first key after Enter replaces the selected text; a one-key prefix is measured
        // with the completion tests below.
        if (prefix.size() < 2)
            continue;
        roster.push_back({prefix, call});
    }

    out << "Timing Enter for " << runs << " roster entries..." << Qt::endl;
    Samples rosterEnter;
    for (int k = 0; k < total; ++k)
        bench.enter(roster[k].typed, roster[k].call, QString(),
                    k < WarmUps ? nullptr : &rosterEnter);

    out << "Timing Enter for " << runs << " licences found in HEN..." << Qt::endl;
    const QStringList licences = licencesOffRoster(data + QStringLiteral("fcc.db"), items, needed);
    Samples licenceEnter;
    for (int k = 0; k < total; ++k)
        bench.enter(licences[k], licences[k], QStringLiteral("Added new User "),
                    k < WarmUps ? nullptr : &licenceEnter);

    // Completion: every key of typical starts of call signs, each typed into an emptied box.
    bench.pixels = nullptr;
    qApp->removeEventFilter(&pixels);

    out << "Timing completion keys with " << mainfrm.srcbox->count() << " items..." << Qt::endl;
    const QStringList current = dm.quickSearchItems();
    std::uniform_int_distribution<qsizetype> pickItem(0, current.size() - 1);
    std::uniform_int_distribution<int> pickLength(1, 6);
    Samples keys;
    int completed = 0, typedKeys = 0;
    for (int k = 0; k < total; ++k) {
        const QString call = current.at(pickItem(rng)).section(u'=', 0, 0);
        const QString word = call.left(pickLength(rng));
        mainfrm.refocus();
        sendKey(bench.edit(), Qt::Key_Backspace, QString());
        QCoreApplication::processEvents();
        for (qsizetype n = 1; n <= word.size(); ++n) {
            const QChar c = word.at(n - 1);
            {
                const Stopwatch sw;
                typeChar(bench.edit(), c);
                QCoreApplication::processEvents();
                if (k >= WarmUps)
                    sw.addTo(keys);
            }
            ++typedKeys;
            // Each key completes to a roster item starting with what was typed so far.
            const QString shown = mainfrm.srcbox->currentText();
            if (shown.size() > n && shown.startsWith(word.left(n), Qt::CaseInsensitive))
                ++completed;
        }
        if (!mainfrm.srcbox->currentText().startsWith(word, Qt::CaseInsensitive) ||
            mainfrm.srcbox->selectedItem().isEmpty())
            throw Error(QStringLiteral("typing \"") + word + QStringLiteral("\" shows \"") +
                        mainfrm.srcbox->currentText() +
                        QStringLiteral("\", not a roster item starting with it"));
    }
    if (completed != typedKeys)
        throw Error(QString::number(typedKeys - completed) + QStringLiteral(" of ") +
                    QString::number(typedKeys) + QStringLiteral(" keys did not complete"));

    if (breakdown)
        printBreakdown(bench, roster, licences, total, data, out);

    // Everything shown is stored: the session's rows in net.db, counted on a connection of
    // its own.
    dm.checkins.refresh();
    data::Connection netDb;
    netDb.openExisting(data + QStringLiteral("net.db"), QStringLiteral("checkin"));
    const qint64 stored =
        netDb.scalar(QStringLiteral("SELECT count(*) FROM checkin WHERE session = ?1"), {sessionId})
            .toLongLong();
    const qint64 expected = SessionCheckins + 2 * needed;
    if (stored != expected)
        throw Error(QString::number(stored) + QStringLiteral(" check-ins stored, expected ") +
                    QString::number(expected));

    out << Qt::endl;
    report(out, QStringLiteral("Enter, roster entry:"), rosterEnter, RosterTargetMs);
    report(out, QStringLiteral("Enter, licence found in HEN (new User):"), licenceEnter,
           LicenceTargetMs);
    report(out, QStringLiteral("Completion, per key:"), keys, TargetMs);
    const bool met = median(rosterEnter.wall) <= RosterTargetMs &&
                     median(licenceEnter.wall) <= LicenceTargetMs &&
                     median(keys.wall) <= TargetMs && maximum(keys.wall) <= TargetMs;
    out << "Completion keeps up with typing (every key <= " << TargetMs
        << " ms): " << (maximum(keys.wall) <= TargetMs ? "met" : "NOT met") << Qt::endl;
    return met ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times check-in entry in the Quick Search box on a big installation."));
    parser.addHelpOption();
    bench::InstallationOptions options(
        parser, QStringLiteral("Measured Enters of each kind, and typed words"), 50);
    const QCommandLineOption breakdownOpt(
        QStringLiteral("breakdown"),
        QStringLiteral("Also time the steps of each kind of Enter, and what they are made of."));
    parser.addOption(breakdownOpt);
    parser.process(app);
    if (!options.read(parser, out))
        return 1;
    try {
        return run(options, parser.isSet(breakdownOpt), out);
    } catch (const Error& e) {
        out << "bench_checkin: " << e.text() << Qt::endl;
        return 1;
    }
}
