#pragma once

#include <QLabel>

namespace vandrel::gui {

// A label that shows a value beside a caption of its own (a count, an identifier, a detail of a
// licence). A screen reader hears both: the caption as the label's name, the shown text as its
// value and description, always the text shown now. A plain label named after its caption would
// say only the caption.
class ValueLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ValueLabel(const QString& text = {}, QWidget* parent = nullptr);

    // What the value is, read before it ("# Checkins").
    void setCaption(const QString& caption) { setAccessibleName(caption); }
    // Shows a new value and tells a listening screen reader that it changed.
    void setValue(const QString& text);
};

} // namespace vandrel::gui
