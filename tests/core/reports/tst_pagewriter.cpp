// The page-layout object on PDF writers: what Start measures, where WriteLine and its
// centred and right-aligned forms put text, the next-line and page-break rules, and the page
// number stamped on every page. Positions are read back from the PDF with pdftotext.
#include "core/app/errors.h"
#include "core/reports/pagewriter.h"
#include "pdfwords.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace vandrel;
using test::PdfPages;
using test::PdfWord;

namespace {

// Half a pixel at 600 dpi plus what font metrics of two libraries may differ by.
constexpr double kTol = 1.5 / 72;

// A PDF writer on a sheet without margins, so the canvas origin is the sheet's corner.
struct Sheet
{
    explicit Sheet(int resolution = 600, QSizeF inches = {8.5, 11})
        : writer(dir.filePath(QStringLiteral("out.pdf")))
    {
        writer.setResolution(resolution);
        writer.setPageLayout(
            QPageLayout(QPageSize(inches, QPageSize::Inch), QPageLayout::Portrait, QMarginsF()));
    }
    // Makes sense only after finish() has closed the job, because until then the PDF on disk is
    // not complete.
    PdfPages read() const { return test::readPdf(dir.filePath(QStringLiteral("out.pdf"))); }

    // Declared before the writer because members are built in this order and the writer's path
    // comes from it. Destruction runs the other way, so the writer goes before its folder is
    // deleted.
    QTemporaryDir dir;
    QPdfWriter writer;
};

} // namespace

// The usual course of a test is begin, writing, finish, then reading the PDF back. Values the page
// writer keeps, such as the current line, are mostly compared while the job is still open.
class TestPageWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startMeasures_data();
    void startMeasures();
    void startResetsJobState();
    void writeLinePlacesText_data();
    void writeLinePlacesText();
    void centredAndRightAligned();
    void nextLineAndCurrentLine();
    void emptyTextMovesOnly();
    void pageBreakAtBottomLimit();
    void pageNumberStaysOnThePage_data();
    void pageNumberStaysOnThePage();
    void refusedDeviceThrows();
};

void TestPageWriter::initTestCase()
{
    if (!test::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed: positions cannot be read back");
}

// Offsets are 0.375 inch times the resolution, sizes 8.5 and 11 inches times it: at 600 dpi that
// is 225, 5100 and 6600.
void TestPageWriter::startMeasures_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("minOffset");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("600 dpi") << 600 << 225 << 5100 << 6600;
    // 0.375 inch is a half pixel here: halves go to the even neighbour.
    QTest::newRow("300 dpi, 112.5 to even") << 300 << 112 << 2550 << 3300;
    // Cutting off the fraction would also give 112 in the row above, but 37 here; rounding halves
    // up would also give 38 here, but 113 above. The two rows together pin the rule down.
    QTest::newRow("100 dpi, 37.5 to even") << 100 << 38 << 850 << 1100;
    QTest::newRow("72 dpi") << 72 << 27 << 612 << 792;
}

void TestPageWriter::startMeasures()
{
    QFETCH(int, resolution);
    QFETCH(int, minOffset);
    QFETCH(int, width);
    QFETCH(int, height);
    Sheet sheet(resolution);
    PageWriter po;
    po.begin(sheet.writer);
    QCOMPARE(po.resolutionX(), resolution);
    QCOMPARE(po.resolutionY(), resolution);
    QCOMPARE(po.minOffsetX(), minOffset);
    QCOMPARE(po.minOffsetY(), minOffset);
    QCOMPARE(po.pageWidth(), width);
    QCOMPARE(po.pageHeight(), height);
    QCOMPARE(po.pageHeightInches(), 11.0);
    for (int m : {po.topMargin(), po.bottomMargin(), po.leftMargin(), po.rightMargin()})
        QCOMPARE(m, minOffset);

    // The line height follows the font: bigger type, taller lines.
    po.setFont(QStringLiteral("Arial"), 12);
    // The height is in inches, so it is checked against 10 and 20 points at 72 to the inch. The
    // range is wide because the font that stands in for Arial varies.
    const double twelve = po.lineHeight();
    QVERIFY2(twelve > 10.0 / 72 && twelve < 20.0 / 72, qPrintable(QString::number(twelve * 72)));
    po.setFont(QStringLiteral("Arial"), 24);
    QVERIFY(po.lineHeight() > 1.8 * twelve);
    po.finish();
}

