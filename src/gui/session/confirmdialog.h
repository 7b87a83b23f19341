#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vandrel::gui {

// Asks the user to confirm: "Attention!", the caller's message, OK or Cancel. Callers show it
// modally and read outcome() afterwards (1 = OK, 2 = Cancel; Escape counts as Cancel).
class ConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConfirmDialog(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    QString message() const;
    // Whether Enter answers Cancel (a delete) rather than OK; it holds for the next showing.
    void setCancelDefault(bool on) { m_cancelDefault = on; }
    int outcome() const { return m_outcome; }

    void confirm();
    void decline();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_attlbl;
    QLabel* m_msglbl;
    QPushButton* m_okbtn;
    QPushButton* m_cancelbtn;
    int m_outcome;
    bool m_cancelDefault = false;
};

} // namespace vandrel::gui
