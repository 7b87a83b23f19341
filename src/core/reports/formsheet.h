#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace vandrel::reports {

// Draws the boxes and texts of a printed form in inches from the top-left corner of the
// device's page, inside a margin. Text never leaves its box: what does not fit is cut with an
// ellipsis, so that a long name cannot run into the next column.
class FormSheet
{
public:
    static constexpr double kMargin = 0.4; // inches, inside what the device can print

    // Begins the job; throws IoError when the device refuses it.
    explicit FormSheet(QPagedPaintDevice& device);
    ~FormSheet();
    FormSheet(const FormSheet&) = delete;
    FormSheet& operator=(const FormSheet&) = delete;

    // The area inside the margins, in inches.
    double width() const { return m_width; }
    double height() const { return m_height; }

    void box(const QRectF& inches);
    // A line from (x1, y) to (x2, y).
    void rule(double x1, double x2, double y);
    // Text in the box with a small inset, at the given size in points.
    void text(const QRectF& inches, const QString& text, double points, bool bold = false,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // A box with its block caption in small type at its top and the value under it.
    void field(const QRectF& inches, const QString& caption, const QString& value);
    // Lets `draw` paint in the box, given in device pixels; the painter's state is restored
    // afterwards.
    void paint(const QRectF& inches, const std::function<void(QPainter&, const QRectF&)>& draw);
    void newPage();
    void finish();

private:
    QRectF toDevice(const QRectF& inches) const;

    QPagedPaintDevice& m_device;
    QPainter m_painter;
    double m_dpiX = 1;
    double m_dpiY = 1;
    double m_width = 0;
    double m_height = 0;
};

} // namespace vandrel::reports
