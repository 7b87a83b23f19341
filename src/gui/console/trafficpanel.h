#pragma once

#include "core/data/records.h"

#include <QSet>
#include <QWidget>

class QListWidget;

namespace vandrel::data {
class CheckinModel;
class NetStore;
} // namespace vandrel::data

namespace vandrel::gui {

// The "Traffic" panel beside the check-ins: the open traffic of the session shown, most urgent
// first, Priority and Emergency in words and in colour. It follows the check-in model, so a
// change stored anywhere (another station's included) shows at once. Space on the selected
// line marks that traffic handled, a command on the check-in's key.
class TrafficPanel : public QWidget
{
    Q_OBJECT

public:
    static inline const QString Title = QStringLiteral("Traffic");

    TrafficPanel(data::CheckinModel& checkins, data::NetStore& store, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // The check-in of a line of the list.
    data::RowId rowidAt(int line) const;

    // Marks the traffic of the selected line handled; nothing without a selection.
    void markSelectedHandled();

Q_SIGNALS:
    // Traffic came in that the panel did not list before: "Priority traffic from W1AW for
    // Boston". Not for what a session shown anew already holds.
    void announce(const QString& text);
    // What the store said when it refused to mark traffic handled.
    void refused(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lists the open traffic again; tell says whether new lines are announced.
    void refill(bool tell);

    data::CheckinModel& m_checkins;
    data::NetStore& m_store;
    QListWidget* m_list;
    QList<data::RowId> m_rowids; // per line
    QSet<data::RowId> m_listed;  // the check-ins with open traffic at the last refill
};

} // namespace vandrel::gui
