#pragma once

#include "core/data/records.h"
#include "core/data/sqlite.h"
#include "core/reports/icsforms.h"
#include "core/reports/netreport.h"
#include "core/reports/sessionrecords.h"

#include <QDialog>
#include <QList>
#include <memory>
#include <optional>

namespace Ui {
class SessionReportWindow;
}

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

struct Context;
class Printing;

// One of the reports of a single session: the ICS-309 communications log, the ICS-214
// activity log or the net report. Works on the session shown on the check-in tab, or one
// chosen from the history; prints on the current printer or saves as PDF. The incident forms
// keep what is typed for them with the session.
class SessionReportWindow : public QDialog
{
    Q_OBJECT

public:
    enum class Kind
    {
        Ics309,
        Ics214,
        NetReport
    };

    SessionReportWindow(Kind kind, Context& ctx, data::DataModule& dm, Printing& printing,
                        QWidget* parent = nullptr);
    ~SessionReportWindow() override;

    // Reads the sessions again and chooses the one shown on the check-in tab.
    void prepareForShow();
    // The session chosen now; invalid when there is none.
    data::SessionKey chosenSession() const;

    bool print();
    bool savePdf();
    // The net report as text on the clipboard.
    void copyText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseSession(int index);
    // Reads the chosen session and shows its report.
    void loadSession();
    void showReport();
    reports::IncidentDetails typedIncident() const;
    // Keeps what was typed for the chosen session's forms.
    void keepIncident();
    // Where the incident details live: net.db, opened here while the net tables are shared.
    data::Connection& incidentDb();
    void layOut(QPagedPaintDevice& device);
    // The net report of the chosen session, against the history read once a showing.
    reports::NetReport netReport();
    QString title() const;

    Kind m_kind;
    Context& m_ctx;
    data::DataModule& m_dm;
    Printing& m_printing;
    std::unique_ptr<Ui::SessionReportWindow> m_ui;
    QList<data::SessionKey> m_keys; // the sessions of the list, in its order
    std::optional<reports::SessionRecord> m_session;
    // The sessions that tell which stations are new to the net; read when first needed after a
    // showing.
    std::optional<QList<reports::SessionRecord>> m_history;
    QString m_stationCall;
    data::Connection m_ownNetDb;
    bool m_filling = false;
};

} // namespace vandrel::gui
