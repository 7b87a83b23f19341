#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vandrel::data {
class Tdm;
}

namespace vandrel::gui {

struct Context;

// "State choices": up to four two-letter state codes that limit the next licence import.
// The list and the cancelled flag live in the run state for the whole program run.
class Tstatefrm : public QDialog
{
    Q_OBJECT

public:
    Tstatefrm(Context& ctx, data::Tdm& dm, QWidget* parent = nullptr);

    // Empties the boxes and the list and clears the cancelled flag.
    void FormShow();
    // Takes every box of exactly two bytes, upper-cased, in box order; others are passed over.
    void okbtnClick();
    // Sets the cancelled flag and empties the boxes and the list.
    void cancelbtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Enter anywhere in the window acts as OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearChoices();

    Context& m_ctx;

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