void TestPageWriter::startResetsJobState()
{
    Sheet sheet;
    PageWriter po;
    po.begin(sheet.writer);
    QVERIFY(po.printing());
    QVERIFY(po.autoPageBreak());
    QCOMPARE(po.pageCount(), 0);
    QCOMPARE(po.currentLine(), 0.0);
    po.setFont(QStringLiteral("Arial"), 12);
    po.setIndent(1);
    po.setTopAndBottom(1, 2);
    // The current line starts one line above the top of text, so that the first NextLine lands
    // exactly on it: (1 - l) + l = 1.
    QCOMPARE(po.currentLine(), 1 - po.lineHeight());
    po.writeLine(QStringLiteral("a"), 1, 1.5);
    po.newPage();
    // Only finished pages are counted: newPage() closes the first one, and finish() closes the
    // second, which takes the count to 2.
    QCOMPARE(po.pageCount(), 1);
    po.finish();
    QCOMPARE(po.pageCount(), 2);
    QVERIFY(!po.printing());

    // The next job starts afresh on the same object.
    Sheet second;
    // The first job left an indent of 1 and a count of 2. begin() has to clear both, or they would
    // carry over into the next document.
    po.begin(second.writer);
    QCOMPARE(po.pageCount(), 0);
    QCOMPARE(po.indent(), 0.0);
    QCOMPARE(po.currentLine(), 0.0);
    po.finish();
    QCOMPARE(second.read().sizes.size(), 1);
}

// x, y and indent go into the page writer; left and top are where the text must appear, in inches;
// currentAfter is the line the object remembers, which is the y asked for and not the adjusted
// one.
void TestPageWriter::writeLinePlacesText_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("indent");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("currentAfter");
    QTest::newRow("plain") << 1.5 << 2.0 << 0.0 << 1.5 << 2.0 << 2.0;
    QTest::newRow("origin moves to the minimum offset")
        << 0.0 << 0.0 << 0.0 << 0.375 << 0.375 << 0.0;
    // 0.25 + 0.375 = 0.625 across and 0.125 + 0.375 = 0.5 down. The offset is added, not used as a
    // lower bound, so two positions below it keep their distance from each other.
    QTest::newRow("below the offset gets it added")
        << 0.25 << 0.125 << 0.0 << 0.625 << 0.5 << 0.125;
    // The limit itself counts as printable: adding the offset here would give 0.75.
    QTest::newRow("exactly the offset stays") << 0.375 << 0.375 << 0.0 << 0.375 << 0.375 << 0.375;
    QTest::newRow("negative x is the left margin") << -1.0 << 3.0 << 0.0 << 0.375 << 3.0 << 3.0;
    // 12 is past the 11-inch sheet, so the text goes to 11 - 0.375 = 10.625, while the current
    // line still reads 12.
    QTest::newRow("below the page comes back onto it")
        << 2.0 << 12.0 << 0.0 << 2.0 << 10.625 << 12.0;
    QTest::newRow("indent adds") << 1.0 << 4.0 << 0.5 << 1.5 << 4.0 << 4.0;
}

void TestPageWriter::writeLinePlacesText()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, indent);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, currentAfter);
    Sheet sheet;
    PageWriter po;
    po.begin(sheet.writer);
    po.setFont(QStringLiteral("Arial"), 12);
    po.setIndent(indent);
    po.writeLine(QStringLiteral("Marker"), x, y);
    QCOMPARE(po.currentLine(), currentAfter);
    po.finish();

    const PdfPages pdf = sheet.read();
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    const QList<PdfWord> found = pdf.find(QStringLiteral("Marker"));
    QCOMPARE(found.size(), 1);
    QVERIFY2(qAbs(found[0].left - left) < kTol, qPrintable(QString::number(found[0].left)));
    QVERIFY2(qAbs(found[0].top - top) < kTol, qPrintable(QString::number(found[0].top)));
}

