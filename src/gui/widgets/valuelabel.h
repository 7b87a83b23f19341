#pragma once

#include <QLabel>

namespace vandrel::gui {

// A label that shows a value beside a caption of its own (a count, an identifier, a detail of a
// licence). A screen reader hears both in the label's name, "# Checkins: 12", always with the
// text shown now: a label named after its caption alone would say the caption twice (once for
// the caption beside it) and never the value.
class ValueLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ValueLabel(const QString& text = {}, QWidget* parent = nullptr);

    // What the value is, read before it ("# Checkins").
    void setCaption(const QString& caption) { setAccessibleName(caption); }
    // Shows a new value and tells a listening screen reader that it changed.
    void setValue(const QString& text);

    // The caption and the value as one phrase; the value alone without a caption.
    static QString spokenName(const QString& caption, const QString& value);
};

} // namespace vandrel::gui
