#pragma once

#include <QLabel>

namespace vandrel::gui {

// A hint the windows show on yellow, black text whatever the colour scheme, so that it stands
// apart from the controls.
class NoteLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NoteLabel(const QString& text, QWidget* parent = nullptr, int margin = 6);
};

} // namespace vandrel::gui
