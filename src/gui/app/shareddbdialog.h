#pragma once

#include "core/app/settings.h"
#include "core/app/shareddb.h"
#include "core/transfer/netmerge.h"
#include "gui/widgets/prepareddialog.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vandrel {
class Prompter;
class SharedCopyJob;
struct MergeOutcome;
} // namespace vandrel

namespace vandrel::gui {

class ValueLabel;

// The Shared Database window: whether this station keeps its net data in its own net.db or on
// a PostgreSQL server, and which server. It only records the choice in shared.ini; the choice
// is read when Vandrel starts. OK saves (a choice that cannot be used is refused and the
// window stays open with what was typed); Cancel and Escape change nothing.
//
// Copy This Station's Data copies this station's net.db into the server typed (a
// SharedCopyJob, after a question): the window shows how far it got and cannot be closed
// until the copy has ended, then says what was copied or why nothing was.
class SharedDbDialog : public PreparedDialog
{
    Q_OBJECT

public:
    SharedDbDialog(AppPaths paths, Prompter& prompter, QWidget* parent = nullptr);
    // A copy still running is stopped and rolled back.
    ~SharedDbDialog() override;

    // Shows the choice shared.ini holds, and what is wrong with the file if anything is.
    void prepareForShow() override;
    // The choice as the window shows it.
    SharedDbChoice shownChoice() const;
    // Checks the choice and writes it to shared.ini; on a refusal or failure says why and stays
    // open.
    void saveChoice();
    // Checks the server typed, asks, and starts copying net.db into it; its end is shown when
    // the job reports it.
    void startCopy();
    bool isCopying() const { return m_job != nullptr; }
    // Escape or closing the window: refused while a copy runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showServerEnabled();
    QWidget* boxOf(SharedDbField field) const;
    // Says why the choice cannot be used and puts the cursor in its box; false when it can.
    bool refuseUnusable(const SharedDbChoice& choice);
    ValueLabel* counter(NetTable table) const;
    void showCounts(const MergeCounts& counts);
    void setCopying(bool on);
    void copyEnded(const MergeOutcome& outcome);

    AppPaths m_paths;
    Prompter& m_prompter;

    QLabel* m_problemlbl;
    QGroupBox* m_usebox;
    QRadioButton* m_localbtn;
    QRadioButton* m_sharedbtn;
    QGroupBox* m_serverbox;
    QLineEdit* m_hosttxt;
    QSpinBox* m_portbox;
    QLineEdit* m_dbtxt;
    QLineEdit* m_usertxt;
    QLabel* m_notelbl;
    QGroupBox* m_copybox;
    QPushButton* m_copybtn;
    QLabel* m_copylbl;                     // which table is being copied
    std::array<ValueLabel*, 4> m_counters; // people, nets, sessions, check-ins: NetTable's order
    QPushButton* m_okbtn;
    QPushButton* m_cancelbtn;

    SharedCopyJob* m_job = nullptr; // a child while a copy runs
    SharedDbSettings m_copyServer;  // where the running copy goes
};

} // namespace vandrel::gui
