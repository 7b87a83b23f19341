#include "gui/widgets/valuelabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vandrel::gui {

namespace {

class ValueLabelAccessible : public QAccessibleWidget
{
public:
    explicit ValueLabelAccessible(ValueLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {}

    QString text(QAccessible::Text t) const override
    {
        const auto* label = static_cast<const ValueLabel*>(widget());
        switch (t) {
        case QAccessible::Name:
            return ValueLabel::spokenName(label->accessibleName(), label->text());
        case QAccessible::Value:
            return label->text();
        case QAccessible::Description:
            // The name says the value already; a description would repeat it.
            return label->accessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* valueLabelFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(ValueLabel::staticMetaObject.className()))
        return new ValueLabelAccessible(static_cast<ValueLabel*>(object));
    // Null leaves the object to other factories.
    return nullptr;
}

} // namespace

ValueLabel::ValueLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // A function's static is set up once, so further labels do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Data is shown as it stands, never read as markup.
    setTextFormat(Qt::PlainText);
}

QString ValueLabel::spokenName(const QString& caption, const QString& value)
{
    if (caption.isEmpty())
        return value;
    if (value.isEmpty())
        return caption;
    return caption + QStringLiteral(": ") + value;
}

void ValueLabel::setValue(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    // The name holds the value, so a changed value is a changed name.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace vandrel::gui
