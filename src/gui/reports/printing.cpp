/*
 * Sends reports to the current printer or to a PDF file. One QPrinter holds the printer, sheet and
 * output format, and the set-up dialog, setCurrent and the print calls all work on it. The session
 * and roster reports go through Reports with a target; other reports hand in a function that draws
 * on the device. PDF files take their sheet size from the same printer, so choosing a printer or
 * sheet affects them too.
 */
#include "gui/reports/printing.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/reports/pdftarget.h"
#include "gui/app/context.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <cstring>
#include <cups/cups.h>

namespace vandrel::gui {

namespace sf = data::field::sessions;

namespace {

// The current printer as a place for a report.
class PrinterTarget final : public PrintTarget
{
public:
    // Only refers to the printer, so a target must not outlive it; the callers here make one on
    // the stack for a single job.
    explicit PrinterTarget(QPrinter& printer) : m_printer(printer) {}
    bool canPrint() override
    {
        // "Print to File" in the set-up dialog: the file is the printer, and always answers.
        if (m_printer.outputFormat() == QPrinter::PdfFormat)
            return !m_printer.outputFileName().isEmpty();
        return m_printer.isValid() && Printing::acceptsJobs(m_printer.printerName());
    }
    QPagedPaintDevice& device() override { return m_printer; }

private:
    QPrinter& m_printer;
};

} // namespace

Printing::Printing(Context& ctx, data::DataModule& dm, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_dm(dm), m_reports(dm, ctx.settings, ctx.prompter, ctx.clock)
{
    setObjectName(QStringLiteral("prnsetup"));
    m_printer.setDocName(QStringLiteral("Vandrel report"));
    m_printer.setCreator(QStringLiteral("Vandrel"));
    // Without a usable printer there is no default sheet to ask for, and the QPrinter keeps its
    // own.
    if (m_printer.isValid())
        useDefaultPaper();
    choosePdfFile = [](QWidget* parentWidget, const QString& suggested) {
        return QFileDialog::getSaveFileName(parentWidget, QStringLiteral("Save as PDF"), suggested,
                                            QStringLiteral("PDF files (*.pdf)"));
    };
}

Printing::~Printing() = default;

QStringList Printing::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

bool Printing::acceptsJobs(const QString& name)
{
    if (name.isEmpty())
        return false;
    // The destination belongs to the caller and must be freed with cupsFreeDests, and the option
    // text found below lies inside it.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toUtf8().constData(), nullptr);
    if (!dest)
        return false;
    // A server that does not say is taken at its word that the printer exists.
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // Worked out before the free on the next line, since the text compared here goes with the
    // destination.
    const bool ok = !accepting || std::strcmp(accepting, "true") == 0;
    cupsFreeDests(1, dest);
    return ok;
}

void Printing::setCurrent(const QString& name)
{
    // Checked before the printer is touched, so after the throw the earlier printer, format and
    // sheet are still in force.
    if (!printerNames().contains(name))
        throw Error(QStringLiteral("Printer \"") + name + QStringLiteral("\" doesn't exist."));
    // Must be read before the two setters below change the answer. A printer set to write a PDF
    // file does not count as the same one, even under the same name.
    const bool samePrinter =
        m_printer.outputFormat() == QPrinter::NativeFormat && m_printer.printerName() == name;
    // Leaves "Print to File" if the set-up dialog had chosen it, so that jobs go to the named
    // printer again.
    m_printer.setOutputFormat(QPrinter::NativeFormat);
    m_printer.setPrinterName(name);
    // A sheet chosen in Printer Setup for this printer stays.
    if (!samePrinter || !m_paperChosen)
        useDefaultPaper();
}

void Printing::useDefaultPaper()
{
    const QPageSize paper = QPrinterInfo(m_printer).defaultPageSize();
    // If the printer reports no default sheet, the present size stays. The flag is cleared either
    // way, so a later setCurrent for this printer looks up the default again.
    if (paper.isValid())
        m_printer.setPageSize(paper);
    m_paperChosen = false;
}

bool Printing::printOnCurrent(Reports::Kind kind)
{
    PrinterTarget target(m_printer);
    // The signal goes out only after a successful print, so its listeners do not react to a report
    // that was refused.
    if (!m_reports.print(kind, target))
        return false;
    Q_EMIT reportPrinted(kind);
    return true;
}

bool Printing::printSession()
{
    return printOnCurrent(Reports::Kind::Session);
}

bool Printing::printRoster()
{
    return printOnCurrent(Reports::Kind::Roster);
}

QString Printing::suggestedPdfName() const
{
    QString date = m_dm.sessions.isActive() ? m_dm.sessions.text(sf::date) : QString();
    // A slash in a file name would be read as a folder, so a date such as 05/17/2024 gives "Net
    // session 05-17-2024.pdf".
    date.replace(u'/', u'-');
    const QString name = date.isEmpty()
                             ? QStringLiteral("Net session.pdf")
                             : QStringLiteral("Net session ") + date + QStringLiteral(".pdf");
    return QDir(QDir::homePath()).filePath(name);
}

bool Printing::saveSessionPdf(QWidget* parent)
{
    QString path = choosePdfFile(parent, suggestedPdfName());
    if (path.isEmpty())
        return false;
    // "log" becomes "log.pdf", and "log.PDF" is kept, as case does not matter.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Only the size of the sheet is taken from the printer; the report is not sent to it.
    PdfFileTarget target(path, m_printer.pageLayout().pageSize());
    if (!m_reports.print(Reports::Kind::Session, target))
        return false;
    Q_EMIT reportPrinted(Reports::Kind::Session);
    return true;
}

bool Printing::printWith(const QString& jobName,
                         const std::function<void(QPagedPaintDevice&)>& layOut)
{
    PrinterTarget target(m_printer);
    // Asked before anything is drawn, so a printer that refuses jobs gets no partly drawn report.
    if (!target.canPrint()) {
        m_ctx.prompter.warning(
            QStringLiteral("Your printer is not responding. Check it and try again."));
        return false;
    }
    // The job name is lent for this one report; the session and roster reports share the printer
    // and expect their usual name back.
    const QString before = m_printer.docName();
    m_printer.setDocName(jobName);
    layOut(target.device());
    m_printer.setDocName(before);
    return true;
}

bool Printing::savePdfWith(QWidget* parent, const QString& suggestedName,
                           const std::function<void(QPagedPaintDevice&)>& layOut)
{
    // Only a bare file name is expected, as the home folder is put in front of it here.
    QString path = choosePdfFile(parent, QDir(QDir::homePath()).filePath(suggestedName));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    PdfFileTarget target(path, m_printer.pageLayout().pageSize());
    layOut(target.device());
    return true;
}

void Printing::setup(QWidget* parent)
{
    // The dialog works directly on the current printer, so what is confirmed applies to later jobs
    // and to the PDF sheet size.
    QPrintDialog dialog(&m_printer, parent);
    dialog.setObjectName(QStringLiteral("prnsetupdlg"));
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    // Here the dialog only sets the printer up; nothing is printed when it is confirmed.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    // A cancelled dialog leaves the flag as it was. Once set, setCurrent keeps the chosen sheet
    // for as long as the same printer is named.
    if (dialog.exec() == QDialog::Accepted)
        m_paperChosen = true;
}

} // namespace vandrel::gui
