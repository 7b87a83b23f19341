/*
 * Draws on a paged device in inches, so that form layouts need not know its resolution. The
 * constructor starts the painter and reads resolution and page size; toDevice then adds the margin
 * and scales each rectangle to pixels. No position is kept between calls, so callers track their
 * own y and start again at the top after newPage. The device must outlive the sheet, and nothing
 * may be drawn after finish.
 */
#include "core/reports/formsheet.h"

#include "core/app/errors.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>

namespace vandrel::reports {

namespace {

constexpr double kInset = 0.04;        // inches between a box's edge and its text
constexpr double kCaptionPoints = 7.5; // block captions
constexpr double kValuePoints = 10;
constexpr double kLineWidth = 0.01; // inches

QFont formFont(double points, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

FormSheet::FormSheet(QPagedPaintDevice& device) : m_device(device)
{
    if (!m_painter.begin(&device))
        throw IoError(QStringLiteral("Unable to start the print job."));
    m_dpiX = device.logicalDpiX();
    m_dpiY = device.logicalDpiY();
    // The resolution is held in doubles, so the division keeps fractions: 2550 pixels at 300 per
    // inch are 8.5 inches, less 0.8 for both margins, 7.7.
    m_width = device.width() / m_dpiX - 2 * kMargin;
    m_height = device.height() / m_dpiY - 2 * kMargin;
    QPen pen(Qt::black);
    pen.setWidthF(kLineWidth * m_dpiX);
    m_painter.setPen(pen);
}

FormSheet::~FormSheet()
{
    // Ends the job when finish() was not reached, as when an exception unwinds; after finish() the
    // painter is inactive and nothing happens here.
    if (m_painter.isActive())
        m_painter.end();
}

QRectF FormSheet::toDevice(const QRectF& inches) const
{
    // At 300 dpi an x of 0.5 becomes (0.5 + 0.4) * 300 = 270; sizes are scaled without the margin.
    return {(inches.x() + kMargin) * m_dpiX, (inches.y() + kMargin) * m_dpiY,
            inches.width() * m_dpiX, inches.height() * m_dpiY};
}

void FormSheet::box(const QRectF& inches)
{
    m_painter.drawRect(toDevice(inches));
}

void FormSheet::rule(double x1, double x2, double y)
{
    const QRectF r = toDevice(QRectF(x1, y, x2 - x1, 0));
    m_painter.drawLine(r.topLeft(), r.topRight());
}

void FormSheet::text(const QRectF& inches, const QString& text, double points, bool bold,
                     Qt::Alignment alignment)
{
    const QFont font = formFont(points, bold);
    m_painter.setFont(font);
    const QRectF area = toDevice(inches.adjusted(kInset, 0, -kInset, 0));
    // Measured for this device, so that the text's width and area.width() are both in its pixels.
    const QFontMetricsF metrics(font, &m_device);
    const QString fitted = metrics.elidedText(text, Qt::ElideRight, area.width());
    m_painter.drawText(area, int(alignment | Qt::TextSingleLine), fitted);
}

void FormSheet::field(const QRectF& inches, const QString& caption, const QString& value)
{
    box(inches);
    const double captionHeight = 0.17;
    text(QRectF(inches.x(), inches.y() + 0.02, inches.width(), captionHeight), caption,
         kCaptionPoints, true, Qt::AlignLeft | Qt::AlignTop);
    // The value gets the height under the caption, 0.33 of a 0.5 inch box, so a box must be taller
    // than its caption.
    text(QRectF(inches.x(), inches.y() + captionHeight, inches.width(),
                inches.height() - captionHeight),
         value, kValuePoints);
}

void FormSheet::paint(const QRectF& inches,
                      const std::function<void(QPainter&, const QRectF&)>& draw)
{
    m_painter.save();
    draw(m_painter, toDevice(inches));
    m_painter.restore();
}

void FormSheet::newPage()
{
    m_device.newPage();
}

void FormSheet::finish()
{
    m_painter.end();
}

} // namespace vandrel::reports
