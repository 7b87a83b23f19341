#pragma once

#include "core/console/netscript.h"

#include <QDialog>
#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace vandrel::data {
class NetsModel;
}

namespace vandrel::gui {

// Shows the read-aloud script of the shown session's net beside the session, as the nets
// hold it: an edit of that net stored anywhere shows at once. Only a viewer: the script is
// changed in the net's edit window, so nothing typed here can wait to be stored by another.
class NetScriptDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NetScriptDialog(data::NetsModel& nets, QWidget* parent = nullptr);

    // Shows the script of the net of that name (letter case ignored, as a session names its
    // net); nothing when there is no such net.
    void showNetNamed(const QString& name);
    // What fills the script's {date}, {time}, {net}, {ncs}, {club} and {count}: the running
    // session's values; none, and the script shows as the net holds it.
    void setSessionValues(std::optional<console::ScriptValues> values);
    // The running session's check-ins so far: {count} follows each one.
    void setCount(int count);

    void closeWindow();

private:
    void showScript();

    data::NetsModel& m_nets;
    QString m_name;
    std::optional<console::ScriptValues> m_values;

public:
    QPlainTextEdit* DBMemo1;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
