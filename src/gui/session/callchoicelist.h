#pragma once

#include "core/session/meantcalls.h"

#include <QListWidget>
#include <vector>

class QComboBox;

namespace vandrel::gui {

// The short list of call signs shown under the Quick Search box: the calls the operator may
// have meant by one not found, or those a pattern matches. The box keeps the keyboard: while
// the list is shown, Up and Down move through it, Enter takes the call chosen and Escape
// closes it; Ctrl+Enter and any other key close it and go on to the box.
class CallChoiceList : public QListWidget
{
    Q_OBJECT

public:
    CallChoiceList(QComboBox* box, QWidget* parent);

    // Shows the calls under the box, the first one chosen.
    void offer(const std::vector<CallChoice>& choices);
    void dismiss();
    QStringList offered() const;

Q_SIGNALS:
    void chosen(const QString& callsign);
    // The call now chosen in the list, in words for the status line: the keyboard stays in
    // the box, so a screen reader hears the list through it.
    void choiceShown(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void take(QListWidgetItem* item);
    void place();

    QComboBox* m_box;
};

} // namespace vandrel::gui
