#pragma once

#include "core/console/netscript.h"
#include "core/data/records.h"
#include "core/session/checkinentry.h"
#include "core/session/sessionworkflow.h"
#include "gui/app/context.h"
#include "gui/people/peopletab.h"
#include "gui/widgets/statusline.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vandrel::data {
class DataModule;
}
namespace vandrel::licence {
class LicenceSearch;
}

namespace vandrel::gui {

class AboutDialog;
class DataGrid;
class Printing;
class QuickSearchBox;
class CallChoiceList;
class ClockWidget;
class IdTimerWidget;
class ValueLabel;

// The main window: the session shown with its check-ins, the People tab, the menus, and the
// windows reached from them. Owns the data module for the whole run.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Works on dm, whose databases are open and prepared.
    MainWindow(Context& ctx, data::DataModule& dm);
    ~MainWindow() override;

    data::DataModule& dataModule() const { return *m_dm; }
    SessionWorkflow& workflow() { return *m_workflow; }
    CheckinEntry& checkinEntry() { return *m_entry; }
    // The licence search of this run, shared with the search window: it holds the names and
    // call signs of the licence data in memory once used.
    licence::LicenceSearch& licenceSearch() { return *m_licences; }
    // True once the first show has run its start-up work.
    bool formShown() const { return m_formShown; }

    bool sessionRunning() const;
    // The Quick Search list shows the roster cursor itself: this only restarts it.
    void restartQuickSearch();

    // Puts the focus into the Quick Search box with its text selected.
    void refocus();
    // The status line under the Quick Search box: the last thing check-in entry said.
    void setStatus(const QString& text);
    void showSharedState(const QString& text, bool offline);
    void tellShared(const QString& text);

