/*
 * Lists the open traffic of the check-in model and lets Space mark a line handled. Every model
 * signal it listens to leads to refill, which builds the list again from all rows and keeps
 * m_rowids in step with it, line for line. m_listed remembers which check-ins the last refill
 * held, and the difference from it decides what is announced. Marking goes to the store and not to
 * the list: the line leaves when the model reports the change.
 */
#include "gui/console/trafficpanel.h"

#include "core/console/consolecommands.h"
#include "core/console/stationstatus.h"
#include "core/data/checkinmodel.h"
#include "core/data/netstore.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vandrel::gui {

TrafficPanel::TrafficPanel(data::CheckinModel& checkins, data::NetStore& store, QWidget* parent)
    : QWidget(parent), m_checkins(checkins), m_store(store), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("trafficpanel"));
    auto* title = new QLabel(Title, this);
    title->setObjectName(QStringLiteral("trafficlbl"));
    title->setBuddy(m_list);
    m_list->setObjectName(QStringLiteral("trafficlist"));
    m_list->setAccessibleName(Title);
    m_list->setAccessibleDescription(
        QStringLiteral("Open traffic, most urgent first. Space marks the selected traffic "
                       "handled."));
    m_list->setToolTip(QStringLiteral("Open traffic, most urgent first. Press Space to mark the "
                                      "selected traffic handled."));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);

    // A session shown anew is read, not told: only what comes in afterwards is news.
    connect(&m_checkins, &QAbstractItemModel::modelReset, this, [this] { refill(false); });
    connect(&m_checkins, &QAbstractItemModel::rowsInserted, this, [this] { refill(true); });
    connect(&m_checkins, &QAbstractItemModel::rowsRemoved, this, [this] { refill(false); });
    connect(&m_checkins, &QAbstractItemModel::dataChanged, this, [this] { refill(true); });
    refill(false);
}

data::RowId TrafficPanel::rowidAt(int line) const
{
    // 0 stands for no check-in, so a current row of -1 in an empty or unselected list needs no
    // test by the callers.
    return line >= 0 && line < m_rowids.size() ? m_rowids.at(line) : 0;
}

void TrafficPanel::markSelectedHandled()
{
    const data::RowId rowid = rowidAt(m_list->currentRow());
    const int row = rowid ? m_checkins.rowOf(rowid) : -1;
    if (row < 0)
        return;
    const int line = m_list->currentRow();
    const data::Outcome done = console::markHandled(m_store, m_checkins.checkinAt(row));
    // Unchanged is not reported as a refusal; the selection moves on as it does after a store.
    if (!done.stored() && done.status != data::Outcome::Status::Unchanged) {
        Q_EMIT refused(done.message);
        return;
    }
    // The keys go on with the next traffic in line.
    m_list->setCurrentRow(std::min(line, m_list->count() - 1));
}

bool TrafficPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Space with Shift, Ctrl or another modifier is left to the list.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            markSelectedHandled();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrafficPanel::refill(bool tell)
{
    QList<data::Checkin> rows;
    rows.reserve(m_checkins.rowCount());
    for (int row = 0; row < m_checkins.rowCount(); ++row)
        rows << m_checkins.checkinAt(row);
    const QList<data::Checkin> open = console::openTraffic(rows);

    const data::RowId current = rowidAt(m_list->currentRow());
    QSet<data::RowId> listed;
    QStringList news;
    m_list->clear();
    m_rowids.clear();
    for (const data::Checkin& c : open) {
        auto* item = new QListWidgetItem(console::trafficText(c), m_list);
        if (console::isUrgent(c.precedence)) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            const bool emergency = c.precedence == data::Precedence::Emergency;
            item->setBackground(emergency ? QColor(0xb0, 0x00, 0x20) : QColor(0xff, 0xbf, 0x00));
            item->setForeground(emergency ? QColor(Qt::white) : QColor(Qt::black));
        }
        m_rowids << c.rowid;
        // Recorded even when tell is false, so traffic that was there when a session was shown is
        // not announced by a later refill. Traffic that left the list and comes back counts as
        // new.
        listed.insert(c.rowid);
        if (tell && !m_listed.contains(c.rowid))
            news << console::trafficAnnouncement(c);
    }
    const int keep = m_rowids.indexOf(current);
    if (keep >= 0)
        m_list->setCurrentRow(keep);
    // Replaced before announce is emitted, so a slot that causes another refill does not have the
    // same traffic announced twice.
    m_listed = listed;
    for (const QString& text : news)
        Q_EMIT announce(text);
}

} // namespace vandrel::gui
