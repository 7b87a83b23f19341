#pragma once

#include "core/app/clock.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QTime>
#include <QWidget>

class QTimer;

namespace vandrel::gui {

// Shows the local time of day as text and refreshes itself once a second. It can announce
// each new second, minute and hour to its owner. Everything is drawn off-screen first and
// reaches the screen in one copy, so the display does not flicker.
class ClockWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Fontname READ Fontname WRITE setFontname)
    Q_PROPERTY(QColor Fontcolor READ Fontcolor WRITE setFontcolor)
    Q_PROPERTY(FontStyle Fontstyle READ Fontstyle WRITE setFontstyle)
    Q_PROPERTY(int Fontsize READ Fontsize WRITE setFontsize)
    Q_PROPERTY(QColor ClkFaceColor READ ClkFaceColor WRITE setClkFaceColor)
    Q_PROPERTY(bool Seconds READ Seconds WRITE setSeconds)
    Q_PROPERTY(bool Military READ Military WRITE setMilitary)
    Q_PROPERTY(QString CurrentTime READ CurrentTime)

public:
    enum FontStyleFlag
    {
        Bold = 0x1,
        Italic = 0x2,
        Underline = 0x4,
        StrikeOut = 0x8
    };
    Q_DECLARE_FLAGS(FontStyle, FontStyleFlag)
    Q_FLAG(FontStyle)

    // clock is where the time is read; the system clock when none is given. It must outlive
    // the control.
    explicit ClockWidget(QWidget* parent = nullptr, const vandrel::Clock* clock = nullptr);

    QString Fontname() const { return m_fontname; }
    void setFontname(const QString& name);
    QColor Fontcolor() const { return m_fontcolor; }
    void setFontcolor(const QColor& color);
    FontStyle Fontstyle() const { return m_fontstyle; }
    void setFontstyle(FontStyle style);
    int Fontsize() const { return m_fontsize; }
    void setFontsize(int points);
    QColor ClkFaceColor() const { return m_faceColor; }
    void setClkFaceColor(const QColor& color);
    bool Seconds() const { return m_seconds; }
    // Also forgets the last tick, so the next tick announces no new minute or hour.
    void setSeconds(bool on);
    bool Military() const { return m_military; }
    void setMilitary(bool on);
    // The text made by the last tick; empty before the first.
    QString CurrentTime() const { return m_currentTime; }

    // The once-a-second timer, started at construction.
    QTimer* timer() const { return m_timer; }

    QSize sizeHint() const override;

public Q_SLOTS:
    // What the timer runs every second: formats the time, announces it, draws it.
    void tick();

Q_SIGNALS:
    void OnSecond(vandrel::gui::ClockWidget* clock);
    void OnMinute(vandrel::gui::ClockWidget* clock);
    void OnHour(vandrel::gui::ClockWidget* clock);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTime timeOfDay() const;
    // A property changed: a full paint follows, which also forgets the last tick.
    void repaintAll();
    QSize pixelSize() const;
    QPixmap newPixmap() const;
    // Composes the face and the current time text into m_frame.
    void compose();

    vandrel::SystemClock m_systemClock;
    const vandrel::Clock* m_clock;
    QTimer* m_timer;

    QString m_fontname = QStringLiteral("Arial");
    QColor m_fontcolor = Qt::black;
    FontStyle m_fontstyle = Bold;
    int m_fontsize = 10;
    QColor m_faceColor;
    bool m_seconds = true;
    bool m_military = false;
    QString m_currentTime;

    QTime m_lastTick{0, 0};
    QPixmap m_face;
    QPixmap m_frame;
    // The pending update only shows a frame a tick composed; anything else asking for a
    // paint gets the full paint operation.
    bool m_tickFrameOnly = false;
    bool m_fullPaintPending = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ClockWidget::FontStyle)

} // namespace vandrel::gui
