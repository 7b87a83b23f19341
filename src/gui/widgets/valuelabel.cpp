/*
 * Gives a label whose text changes an accessible interface that reports the current text. The
 * first ValueLabel installs the factory, Qt's accessibility asks it for an interface, and
 * setValue() announces later changes.
 */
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
        // The factory makes this interface for ValueLabel objects only, which the cast relies on.
        const auto* label = static_cast<const ValueLabel*>(widget());
        switch (t) {
        case QAccessible::Name:
            // Without a caption the value is all there is to say.
            return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        case QAccessible::Value:
            return label->text();
        case QAccessible::Description:
            return label->accessibleDescription().isEmpty() ? label->text()
                                                            : label->accessibleDescription();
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

void ValueLabel::setValue(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    if (QAccessible::isActive()) {
        // Without a description of its own the label's text serves as one, so a new text is a
        // changed description.
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace vandrel::gui
