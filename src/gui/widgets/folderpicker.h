#pragma once

#include <QHBoxLayout>
#include <functional>

class QLineEdit;
class QToolButton;

namespace vandrel::gui {

// A box holding a folder with a button beside it that asks for another one. It is a row of the
// window's layout, not a widget of its own, so that the box stays beside its label for screen
// readers and in the window's tab order. The window decides what a chosen folder means: it
// connects to the button and calls ask().
class FolderPicker : public QHBoxLayout
{
    Q_OBJECT

public:
    using Chooser = std::function<QString()>;

    // `title` captions the system's folder chooser; the box and the button, children of
    // `window`, get the names given.
    FolderPicker(const QString& title, const char* boxName, const char* buttonName,
                 QWidget* window);

    QLineEdit* box() const { return m_box; }
    QToolButton* button() const { return m_button; }

    // The folder the operator chose, starting from the box's; empty when cancelled.
    QString ask() const { return m_chooser(); }
    // Stands in for the system's folder chooser, for tests.
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

private:
    QLineEdit* m_box;
    QToolButton* m_button;
    Chooser m_chooser;
};

} // namespace vandrel::gui