    // Start-up work of the first show; returns false when the program must stop (exit code
    // 5) because no settings were saved.
    bool runFirstShow();
    void focusQuickSearchOnActivation();
    void saveChanges();
    void compressLicenceData();
    void onPageChanged(int index);
    void backToCheckins();
    void onNetNameChanged();
    void openOrganization();
    // Config menu: "Shared Database...", the station's choice of database (not modal).
    void openSharedDatabase();
    void openAbout();
    void startSession();
    void endSession();
    void findPastSession();
    void openHistory();
    void openNetMaintenance();
    // Config menu: "Export Database" (modal) and "Import Database", "Vandrel DB" (not modal).
    void exportNetData();
    void openNetDataImport();
    void openNetMaintenanceModal();
    void showNetScript();
    void openLicenceLookup();
    void lookUpSelectedCall();
    // Check-in entry: Enter in the Quick Search box, keys typed in the check-in grid,
    // deleting the selected check-in.
    void checkInFromQuickSearch();
    // Ctrl+Enter: the typed call sign checked in as it stands (a station without a licence).
    void checkInAsTyped();
    void onQuickSearchPicked();
    void onCheckinGridKey(QKeyEvent* event);
    void deleteSelectedCheckin();
    // The People tab: adding, editing and deleting people, and the keys typed in its grid.
    void addPerson();
    void editSelectedPerson();
    void deleteSelectedPerson();
    void lookUpSelectedPerson();
    // Several check-ins typed into one grid.
    void openQuickAdd();
    // Printing: the session and the roster reports, the session saved as PDF, the printer
    // choice and the printing system's set-up dialog.
    void printSession();
    void saveSessionPdf();
    void printRoster();
    void choosePrinter();
    void setUpPrinter();
    Printing& printing() const { return *m_printing; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<AboutDialog> m_about; // made by the first openAbout()

    // The session boxes and labels show the shown session as stored; what was typed into a
    // box stays until Save, End Session or another session shown.
    void showSession();
    // Stores what was typed into the session boxes (saveSession); false when the store
    // refused it, which is said.
    bool storeTypedSession();
    // What the data module's rules offer of the session buttons (sessionButtonsChanged).
    void offerSessionButtons(bool newOffered, bool endOffered);
    void showCheckinCount(int count);
    // The identification timer counts while a session runs here, by its service's interval.
    void startIdTimer(bool running);
    // False when the end could not be stored (and the window must stay open).
    bool endRunningNetOnClose();
    void buildCheckinTab(QWidget* tab);
    void buildPeopleTab();
    void buildMenus();
    void fillPrinters();
    // A net this station left running (killed, a power cut) is offered for resuming.
    void offerUnendedSession();
    // Starts reading the rest of the roster on a helper thread, once after the first show.
    void startRosterRead();
    void locateNet();
    // What fills the script's placeholders: the shown session's values when it runs here.
    std::optional<console::ScriptValues> runningScriptValues() const;
    void refocusPeople();
    // Opens the main menu from the keyboard (F10).
    void openMainMenu();
    // The size and place of the last run, else the designed size where the screen allows.
    void placeWindow();
    void saveWindowPlace();
    // Check-ins go to the running net: the tab returns to it first, and the status says so.
    void showRunningSession();
    // A pattern typed lists the calls it matches; true when the text was one.
    bool offerMatchingCalls(const QString& typed);
    // For a call found nowhere, lists the calls the operator may have meant; true when some.
    bool offerMeantCalls(const QString& typed, const CheckinEntry::Outcome& notFound);
    // A call taken from that list is checked in as if typed.
    void checkInChosenCall(const QString& callsign);
    // Says what a check-in gave, and goes on with what was typed meanwhile.
    void tell(const CheckinEntry::Outcome& outcome);
    QString withReturnNote(const QString& text) const;
    void showNetState();
    // The check-in grid's columns fit its width; a window placed where it hides no check-in.
    void shareGridWidth();
    void placeBesideGrid(QWidget* window) const;
    QAction* action(QMenu* menu, const char* name, const QString& text);

    Context& m_ctx;
    data::DataModule* m_dm; // owned by the program, which outlives every window
    std::unique_ptr<SessionWorkflow> m_workflow;
    std::unique_ptr<CheckinEntry> m_entry;
    std::unique_ptr<licence::LicenceSearch> m_licences;
    Printing* m_printing = nullptr;
    bool m_showStarted = false;
    bool m_rosterReadDue = false;
    bool m_formShown = false;
    bool m_typedSinceRefocus = false; // keys went into the Quick Search box since refocus()
    QString m_returnNote; // said with the next message after the tab returned to the running net
    std::optional<data::Session> m_session; // the shown session as the boxes were filled
    bool m_sessionTyped = false;            // a session box was typed into since

public:
    // Controls, named as the operator's help and the tests know them.
    QTabWidget* pages = nullptr;
    QWidget* chktab = nullptr;
    PeopleTab* peeptab = nullptr; // its controls are its own
    QuickSearchBox* srcbox = nullptr;
    CallChoiceList* callchoices = nullptr; // calls offered under srcbox
    QLineEdit* datetxt = nullptr;
    QLineEdit* timetxt = nullptr;
    QLineEdit* netnametxt = nullptr;
    QLineEdit* controltxt = nullptr;
    ValueLabel* sesslbl = nullptr;
    ValueLabel* serviceLabel = nullptr;
    ValueLabel* chknum = nullptr;
    QLabel* statelbl = nullptr;      // running or closed, for the session shown
    StatusLine* statuslbl = nullptr; // the last check-in message
    QLabel* sharedlbl = nullptr;     // the shared database reached or not; shown on a shared net
    DataGrid* chkgrid = nullptr;
    QToolButton* findbtn = nullptr;
    QPushButton* newbtn = nullptr;
    QPushButton* endbtn = nullptr;
    QPushButton* savebtn = nullptr;
    QPushButton* printbtn = nullptr;
    QPushButton* pdfbtn = nullptr;
    QComboBox* prnbox = nullptr;
    QPushButton* fccbtn = nullptr;
    QPushButton* closebtn = nullptr;
    ClockWidget* clockWidget = nullptr;
    IdTimerWidget* idtimer = nullptr;
    QMenu* chkmnu = nullptr;
    QMenu* peepsmnu = nullptr;
};

} // namespace vandrel::gui
