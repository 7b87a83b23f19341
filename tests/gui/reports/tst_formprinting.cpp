// The incident form printed from its window through a private CUPS server, on a Letter queue
// and on an A4 queue: each job on the printer's own sheet, the form's blocks on it.
#include "gui/guitest.h"
#include "gui/reports/printing.h"
#include "pdfwords.h"
#include "privatecups.h"
#include "reportfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
using test::PdfPages;

namespace {

// The A4 queue takes this name with _A4 added, and the test relies on the window starting on this
// one.
const QString kQueue = QStringLiteral("Vandrel_Letter");
// CUPS's filters may move glyphs by a fraction of a point.
constexpr double kTol = 2.0 / 72;

bool hasText(const PdfPages& pdf, const char* word)
{
    return !pdf.find(QString::fromLatin1(word)).isEmpty();
}

} // namespace

class TestFormPrinting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void printsOnEachPrintersPaper();

private:
    // Lives as long as the test object, so one server serves the whole run and is stopped when the
    // object is destroyed.
    std::unique_ptr<test::PrivateCups> m_cups;
};

void TestFormPrinting::initTestCase()
{
    // A skip in initTestCase skips the test functions of the class too, so none of them has to
    // check for the tool or the server again.
    if (!test::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed: the jobs cannot be read back");
    // Comes before any window is built: the constructor sets CUPS_SERVER, which has to be in place
    // before Qt first asks CUPS for printers.
    m_cups = std::make_unique<test::PrivateCups>(kQueue);
    if (!m_cups->running())
        QSKIP(
            qPrintable(QStringLiteral("a private cupsd could not be started: ") + m_cups->error()));
    QVERIFY(m_cups->setPaper(kQueue, QStringLiteral("Letter")));
}

void TestFormPrinting::printsOnEachPrintersPaper()
{
    const QString a4Queue = kQueue + QStringLiteral("_A4");
    // Added before the main window exists, so that both queues are there when it lists the
    // printers.
    const QString a4Pdf = m_cups->addQueue(a4Queue, QStringLiteral("A4"));
    QVERIFY(!a4Pdf.isEmpty());
    test::ReportEnv env;
    QTRY_VERIFY(env.mainfrm->formShown());
    QCOMPARE(env.mainfrm->printing().currentName(), kQueue);

    SessionReportWindow* window = env.reports->sessionReport(SessionReportWindow::Kind::Ics309);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* incident = test::child<QLineEdit>(window, "inctxt");
    incident->setFocus();
    QTest::keyClicks(incident, QStringLiteral("Spring Drill"));
    auto* print = test::child<QPushButton>(window, "prnbtn");

    const struct
    {
        QString queue;
        QString pdf;
        QSizeF inches;
    } sheets[] = {{kQueue, m_cups->pdf(), {8.5, 11}}, {a4Queue, a4Pdf, {210 / 25.4, 297 / 25.4}}};
    for (const auto& sheet : sheets) {
        // The first pass prints on the queue the window started with. Only the second pass has to
        // pick another one.
        if (sheet.queue != env.mainfrm->printing().currentName()) {
            QComboBox* box = env.mainfrm->prnbox;
            const int index = box->findText(sheet.queue);
            QVERIFY(index >= 0);
            box->setCurrentIndex(index);
            // Setting the index from code does not emit activated, which Qt keeps for a user's
            // choice, so the signal is sent by hand.
            box->activated(index);
            QCOMPARE(env.mainfrm->printing().currentName(), sheet.queue);
        }
        print->setFocus();
        QTest::keyClick(print, Qt::Key_Space);
        QVERIFY2(test::PrivateCups::waitForJob(sheet.queue, sheet.pdf),
                 qPrintable(sheet.queue + QStringLiteral(": no job came out")));
        const PdfPages pdf = test::readPdf(sheet.pdf);
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        QCOMPARE(pdf.sizes.size(), 1);
        // The two sheets differ by about 0.23 inch in width (8.5 against 8.27) and 0.69 inch in
        // height (11 against 11.69), far more than the tolerance of about 0.028, so a job on the
        // wrong sheet cannot pass.
        QVERIFY2(qAbs(pdf.sizes[0].width() - sheet.inches.width()) < kTol &&
                     qAbs(pdf.sizes[0].height() - sheet.inches.height()) < kTol,
                 qPrintable(sheet.queue + QStringLiteral(": not the printer's sheet")));
        // Spring and Drill were typed into the window above. The call signs, W9NCS and Tuesday
        // come from the stored session, so both sources have to reach the paper.
        for (const char* word : {"COMMUNICATIONS", "LOG", "309", "Spring", "Drill", "KD2AAA",
                                 "KD2BBB", "N0OLD", "W9NCS", "Tuesday"})
            QVERIFY2(hasText(pdf, word), word);
    }
    QVERIFY(env.prompter.warnings.isEmpty());
    QVERIFY(env.prompter.errors.isEmpty());
    QVERIFY(m_cups->removeQueue(a4Queue));
}

QTEST_MAIN(TestFormPrinting)
#include "tst_formprinting.moc"
