#pragma once

#include <QFlags>
#include <QFont>
#include <QPainter>
#include <QString>

class QPagedPaintDevice;

namespace vandrel {

enum class FontStyle
{
    Bold = 0x1,
    Italic = 0x2,
    Underline = 0x4,
    StrikeOut = 0x8
};
Q_DECLARE_FLAGS(FontStyles, FontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontStyles)

enum class Alignment
{
    Left,
    Center,
    Right
};

// Places lines of text on the pages of a print job at positions given in inches from the
// canvas origin, breaks pages at a bottom limit and stamps a page number on every page.
// Works on any paged paint device: a printer and a PDF file lay out alike.
class PageWriter
{
public:
    // Vertical positions that are not a place on the page.
    static constexpr double NextLine = -1;
    static constexpr double CurrentLine = -2;

    PageWriter();
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Begins a job on the device and resets every per-job value: page breaks on, measures,
    // no pages finished, margins at the minimum offsets, page number "Page %d" right-aligned
    // in Arial 12 bold at 10 inches, no indent, current line 0. Throws IoError when the
    // device refuses the job. The device must outlive the job.
    void begin(QPagedPaintDevice& device);
    void setFont(const QString& name, int size, FontStyles style = {});
    void setTopAndBottom(double top, double bottom);
    void setIndent(double inches) { m_indent = inches; }

    // x below 0 means the left margin; y is a position or NextLine / CurrentLine.
    void writeLine(const QString& text, double x, double y);
    // The same, with the text cut (ending in "…") where it would pass `rightEdge` inches, so
    // that it never runs into what stands right of it.
    void writeLineWithin(const QString& text, double x, double rightEdge, double y);
    void writeCentred(const QString& text, double y);
    void writeRight(const QString& text, double y);
    void newLine() { m_currentLine += m_lineHeight; }
    void newLines(int count);
    // Finishes the page with its number and starts the next one at the top of text.
    void newPage();
    // Finishes the last page and ends the job.
    void finish();

    bool printing() const { return m_painter.isActive(); }

    // Measures of the device, in device pixels.
    int minOffsetX() const { return m_minOffsetX; }
    int minOffsetY() const { return m_minOffsetY; }
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    int resolutionX() const { return m_resX; }
    int resolutionY() const { return m_resY; }
    int topMargin() const { return m_topMargin; }
    int bottomMargin() const { return m_bottomMargin; }
    int leftMargin() const { return m_leftMargin; }
    int rightMargin() const { return m_rightMargin; }

    // Positions and sizes in inches.
    double pageWidthInches() const { return xInches(m_pageWidth); }
    double pageHeightInches() const { return yInches(m_pageHeight); }
    double lineHeight() const { return m_lineHeight; }
    double currentLine() const { return m_currentLine; }
    double topOfText() const { return m_topOfText; }
    double bottomLimit() const { return m_bottomLimit; }
    double indent() const { return m_indent; }
    // Where the page number line starts once placed on the page, in inches: its own position,
    // raised where the number would otherwise end closer than the minimum offset to the bottom
    // of the canvas.
    double pageNumberTop() const;
    int pageCount() const { return m_pageCount; }
    bool autoPageBreak() const { return m_autoPageBreak; }
    const QFont& font() const { return m_font; }

    double xInches(int pixels) const { return double(pixels) / m_resX; }
    double yInches(int pixels) const { return double(pixels) / m_resY; }
    int xPixels(double inches) const;
    int yPixels(double inches) const;

private:
    struct PageNumberLine
    {
        QString format;
        Alignment alignment = Alignment::Right;
        QString fontName;
        int fontSize = 12;
        FontStyles fontStyle;
        double y = 10;
    };

    void measure();
    void applyFont(const QString& name, int size, FontStyles style);
    int textWidth(const QString& text) const;
    // Clamps a vertical pixel position into the page as every absolute position is.
    int placeY(int pixels) const;
    void writeAt(const QString& text, int pixelX, double y, bool useIndent);
    void finishPage();

    QPagedPaintDevice* m_device = nullptr;
    QPainter m_painter;
    QFont m_font;
    QString m_fontName;
    int m_fontSize = 12;
    FontStyles m_fontStyle;

    int m_resX = 1;
    int m_resY = 1;
    int m_minOffsetX = 0;
    int m_minOffsetY = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_topMargin = 0;
    int m_bottomMargin = 0;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    double m_lineHeight = 0;
    double m_topOfText = 0;
    double m_bottomLimit = 0;
    double m_currentLine = 0;
    double m_indent = 0;
    bool m_autoPageBreak = false;
    int m_pageCount = 0;
    PageNumberLine m_pageNumber;
    int m_pageNumberHeight = 0; // device pixels
};

} // namespace vandrel
