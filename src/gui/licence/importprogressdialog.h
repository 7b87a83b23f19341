#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace vandrel::gui {

// "System Busy": shown, not modally, while the licence import works on the GUI thread. It
// shows the records done out of the total and lets paint events through a few times per
// second; user input meant for any window is dropped until the import is over, so that
// nothing starts beside it.
class ImportProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportProgressDialog(QWidget* parent = nullptr);
    ~ImportProgressDialog() override;

    // Shows the window centred, starts dropping user input and paints at once.
    void begin();
    // Records done out of the total; repaints without taking user input.
    void progress(qint64 done, qint64 total);
    // Drops the input that came meanwhile and hides the window.
    void end();

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lets pending window events run once, input excluded, so that the window is painted.
    void prepareForShow();

    bool m_blocking = false;

public:
    QLabel* Label1;
    QProgressBar* pbImport;
};

} // namespace vandrel::gui