void TestPageWriter::centredAndRightAligned()
{
    Sheet sheet;
    PageWriter po;
    po.begin(sheet.writer);
    po.setFont(QStringLiteral("Arial"), 12);
    // An indent moves plain lines only.
    po.setIndent(2);
    po.writeCentred(QStringLiteral("Middle"), 1);
    po.writeRight(QStringLiteral("Edge"), 2);
    po.finish();

    const PdfPages pdf = sheet.read();
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    // value(0) gives an all-zero word when the text is missing, so the checks below fail instead
    // of reading past the list.
    const PdfWord middle = pdf.find(QStringLiteral("Middle")).value(0);
    const PdfWord edge = pdf.find(QStringLiteral("Edge")).value(0);
    QVERIFY(qAbs((middle.left + middle.right) / 2 - 4.25) < kTol);
    QVERIFY(qAbs(middle.top - 1) < kTol);
    // Ends two minimum offsets before the page width.
    QVERIFY2(qAbs(edge.right - (8.5 - 0.75)) < kTol, qPrintable(QString::number(edge.right)));
    QVERIFY(qAbs(edge.top - 2) < kTol);
}

void TestPageWriter::nextLineAndCurrentLine()
{
    Sheet sheet;
    PageWriter po;
    po.begin(sheet.writer);
    po.setFont(QStringLiteral("Arial"), 12);
    const double l = po.lineHeight();
    po.setTopAndBottom(1, 9);
    po.writeLine(QStringLiteral("First"), 1, PageWriter::NextLine);
    QCOMPARE(po.currentLine(), 1.0);
    po.writeLine(QStringLiteral("Beside"), 3, PageWriter::CurrentLine);
    QCOMPARE(po.currentLine(), 1.0);
    // Moves from 1 to 1 + 2l without drawing; the next CurrentLine text stays there and the
    // NextLine text after it goes to 1 + 3l.
    po.newLines(2);
    po.writeLine(QStringLiteral("Third"), 1, PageWriter::CurrentLine);
    po.writeLine(QStringLiteral("Fourth"), 1, PageWriter::NextLine);
    // Adding line heights one by one gathers rounding error, so the sum is compared with a
    // tolerance.
    QVERIFY(qAbs(po.currentLine() - (1 + 3 * l)) < 1e-9);
    po.finish();

    const PdfPages pdf = sheet.read();
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    const struct
    {
        const char* word;
        double left, top;
    } expected[] = {
        {"First", 1, 1}, {"Beside", 3, 1}, {"Third", 1, 1 + 2 * l}, {"Fourth", 1, 1 + 3 * l}};
    for (const auto& e : expected) {
        const PdfWord w = pdf.find(QString::fromLatin1(e.word)).value(0);
        QVERIFY2(qAbs(w.left - e.left) < kTol && qAbs(w.top - e.top) < kTol, e.word);
    }
}

void TestPageWriter::emptyTextMovesOnly()
{
    Sheet sheet;
    PageWriter po;
    po.begin(sheet.writer);
    po.setFont(QStringLiteral("Arial"), 12);
    po.setTopAndBottom(1, 9);
    po.writeLine({}, 1, 5);
    QCOMPARE(po.currentLine(), 5.0);
    po.writeLine({}, 1, PageWriter::NextLine);
    QCOMPARE(po.currentLine(), 5 + po.lineHeight());
    po.finish();
    const PdfPages pdf = sheet.read();
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    // Only the page number is on the page.
    QCOMPARE(pdf.words.size(), 2);
    QCOMPARE(pdf.words[0].text, QStringLiteral("Page"));
}

