/*
 * Checks the building blocks that turn the bytes of a licence file into lines, fields and UTF-8
 * text. Lines are read through a source in memory whose portions can be made as small as one byte,
 * and the line count is compared with the lines read from the same bytes. Fields are split from
 * single lines, and text is checked for ASCII and UTF-8 before it is converted. The tests are
 * driven by tables of inputs except for the one on a very long line.
 */
#include "core/licence/licencefile.h"

#include <QTest>
#include <cstring>

using vandrel::licence::appendAsUtf8;
using vandrel::licence::countLines;
using vandrel::licence::isAscii;
using vandrel::licence::isUtf8;
using vandrel::licence::LineReader;
using vandrel::licence::splitFields;

namespace {

// A source over bytes in memory that hands out at most step bytes per read, so that line
// breaks fall on every possible buffer boundary.
LineReader::Source memory(const QByteArray& bytes, qint64 step)
{
    // The position is shared, so a copy of the returned source goes on where the other stopped.
    // The bytes are captured by value, which lets a caller pass a temporary.
    auto pos = std::make_shared<qint64>(0);
    return [bytes, step, pos](char* data, qint64 max) {
        // Five bytes with a step of 2 come out as 2, 2, 1 and then 0, and that 0 tells the reader
        // that the input is at its end.
        const qint64 n = std::min({max, step, qint64(bytes.size()) - *pos});
        std::memcpy(data, bytes.constData() + *pos, size_t(n));
        *pos += n;
        return n;
    };
}

// Copies each line before asking for the next, so the result does not depend on how long the
// reader's view stays valid.
QList<QByteArray> readAll(const QByteArray& bytes, qsizetype bufferSize, qint64 step)
{
    LineReader reader(memory(bytes, step), bufferSize);
    QList<QByteArray> lines;
    std::string_view line;
    while (reader.next(line))
        lines << QByteArray(line.data(), qsizetype(line.size()));
    return lines;
}

} // namespace

class TestLicenceFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void longLine();
    void fields_data();
    void fields();
    void text_data();
    void text();
};

void TestLicenceFile::lines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("expected");
    using L = QList<QByteArray>;
    QTest::newRow("LF") << QByteArray("a|b\nc|d\n") << L{"a|b", "c|d"};
    QTest::newRow("CRLF") << QByteArray("a|b\r\nc|d\r\n") << L{"a|b", "c|d"};
    QTest::newRow("CR only") << QByteArray("a|b\rc|d\r") << L{"a|b", "c|d"};
    QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\rd") << L{"a", "b", "c", "d"};
    QTest::newRow("last line without break") << QByteArray("a\r\nlast") << L{"a", "last"};
    // No bytes means no line at all, whereas a single break would make one empty line.
    QTest::newRow("empty input") << QByteArray() << L{};
    // LF, CRLF and CR end three empty lines. Nothing follows the last break, so there is no
    // fourth.
    QTest::newRow("empty lines count") << QByteArray("\n\r\n\r") << L{"", "", ""};
    QTest::newRow("empty line between") << QByteArray("a\n\nb\n") << L{"a", "", "b"};
    // The first CR ends the line and the second pairs with the LF, which leaves one empty line
    // between.
    QTest::newRow("CR CR LF is two lines") << QByteArray("a\r\r\nb") << L{"a", "", "b"};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << L{"a", "", "b"};
    // The lengths are given because a QByteArray made from a plain literal would stop at the first
    // NUL.
    QTest::newRow("NUL bytes stay in the line")
        << QByteArray("a\0b|c\n\0\n", 8) << L{QByteArray("a\0b|c", 5), QByteArray("\0", 1)};
    QTest::newRow("bytes past 0x7F") << QByteArray("\xE9\xFF\r\n\x92") << L{"\xE9\xFF", "\x92"};
}

void TestLicenceFile::lines()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, expected);
    // Tiny buffers and reads put every break on a buffer edge, a CRLF split between reads
    // included.
    for (qsizetype buffer : {1, 2, 3, 5, 4096}) {
        for (qint64 step : {1, 2, 7, 1 << 20}) {
            const QByteArray where =
                "buffer " + QByteArray::number(buffer) + ", reads of " + QByteArray::number(step);
            QVERIFY2(readAll(input, buffer, step) == expected, where.constData());
            // Counting has to agree with reading for the same buffer and portions, or the total of
            // an import would not match its records.
            QVERIFY2(countLines(memory(input, step), buffer) == expected.size(), where.constData());
        }
    }
}

void TestLicenceFile::longLine()
{
    // A megabyte line between two short ones, read with a small buffer that has to grow.
    const QByteArray big(1 << 20, 'x');
    // The middle line is 1048580 bytes long, 256 times the buffer and more, and arrives in
    // portions of 64 KiB.
    const QByteArray input = "first\r\n" + big + "|end\r\nlast\r\n";
    const QList<QByteArray> lines = readAll(input, 4096, 65536);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QByteArray("first"));
    QCOMPARE(lines[1], big + "|end");
    QCOMPARE(lines[2], QByteArray("last"));
    QCOMPARE(countLines(memory(input, 65536), 4096), 3);
}

