#pragma once

#include "core/licence/licenceimport.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vandrel::gui {

// "System Busy": shown, not modally, while a licence import runs on its own thread. It shows
// the step under way and the records done out of the total; Cancel asks the import to stop,
// and is disabled, saying so, once the new records are being saved and it can no longer be
// taken. The other windows stay usable meanwhile.
class ImportProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportProgressDialog(QWidget* parent = nullptr);

    // Shows the window centred, the bar empty and Cancel ready.
    void begin();
    // The downloaded archives are being extracted: the bar runs without a count.
    void extracting();
    // Records done out of the total.
    void progress(qint64 done, qint64 total);
    // A step after the records began.
    void stage(vandrel::licence::ImportStage stage);
    // Hides the window.
    void end();

Q_SIGNALS:
    void cancelRequested();

protected:
    // While an import runs the window goes when it is over; closing it or Escape asks for the
    // cancel.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void requestCancel();

    bool m_running = false; // between begin() and end()

public:
    QLabel* Label1;
    QProgressBar* pbImport;
    QLabel* stagelbl; // the step under way, and whether Cancel is still taken
    QPushButton* cancelbtn;
};

} // namespace vandrel::gui
