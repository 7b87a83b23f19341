#include "core/reports/reports.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/checkinmodel.h"
#include "core/data/datamodule.h"
#include "core/data/netstore.h"
#include "core/reports/pagewriter.h"

#include <QHash>
#include <algorithm>

namespace vandrel {

namespace {

// A flag as it is stored, by row: the typed records read a flag never set as false, and the
// report prints such a flag blank.
QHash<data::RowId, QVariant> storedFlags(data::DataModule& dm, const QString& table,
                                         const QList<data::FieldDef>& fields, const QString& flag,
                                         const QStringList& link = {}, const QVariantList& key = {})
{
    QHash<data::RowId, QVariant> flags;
    data::RowStore& store = dm.netStore();
    if (!store.isOpen())
        return flags;
    const data::RowQuery query{table, {fields.at(data::fieldIndex(fields, flag))}, link, {}, {}};
    for (const data::StoredRow& row : store.select(query, key, 0, nullptr))
        flags.insert(row.rowid, row.values.value(0));
    return flags;
}

} // namespace

QString flagText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString rosterDate(const QDate& day)
{
    return QStringLiteral("%1/%2/%3")
        .arg(day.month())
        .arg(day.day())
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

ReportContent sessionContent(data::DataModule& dm, const QString& orgname)
{
    ReportContent content;
    content.title = orgname;
    const data::CheckinModel& list = dm.checkinList();
    const data::SessionKey& session = list.shown();
    if (!session.isValid())
        return content;
    content.date = session.date;
    namespace f = data::field::checkins;
    const QHash<data::RowId, QVariant> member =
        storedFlags(dm, f::table, data::checkinFields(), f::member, {f::session, f::date},
                    {session.id, session.date});
    content.rows.reserve(list.rowCount());
    for (int r = 0; r < list.rowCount(); ++r) {
        const data::Checkin& c = list.checkinAt(r);
        content.rows.append({c.callsign, c.name, c.location, flagText(member.value(c.rowid))});
    }
    return content;
}

ReportContent rosterContent(data::DataModule& dm, const QString& orgname, const QDate& today)
{
    namespace f = data::field::members;
    ReportContent content{orgname, rosterDate(today), {}};
    if (!dm.netStore().isOpen())
        return content;
    const QHash<data::RowId, QVariant> current =
        storedFlags(dm, f::table, data::memberFields(), f::current);
    // By call sign as stored, people of one call sign in the order they were stored.
    for (const data::Person& p : dm.store().people())
        content.rows.append({p.callsign, p.name, p.location, flagText(current.value(p.rowid))});
    return content;
}

void layOutReport(PageWriter& po, QPagedPaintDevice& device, const ReportContent& content)
{
    po.begin(device);
    po.setFont(QStringLiteral("Arial"), 12);
    const double top = po.yInches(po.topMargin());
    const double bottom = po.yInches(po.bottomMargin());
    const double left = po.xInches(po.leftMargin());
    const double height = po.pageHeightInches();
    // Rows stop a line above the page number, so that a full page never prints a row under it.
    po.setTopAndBottom(top,
                       std::min(height - (top + bottom), po.pageNumberTop() - po.lineHeight()));

    po.writeLine({}, left, top);
    po.writeCentred(content.title, PageWriter::NextLine);
    po.writeRight(content.date, PageWriter::NextLine);
    po.newLines(2);

    // The first row sits on the line the headings left; every later row takes the next line,
    // which starts a new page once the bottom limit is reached.
    // A text longer than its column is cut a little before the next column, so that columns
    // never run into each other; the last ends where the page number ends.
    const double pageRight = po.xInches(po.pageWidth() - 2 * po.minOffsetX());
    const auto rightEdge = [pageRight](int column) {
        return column + 1 < 4 ? kReportColumns[column + 1] - kReportColumnGap : pageRight;
    };
    bool first = true;
    for (const ReportRow& row : content.rows) {
        const QString* texts[4] = {&row.callsign, &row.name, &row.location, &row.flag};
        for (int column = 0; column < 4; ++column)
            po.writeLineWithin(*texts[column], kReportColumns[column], rightEdge(column),
                               column == 0 && !first ? PageWriter::NextLine
                                                     : PageWriter::CurrentLine);
        first = false;
    }
    po.finish();
}

Reports::Reports(data::DataModule& dm, const Settings& settings, Prompter& prompter,
                 const Clock& clock)
    : m_dm(dm), m_settings(settings), m_prompter(prompter), m_clock(clock)
{}

Reports::~Reports() = default;

bool Reports::print(Kind kind, PrintTarget& target)
{
    // An empty session is only pointed out: the headings still print, whatever the answer.
    if (kind == Kind::Session && m_dm.checkinList().rowCount() == 0)
        m_prompter.warning(QStringLiteral("No checkins to print!"));
    if (!m_printObject)
        m_printObject = std::make_unique<PageWriter>();
    if (!target.canPrint()) {
        m_prompter.warning(
            QStringLiteral("Your printer is not responding. Check it and try again."));
        return false;
    }
    const QString orgname = SettingsRecord::text(m_settings.record().orgname);
    const ReportContent content = kind == Kind::Session
                                      ? sessionContent(m_dm, orgname)
                                      : rosterContent(m_dm, orgname, m_clock.now().date());
    layOutReport(*m_printObject, target.device(), content);
    return true;
}

} // namespace vandrel