void TestLicenceFile::fields_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QByteArray>>("expected");
    // The number of fields the line itself supplied, at most the number asked for. Slots past it
    // must be empty text.
    QTest::addColumn<int>("reached");
    using L = QList<QByteArray>;
    QTest::newRow("fewer fields than asked")
        << QByteArray("a|b|c") << 5 << L{"a", "b", "c", "", ""} << 3;
    QTest::newRow("more fields than asked: the rest ignored")
        << QByteArray("a|b|c|d") << 2 << L{"a", "b"} << 2;
    QTest::newRow("empty line") << QByteArray("") << 3 << L{"", "", ""} << 1;
    QTest::newRow("trailing bar gives one more empty field")
        << QByteArray("a|") << 3 << L{"a", "", ""} << 2;
    // Three bars separate four empty fields; the fifth slot is only filled up, so 4 is returned.
    QTest::newRow("only bars") << QByteArray("|||") << 5 << L{"", "", "", "", ""} << 4;
    QTest::newRow("no trimming") << QByteArray(" a | b ") << 2 << L{" a ", " b "} << 2;
    QTest::newRow("stray bar inside a name shifts what follows")
        << QByteArray("EN|1|Cooper ||, Raymond P|Raymond") << 5
        << L{"EN", "1", "Cooper ", "", ", Raymond P"} << 5;
}

void TestLicenceFile::fields()
{
    QFETCH(QByteArray, line);
    QFETCH(int, count);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, reached);
    // Filled with junk first, so a slot that splitFields leaves untouched shows up as a wrong
    // value and not as an empty field.
    std::vector<std::string_view> out(size_t(count), std::string_view("junk"));
    QCOMPARE(
        splitFields(std::string_view(line.constData(), size_t(line.size())), out.data(), count),
        reached);
    for (int k = 0; k < count; ++k) {
        QCOMPARE(QByteArray(out[size_t(k)].data(), qsizetype(out[size_t(k)].size())), expected[k]);
        // A null pointer would be stored as NULL instead of empty text.
        QVERIFY(out[size_t(k)].data() != nullptr);
    }
}

void TestLicenceFile::text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QByteArray("O'NEIL, JOHN") << true << true << u"O'NEIL, JOHN"_qs;
    QTest::newRow("UTF-8 kept") << QByteArray("Jos\xC3\xA9 \xE2\x82\xAC") << false << true
                                << u"Jos\u00E9 \u20AC"_qs;
    QTest::newRow("Latin-1 byte") << QByteArray("Jos\xE9") << false << false << u"Jos\u00E9"_qs;
    QTest::newRow("Windows-1252 quote")
        << QByteArray("O\x92Neil") << false << false << u"O\u2019Neil"_qs;
    // Windows-1252 has no character for 0x81, so it becomes the control character of the same
    // number and is not dropped.
    QTest::newRow("undefined 1252 byte kept as control")
        << QByteArray("\x81") << false << false << u"\u0081"_qs;
    // Without its third byte the sequence is not UTF-8, so the bytes are read one by one: 0xE2 as
    // U+00E2 and 0x82 as the low quote U+201A.
    QTest::newRow("cut sequence") << QByteArray("\xE2\x82") << false << false << u"\u00E2\u201A"_qs;
    // These two bytes would decode to a slash, which UTF-8 allows only as one byte. A lenient
    // check would take them as valid.
    QTest::newRow("overlong slash")
        << QByteArray("\xC0\xAF") << false << false << u"\u00C0\u00AF"_qs;
    // The bytes spell U+D800, a surrogate, which UTF-8 forbids although the pattern of lead and
    // continuation bytes is right.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << false
                               << u"\u00ED\u00A0\u20AC"_qs;
    QTest::newRow("past U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80") << false << false << u"\u00F4\u0090\u20AC\u20AC"_qs;
    QTest::newRow("four-byte character kept")
        << QByteArray("\xF0\x9F\x93\xBB") << false << true << u"\U0001F4FB"_qs;
    QTest::newRow("long ASCII run then one high byte")
        << QByteArray("ABCDEFGHIJKLMNOP\xB0") << false << false << u"ABCDEFGHIJKLMNOP\u00B0"_qs;
}

void TestLicenceFile::text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ascii);
    QFETCH(bool, utf8);
    QFETCH(QString, expected);
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    QCOMPARE(isAscii(view), ascii);
    QCOMPARE(isUtf8(view), utf8);
    // Text that is already there shows that the conversion appends and does not overwrite.
    std::string out = "keep:";
    appendAsUtf8(view, out);
    QCOMPARE(QString::fromStdString(out), u"keep:"_qs + expected);
    // One byte grows to three at most, as 0x80 does when it becomes the euro sign. The 5 is the
    // length of the prefix.
    QVERIFY(qsizetype(out.size()) <= 5 + 3 * bytes.size());
}

QTEST_GUILESS_MAIN(TestLicenceFile)
#include "tst_licencefile.moc"
