#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vandrel::gui {

// "State choices": up to four two-letter state codes that limit the next licence import.
// The answer belongs to the run that asked for it; nothing is remembered for the next one.
class StateFilterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StateFilterDialog(QWidget* parent = nullptr);

    // Shows the window modally: the states chosen with OK (possibly none), or nothing when
    // the user cancelled (Cancel, Escape or the title-bar button).
    std::optional<QStringList> choose();

    // Empties the boxes and the list.
    void prepareForShow();
    // Takes every box of exactly two bytes, upper-cased, in box order; others are passed over.
    void acceptStates();
    // Empties the boxes and the list and closes the window as cancelled.
    void cancelChoice();
    // Every way of closing without OK is Cancel.
    void reject() override;

    // The states taken by the last OK.
    const QStringList& states() const { return m_states; }

protected:
    void showEvent(QShowEvent* event) override;
    // Enter anywhere in the window acts as OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearChoices();

    QStringList m_states;

public:
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* st1;
    QLineEdit* st2;
    QLineEdit* st3;
    QLineEdit* st4;
    QLabel* Label5;
    QPushButton* okbtn;
    QPushButton* cancelbtn;
};

} // namespace vandrel::gui
