#include "gui/widgets/statusline.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextLayout>

namespace vandrel::gui {

namespace {

const char* const kNotification = "vandrelNotification";
const char* const kStatusMessage = "vandrelStatusMessage";

class StatusLineAccessible : public QAccessibleWidget
{
public:
    explicit StatusLineAccessible(StatusLine* line)
        : QAccessibleWidget(line, QAccessible::StatusBar)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const StatusLine*>(widget())->said();
        return QAccessibleWidget::text(t);
    }
};

// The message of a status line, named by the line's text.
class StatusMessageAccessible : public QAccessibleWidget
{
public:
    explicit StatusMessageAccessible(QWidget* message)
        : QAccessibleWidget(message, QAccessible::Notification)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            if (const auto* line = qobject_cast<const StatusLine*>(widget()->parentWidget()))
                return line->said();
        return QAccessibleWidget::text(t);
    }
};

// A notice, read as it appears with the labels it holds.
class NoticeAccessible : public QAccessibleWidget
{
public:
    explicit NoticeAccessible(QWidget* notice)
        : QAccessibleWidget(notice, QAccessible::Notification)
    {}

    QString text(QAccessible::Text t) const override
    {
        // Its labels say the message; a description would say it again.
        if (t == QAccessible::Description)
            return {};
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String(StatusLine::staticMetaObject.className()))
        return new StatusLineAccessible(static_cast<StatusLine*>(object));
    // Asked for the most derived class first, so the window keeps the rest of its own kind.
    if (!object || !object->isWidgetType() ||
        className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->property(kStatusMessage).toBool())
        return new StatusMessageAccessible(widget);
    if (widget->property(kNotification).toBool())
        return new NoticeAccessible(widget);
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent), m_message(new QWidget(this))
{
    installFactory();
    setTextFormat(Qt::PlainText);
    m_message->setProperty(kStatusMessage, true);
    // Takes no room and draws nothing: it is there to be heard.
    m_message->setGeometry(0, 0, 0, 0);
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString StatusLine::fitted(const QString& text) const
{
    const int width = contentsRect().width();
    if (!wordWrap() || width <= 0)
        return text;
    QTextLayout layout(text, font());
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.size() <= kMaxLines)
        return text;
    // The last line shown takes the rest of the text, cut to what it holds.
    const QString rest = lines.mid(kMaxLines - 1).join(u' ');
    lines = lines.mid(0, kMaxLines - 1);
    lines << fontMetrics().elidedText(rest, Qt::ElideRight, width);
    return lines.join(u'\n');
}

void StatusLine::say(const QString& text, Announce announce)
{
    m_said = text;
    const QString fits = fitted(text);
    setText(fits);
    setToolTip(fits == text ? QString() : text);
    // A long line wraps onto the lines it needs, up to kMaxLines, never cut off at the height
    // of the line before.
    if (wordWrap() && width() > 0)
        setMinimumHeight(heightForWidth(width()));
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (announce == Announce::No || text.isEmpty())
        return;
    // A notification is read when it appears: the message appears again with each line.
    QAccessibleEvent gone(m_message, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&gone);
    QAccessibleEvent shown(m_message, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void exposeAsNotification(QWidget* window)
{
    installFactory();
    window->setProperty(kNotification, true);
    // A window that was told something while it was built may have been described already:
    // that description goes, and the next one is made with the new role.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
    if (iface && iface->role() != QAccessible::Notification)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace vandrel::gui
