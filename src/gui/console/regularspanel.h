#pragma once

#include "core/console/regulars.h"
#include "core/data/records.h"

#include <QWidget>

class QListWidget;

namespace vandrel::data {
class CheckinModel;
class NetStore;
} // namespace vandrel::data

namespace vandrel::gui {

// The "Not yet checked in" list: the regulars of the running session's net who have no
// check-in in it yet, with their names. It shrinks as they check in, whichever station checks
// them in. Enter on one asks for them to be checked in; the check-in itself is the Quick
// Search path's, not this list's.
class RegularsPanel : public QWidget
{
    Q_OBJECT

public:
    RegularsPanel(data::CheckinModel& checkins, data::NetStore& store, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // The regulars listed now, in the list's order.
    const QList<console::Regular>& shown() const { return m_shown; }

    // Reads the net's earlier sessions before the session the check-in model shows; an
    // invalid net (no session running) empties the list.
    void showNet(const data::Net& net);

Q_SIGNALS:
    // Enter on a regular: check in this call sign as Quick Search would.
    void checkInRequested(const QString& callsign);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lists the regulars again against the check-ins the session holds now.
    void refill();

    data::CheckinModel& m_checkins;
    data::NetStore& m_store;
    QListWidget* m_list;
    console::NetAttendance m_attendance;
    console::RegularsRule m_rule;
    bool m_hasNet = false;
    QList<console::Regular> m_shown;
};

} // namespace vandrel::gui
