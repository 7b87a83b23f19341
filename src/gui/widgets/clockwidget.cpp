/*
 * Draws a clock from two pixmaps: m_face holds the plain background, and compose lays the time
 * over it to make m_frame. Each timer tick formats the time, emits the signals and, when the face
 * is still valid, composes a new frame that paintEvent just copies to the screen. Property changes
 * and paints asked for by the platform rebuild the face instead and reset m_lastTick.
 * m_tickFrameOnly and m_fullPaintPending decide between the two paths.
 */
#include "gui/widgets/clockwidget.h"

#include "core/widgets/clocktext.h"

#include <QFont>
#include <QPainter>
#include <QTimer>

namespace vandrel::gui {

namespace {

// No more than this many characters of the time text are drawn.
constexpr int DrawnChars = 12;

} // namespace

// Without a clock, m_clock points at the widget's own m_systemClock. The face colour is taken from
// the palette once, here.
ClockWidget::ClockWidget(QWidget* parent, const vandrel::Clock* clock)
    : QWidget(parent), m_clock(clock ? clock : &m_systemClock), m_timer(new QTimer(this)),
      m_faceColor(palette().color(QPalette::Button))
{
    resize(96, 22);
    setAccessibleName(QStringLiteral("Clock"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ClockWidget::tick);
    m_timer->start();
}

QSize ClockWidget::sizeHint() const
{
    return {96, 22};
}

void ClockWidget::setFontname(const QString& name)
{
    m_fontname = name;
    repaintAll();
}

void ClockWidget::setFontcolor(const QColor& color)
{
    m_fontcolor = color;
    repaintAll();
}

void ClockWidget::setFontstyle(FontStyle style)
{
    m_fontstyle = style;
    repaintAll();
}

void ClockWidget::setFontsize(int points)
{
    m_fontsize = points;
    repaintAll();
}

void ClockWidget::setClkFaceColor(const QColor& color)
{
    m_faceColor = color;
    repaintAll();
}

// Resets m_lastTick at once rather than leaving it to the full paint, because a tick may come
// before that paint.
void ClockWidget::setSeconds(bool on)
{
    m_seconds = on;
    m_lastTick = QTime(0, 0);
    repaintAll();
}

void ClockWidget::setMilitary(bool on)
{
    m_military = on;
    repaintAll();
}

QTime ClockWidget::timeOfDay() const
{
    return m_clock->now().time();
}

void ClockWidget::tick()
{
    const QTime now = timeOfDay();
    m_currentTime = clockText(now, m_seconds, m_military);
    const ClockNotices notices = clockNotices(m_lastTick, now);
    Q_EMIT OnSecond(this);
    if (notices.minute)
        Q_EMIT OnMinute(this);
    if (notices.hour)
        Q_EMIT OnHour(this);
    m_lastTick = timeOfDay();

    // A screen reader reads the time from here.
    setAccessibleDescription(m_currentTime);

    // Before the first paint, after a resize or with a property change waiting, m_face is out of
    // date; the frame is then left to paintEvent.
    if (!m_fullPaintPending && m_face.size() == pixelSize()) {
        compose();
        m_tickFrameOnly = true;
    }
    update();
}

// The pending flag keeps a tick that arrives before the paint from composing on the old face and
// marking the paint as a plain copy.
void ClockWidget::repaintAll()
{
    m_fullPaintPending = true;
    m_tickFrameOnly = false;
    update();
}

// Size in device pixels: 96 by 22 at a ratio of 2 gives 192 by 44.
QSize ClockWidget::pixelSize() const
{
    return size() * devicePixelRatio();
}

// The pixels start undefined, so callers must cover the whole pixmap. With the ratio set, painting
// uses the widget's logical coordinates.
QPixmap ClockWidget::newPixmap() const
{
    QPixmap pixmap(pixelSize());
    pixmap.setDevicePixelRatio(devicePixelRatio());
    return pixmap;
}

void ClockWidget::compose()
{
    QPixmap frame = newPixmap();
    QPainter painter(&frame);
    painter.drawPixmap(0, 0, m_face);

    QFont font(m_fontname);
    font.setPointSize(m_fontsize);
    font.setBold(m_fontstyle.testFlag(Bold));
    font.setItalic(m_fontstyle.testFlag(Italic));
    font.setUnderline(m_fontstyle.testFlag(Underline));
    font.setStrikeOut(m_fontstyle.testFlag(StrikeOut));
    painter.setFont(font);
    painter.setPen(m_fontcolor);

    const QString text = clockText(timeOfDay(), m_seconds, m_military).left(DrawnChars);
    // Top-left one pixel in from the edges; what does not fit is cut off.
    painter.drawText(QRect(1, 1, qMax(0, width() - 1), qMax(0, height() - 1)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    // The painter must release the pixmap before m_frame takes it over.
    painter.end();
    m_frame = frame;
}

void ClockWidget::paintEvent(QPaintEvent*)
{
    if (!m_tickFrameOnly || m_frame.size() != pixelSize()) {
        // The platform or a property change asked for a paint: a fresh face of the current
        // size, and the last tick is forgotten.
        m_face = newPixmap();
        m_face.fill(m_faceColor);
        m_lastTick = QTime(0, 0);
        compose();
    }
    // Cleared after each paint, so the next one is a full paint unless a tick composes a frame
    // first.
    m_tickFrameOnly = false;
    m_fullPaintPending = false;
    QPainter(this).drawPixmap(0, 0, m_frame);
}

} // namespace vandrel::gui
