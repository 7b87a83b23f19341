#pragma once

#include <QDialog>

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

    void closeWindow();

private:
    void showScript();

    data::NetsModel& m_nets;
    QString m_name;

public:
    QPlainTextEdit* DBMemo1;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
