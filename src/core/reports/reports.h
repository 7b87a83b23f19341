#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class QPagedPaintDevice;

namespace vandrel {

class Clock;
class Prompter;
class Settings;
class PageWriter;

namespace data {
class DataModule;
} // namespace data

// One printed row: call sign, name, location and the flag's text.
struct ReportRow
{
    QString callsign;
    QString name;
    QString location;
    QString flag;

    bool operator==(const ReportRow&) const = default;
};

// What one report prints: the organisation centred, a date right-aligned, then the rows.
struct ReportContent
{
    QString title;
    QString date;
    QList<ReportRow> rows;
};

// Left edges of the four columns, in inches.
inline constexpr double kReportColumns[4] = {0, 1.5, 3.5, 6.5};
// The least room between a column's text and the next column, in inches.
inline constexpr double kReportColumnGap = 0.1;

// A boolean field as printed: "TRUE", "FALSE", or nothing when it was never set.
QString flagText(const QVariant& value);
// Month, day and four-digit year without leading zeros: 3/7/2025.
QString rosterDate(const QDate& day);

// The check-ins of the shown session, in arrival order, under the session's date as stored.
// Reads what the store holds; moves nothing.
ReportContent sessionContent(data::DataModule& dm, const QString& orgname);
// Every known person by call sign, dated the given day. Reads what the store holds; moves
// nothing.
ReportContent rosterContent(data::DataModule& dm, const QString& orgname, const QDate& today);

// Draws a report as one job on the device: heading lines on the first page, then the rows,
// continuing on new pages at the bottom limit; every page carries its number.
void layOutReport(PageWriter& po, QPagedPaintDevice& device, const ReportContent& content);

// Where a report goes: a printer or a file.
class PrintTarget
{
public:
    virtual ~PrintTarget() = default;
    // False when the printer does not take jobs now.
    virtual bool canPrint() = 0;
    // The device of the job; called once the report is about to be drawn.
    virtual QPagedPaintDevice& device() = 0;
};

// The three printed reports over the data module: which rows, which texts, what is said when
// there is nothing to print or the printer does not answer. Keeps one layout object, made at
// the first print, for the rest of the run.
class Reports
{
public:
    enum class Kind
    {
        Session,
        Roster
    };

    Reports(data::DataModule& dm, const Settings& settings, Prompter& prompter, const Clock& clock);
    ~Reports();

    // Returns true when a job was drawn on the target.
    bool print(Kind kind, PrintTarget& target);

    // Null until the first report.
    PageWriter* printObject() const { return m_printObject.get(); }

private:
    data::DataModule& m_dm;
    const Settings& m_settings;
    Prompter& m_prompter;
    const Clock& m_clock;
    std::unique_ptr<PageWriter> m_printObject;
};

} // namespace vandrel
