#pragma once

#include "core/reports/reports.h"

#include <QObject>
#include <QPrinter>
#include <QStringList>
#include <functional>

class QWidget;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

struct Context;

// The printing system as the reports use it: the list of printers, the current printer,
// whether it takes jobs, its set-up dialog, and the reports sent to it or to a PDF file.
// One per run, owned by the main window and shared with the history window.
class Printing : public QObject
{
    Q_OBJECT

public:
    Printing(Context& ctx, data::DataModule& dm, QObject* parent = nullptr);
    ~Printing() override;

    // Names of the printers the printing system offers, the default first as CUPS lists them.
    static QStringList printerNames();
    // True when the printing system has a printer of that name and it accepts jobs now.
    static bool acceptsJobs(const QString& name);

    // Makes the named printer current. Throws Error with the printing system's words when it
    // has no printer of that name; the current printer then stays.
    void setCurrent(const QString& name);
    QString currentName() const { return m_printer.printerName(); }
    QPrinter& printer() { return m_printer; }

    // The reports on the current printer; true when a job was sent.
    bool printSession();
    bool printRoster();
    // Asks for a file name and saves the session report there as PDF, on the current
    // printer's sheet size; false when no file was chosen.
    bool saveSessionPdf(QWidget* parent);

    // A report of the given layout on the current printer, under the job name; false (and
    // said) when the printer does not take jobs now.
    bool printWith(const QString& jobName, const std::function<void(QPagedPaintDevice&)>& layOut);
    // Asks for a PDF file, offering the suggested file name in the home folder, and draws the
    // report there on the current printer's sheet size; false when no file was chosen.
    bool savePdfWith(QWidget* parent, const QString& suggestedName,
                     const std::function<void(QPagedPaintDevice&)>& layOut);

    // The printing system's set-up dialog on the current printer.
    void setup(QWidget* parent);

    Reports& reports() { return m_reports; }

    // Asks for the PDF file to write (empty when cancelled); a test puts its own answer here.
    std::function<QString(QWidget* parent, const QString& suggested)> choosePdfFile;

Q_SIGNALS:
    // A report was drawn on a printer or a file: the grid showing its table shows its last row
    // selected.
    void reportPrinted(vandrel::Reports::Kind kind);

private:
    bool printOnCurrent(Reports::Kind kind);
    // Qt keeps the sheet of the printer before (A4 when there was none), and CUPS then prints
    // on that sheet whatever the printer holds: a printer starts on its own default sheet.
    void useDefaultPaper();
    QString suggestedPdfName() const;

    Context& m_ctx;
    data::DataModule& m_dm;
    Reports m_reports;
    QPrinter m_printer{QPrinter::HighResolution};
    // True once Printer Setup was confirmed: its sheet then wins over the printer's default.
    bool m_paperChosen = false;
};

} // namespace vandrel::gui