void TestPageWriter::pageBreakAtBottomLimit()
{
    Sheet sheet;
    PageWriter po;
    po.begin(sheet.writer);
    po.setFont(QStringLiteral("Courier"), 10, FontStyle::Italic);
    const QFont rowFont = po.font();
    const double l = po.lineHeight();
    po.setTopAndBottom(1, 3);
    // The rule looks at a line's top, not its bottom. With l = 0.16, 2 / 0.16 = 12.5 gives 12
    // steps and 13 lines, the last one starting at 1 + 12 * 0.16 = 2.92.
    const int perPage = int((3 - 1) / l) + 1; // lines whose top lies within [1, 3]
    // Two full pages and three more rows: two breaks come from writeLine itself, and the last page
    // ends part full.
    const int total = 2 * perPage + 3;
    for (int i = 0; i < total; ++i)
        po.writeLine(QStringLiteral("row%1").arg(i), 1, PageWriter::NextLine);
    // Finishing a page changes the font for the number only.
    QCOMPARE(po.font(), rowFont);
    QCOMPARE(po.lineHeight(), l);
    QCOMPARE(po.pageCount(), 2);
    po.finish();
    QCOMPARE(po.pageCount(), 3);

    const PdfPages pdf = sheet.read();
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QCOMPARE(pdf.sizes.size(), 3);
    for (int i = 0; i < total; ++i) {
        const PdfWord w = pdf.find(QStringLiteral("row%1").arg(i)).value(0);
        // With 13 rows to a page, row 12 gives 12 / 13 + 1 = 1 and row 13 gives 2.
        QCOMPARE(w.page, i / perPage + 1);
        // Each page starts again at the top of text.
        const double expectedTop = 1 + (i % perPage) * l;
        QVERIFY2(qAbs(w.top - expectedTop) < kTol, qPrintable(QString::number(i)));
        QVERIFY(w.top <= 3 + kTol);
    }
    // Every page carries its own number, right-aligned at 10 inches, in the bold number font.
    for (int page = 1; page <= 3; ++page) {
        const QList<QList<PdfWord>> lines = pdf.lines(page);
        const QList<PdfWord>& last = lines.last();
        QCOMPARE(last.size(), 2);
        QCOMPARE(last[0].text, QStringLiteral("Page"));
        QCOMPARE(last[1].text, QString::number(page));
        QVERIFY(qAbs(last[0].top - 10) < kTol);
        QVERIFY(qAbs(last[1].right - 7.75) < kTol);
    }
}

// Starting at 10 inches needs room for the line and a minimum offset below it. 11 inches has it;
// 10 and 8.5 do not, since their text must end by 9.625 and 8.125.
void TestPageWriter::pageNumberStaysOnThePage_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("atTen");
    QTest::newRow("Letter sheet: at 10 inches") << 11.0 << true;
    // A Letter printer whose printable area is 10 inches tall.
    QTest::newRow("canvas of 10 inches") << 10.0 << false;
    QTest::newRow("short sheet") << 8.5 << false;
}

void TestPageWriter::pageNumberStaysOnThePage()
{
    QFETCH(double, height);
    QFETCH(bool, atTen);
    Sheet sheet(600, {8.5, height});
    PageWriter po;
    po.begin(sheet.writer);
    po.setFont(QStringLiteral("Arial"), 12);
    const double top = po.pageNumberTop();
    po.finish();
    const PdfPages pdf = sheet.read();
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    const PdfWord page = pdf.find(QStringLiteral("Page")).value(0);
    QVERIFY2(qAbs(page.top - top) < kTol, qPrintable(QString::number(page.top)));
    if (atTen) {
        QCOMPARE(top, 10.0);
    } else {
        // Raised just enough to end one minimum offset above the bottom.
        QFont font(QStringLiteral("arial"));
        // The number's font is rebuilt here to measure it on the same writer. The height comes in
        // pixels, so dividing by the sheet's 600 dpi gives inches.
        font.setPointSize(12);
        font.setBold(true);
        const double lineHeight = double(QFontMetrics(font, &sheet.writer).height()) / 600;
        // On the 10-inch sheet the number must end at 10 - 0.375 = 9.625, give or take one pixel
        // for rounding.
        QVERIFY(qAbs(top + lineHeight - (height - 0.375)) <= 1.0 / 600);
        QVERIFY2(page.bottom < height - 0.375 + kTol, qPrintable(QString::number(page.bottom)));
    }
}

void TestPageWriter::refusedDeviceThrows()
{
    QPdfWriter writer(QStringLiteral("/nonexistent-folder/out.pdf"));
    PageWriter po;
    QVERIFY_THROWS_EXCEPTION(IoError, po.begin(writer));
    // A failed start leaves no job open, so there is nothing to finish.
    QVERIFY(!po.printing());
}

QTEST_MAIN(TestPageWriter)
#include "tst_pagewriter.moc"
