/*
 * Lays out lines of text on a paged device through one QPainter, converting inches to device
 * pixels. A job runs from begin, through font, limits and writes, to finish, which stamps the last
 * page. The write calls work out a left edge in pixels and hand it to writeAt, which picks the
 * row, breaks the page if needed and draws. They share a cursor, the current line in inches, that
 * rests on the last line placed.
 */
#include "core/reports/pagewriter.h"

#include "core/app/errors.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <algorithm>
#include <cmath>

namespace vandrel {

namespace {

// Nothing is ever drawn closer to the canvas edge than this.
constexpr double kMinOffsetInches = 0.375;

// Nearest whole pixel, halves to even.
int roundPixels(double value)
{
    // With the default rounding mode 112.5 becomes 112 and 113.5 becomes 114, so the 0.375 inch
    // offset at 300 dpi is 112 pixels.
    return static_cast<int>(std::nearbyint(value));
}

QFont makeFont(const QString& name, int size, FontStyles style)
{
    QFont f(name);
    f.setPointSize(size);
    f.setBold(style.testFlag(FontStyle::Bold));
    f.setItalic(style.testFlag(FontStyle::Italic));
    f.setUnderline(style.testFlag(FontStyle::Underline));
    f.setStrikeOut(style.testFlag(FontStyle::StrikeOut));
    return f;
}

} // namespace

PageWriter::PageWriter() = default;

PageWriter::~PageWriter()
{
    // A job broken off by an error still closes its device.
    if (m_painter.isActive())
        m_painter.end();
}

int PageWriter::xPixels(double inches) const
{
    return roundPixels(inches * m_resX);
}

int PageWriter::yPixels(double inches) const
{
    return roundPixels(inches * m_resY);
}

void PageWriter::begin(QPagedPaintDevice& device)
{
    // The same writer serves one job after another, and QPainter cannot begin while it is still
    // active.
    if (m_painter.isActive())
        m_painter.end();
    m_device = &device;
    if (!m_painter.begin(&device)) {
        m_device = nullptr;
        throw IoError(QStringLiteral("The print job could not be started."));
    }
    m_autoPageBreak = true;
    const QFont canvasFont = m_painter.font();
    m_fontName = canvasFont.family();
    // pointSize() is -1 for a font sized in pixels, so 12 stands in.
    m_fontSize = canvasFont.pointSize() > 0 ? canvasFont.pointSize() : 12;
    m_fontStyle = {};
    applyFont(m_fontName, m_fontSize, m_fontStyle);
    // Needs the font just applied, and must come before the margins below, which copy the offsets
    // it works out.
    measure();
    m_pageCount = 0;
    m_topMargin = m_bottomMargin = m_minOffsetY;
    m_leftMargin = m_rightMargin = m_minOffsetX;
    m_pageNumber = {QStringLiteral("Page %d"), Alignment::Right,
                    QStringLiteral("arial"),   12,
                    FontStyle::Bold,           10};
    m_pageNumberHeight =
        QFontMetrics(makeFont(m_pageNumber.fontName, m_pageNumber.fontSize, m_pageNumber.fontStyle),
                     m_device)
            .height();
    m_indent = 0;
    m_currentLine = 0;
    m_topOfText = 0;
    // With the limit at 0 and page breaks on, a NextLine write would break the page at once, so
    // setTopAndBottom has to come first.
    m_bottomLimit = 0;
}

void PageWriter::measure()
{
    if (!m_device)
        return;
    m_resX = m_device->logicalDpiX();
    m_resY = m_device->logicalDpiY();
    m_minOffsetX = roundPixels(kMinOffsetInches * m_resX);
    m_minOffsetY = roundPixels(kMinOffsetInches * m_resY);
    m_pageWidth = m_device->width();
    m_pageHeight = m_device->height();
    const QFontMetrics metrics(m_font, m_device);
    m_lineHeight = yInches(metrics.size(Qt::TextSingleLine, QStringLiteral("I")).height());
}

void PageWriter::applyFont(const QString& name, int size, FontStyles style)
{
    m_fontName = name;
    m_fontSize = size;
    m_fontStyle = style;
    m_font = makeFont(name, size, style);
    m_painter.setFont(m_font);
}

void PageWriter::setFont(const QString& name, int size, FontStyles style)
{
    applyFont(name, size, style);
    // The line height depends on the font, so it is taken again; the cursor stays where it was.
    measure();
}

void PageWriter::setTopAndBottom(double top, double bottom)
{
    m_topOfText = top;
    m_bottomLimit = bottom;
    // One line above the top, so that the first NextLine write lands on the top itself. This uses
    // the line height of the font set at the time of the call.
    m_currentLine = top - m_lineHeight;
}

int PageWriter::textWidth(const QString& text) const
{
    return QFontMetrics(m_font, m_device).horizontalAdvance(text);
}

// A row above the minimum offset is shifted down by it, not set to it: with an offset of 225, row
// 0 becomes 225 and row 100 becomes 325. A row past the page height moves to one offset above the
// bottom.
int PageWriter::placeY(int pixels) const
{
    if (pixels < m_minOffsetY)
        pixels += m_minOffsetY;
    if (pixels > m_pageHeight)
        pixels = m_pageHeight - m_minOffsetY;
    return pixels;
}

// At 600 dpi, with an offset of 225 and a number 100 pixels high, a 6000-pixel canvas gives
// min(6000, 5675), about 9.46 inches; a 6600-pixel canvas keeps 10 inches.
double PageWriter::pageNumberTop() const
{
    // 10 inches is below the printable area of a Letter sheet on many printers (the canvas is
    // often exactly 10 inches tall): the whole number stays one offset above the bottom.
    return yInches(std::min(placeY(yPixels(m_pageNumber.y)),
                            m_pageHeight - m_minOffsetY - m_pageNumberHeight));
}

void PageWriter::writeLine(const QString& text, double x, double y)
{
    writeAt(text, x > -0.01 ? xPixels(x) : m_leftMargin, y, true);
}

void PageWriter::writeLineWithin(const QString& text, double x, double rightEdge, double y)
{
    // Where writeAt will put the text's left end.
    int px = x > -0.01 ? xPixels(x) : m_leftMargin;
    // These two steps must match those in writeAt, in the same order, or the text is cut at the
    // wrong place.
    if (px < m_minOffsetX)
        px += m_minOffsetX;
    if (m_indent > 0)
        px += xPixels(m_indent);
    const int room = std::max(0, xPixels(rightEdge) - px);
    const QString fitted =
        textWidth(text) <= room
            ? text
            : QFontMetrics(m_font, m_device).elidedText(text, Qt::ElideRight, room);
    // Passes the unshifted edge, because writeAt adds the offset and indent itself.
    writeAt(fitted, x > -0.01 ? xPixels(x) : m_leftMargin, y, true);
}

void PageWriter::writeCentred(const QString& text, double y)
{
    // Both minimum offsets are the horizontal one, so the centre is the canvas's centre.
    const int px = (m_pageWidth - m_minOffsetX + m_minOffsetX) / 2 - textWidth(text) / 2;
    writeAt(text, px, y, false);
}

void PageWriter::writeRight(const QString& text, double y)
{
    // The text ends two offsets short of the canvas width: at 4650 on a 5100-pixel canvas with an
    // offset of 225.
    const int px = m_pageWidth - m_minOffsetX - m_minOffsetX - textWidth(text);
    writeAt(text, px, y, false);
}

void PageWriter::writeAt(const QString& text, int px, double y, bool useIndent)
{
    if (px < m_minOffsetX)
        px += m_minOffsetX;
    if (useIndent && m_indent > 0)
        px += xPixels(m_indent);

    int py = 0;
    // The small tolerance lets a computed zero that came out slightly negative still count as a
    // position. The cursor keeps the inches asked for, not the clamped row.
    if (y > -0.01) {
        py = placeY(yPixels(y));
        m_currentLine = y;
    } else if (y == NextLine) {
        // With a limit of 9 inches and lines of 0.2, a cursor at 8.7 moves on to 8.9, but from 8.9
        // the next line would be at 9.1 and goes to a new page.
        if (m_autoPageBreak && m_currentLine + m_lineHeight > m_bottomLimit)
            newPage();
        newLine();
        py = yPixels(m_currentLine);
    } else {
        py = yPixels(m_currentLine);
    }

    // Checked only after the cursor has moved, so an empty text still takes up its line.
    if (text.isEmpty() || !m_painter.isActive())
        return;
    // The position is the top-left corner of the text.
    constexpr int kRoom = 1 << 20;
    m_painter.drawText(QRect(px, py, kRoom, kRoom),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
}

void PageWriter::newLines(int count)
{
    for (int i = 0; i < count; ++i)
        newLine();
}

void PageWriter::finishPage()
{
    // Counted before the text is made, so the first page is number 1.
    ++m_pageCount;
    const QString text =
        QString(m_pageNumber.format).replace(QLatin1String("%d"), QString::number(m_pageCount));
    const QString savedName = m_fontName;
    const int savedSize = m_fontSize;
    const FontStyles savedStyle = m_fontStyle;
    setFont(m_pageNumber.fontName, m_pageNumber.fontSize, m_pageNumber.fontStyle);
    const bool breaks = m_autoPageBreak;
    m_autoPageBreak = false;
    const double top = pageNumberTop();
    switch (m_pageNumber.alignment) {
    case Alignment::Left:
        writeLine(text, -1, top);
        break;
    case Alignment::Center:
        writeCentred(text, top);
        break;
    case Alignment::Right:
        writeRight(text, top);
        break;
    }
    m_autoPageBreak = breaks;
    // Also brings back the line height of the body font, which newPage needs for its cursor.
    setFont(savedName, savedSize, savedStyle);
}

void PageWriter::newPage()
{
    // The number goes on before the device moves on, since drawing lands on its current page.
    // Stamping moves the cursor to the number's row, so the cursor is reset afterwards.
    finishPage();
    m_currentLine = m_topOfText - m_lineHeight;
    if (m_device && m_painter.isActive())
        m_device->newPage();
}

void PageWriter::finish()
{
    finishPage();
    if (m_painter.isActive())
        m_painter.end();
    // The device has to outlive only the job, while this object may be used again.
    m_device = nullptr;
}

} // namespace vandrel
