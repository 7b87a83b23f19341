/*
 * Keeps a list of the regulars who are missing from the session shown. showNet gathers the
 * attendance of the net's earlier sessions from the store; after that each change in the check-in
 * model runs refill, which compares this attendance with the model's present rows without reading
 * the store again. m_shown matches the list widget line for line, and the event filter relies on
 * that to turn the current line into a call sign. A model reset alone leaves m_attendance and
 * m_rule as they were, so a change of net or session needs another showNet.
 */
#include "gui/console/regularspanel.h"

#include "core/data/checkinmodel.h"
#include "core/data/netstore.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vandrel::gui {

RegularsPanel::RegularsPanel(data::CheckinModel& checkins, data::NetStore& store, QWidget* parent)
    : QWidget(parent), m_checkins(checkins), m_store(store), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("regularspanel"));
    auto* title = new QLabel(console::NotYetCheckedIn, this);
    title->setObjectName(QStringLiteral("regularslbl"));
    title->setBuddy(m_list);
    m_list->setObjectName(QStringLiteral("regularslist"));
    m_list->setAccessibleName(console::NotYetCheckedIn);
    m_list->setAccessibleDescription(
        QStringLiteral("Regulars of this net not heard yet. Enter checks the selected one in."));
    m_list->setToolTip(QStringLiteral("Regulars of this net not heard yet. Press Enter to check "
                                      "the selected one in."));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);

    connect(&m_checkins, &QAbstractItemModel::modelReset, this, &RegularsPanel::refill);
    connect(&m_checkins, &QAbstractItemModel::rowsInserted, this, &RegularsPanel::refill);
    connect(&m_checkins, &QAbstractItemModel::rowsRemoved, this, &RegularsPanel::refill);
    connect(&m_checkins, &QAbstractItemModel::dataChanged, this, &RegularsPanel::refill);
}

void RegularsPanel::showNet(const data::Net& net)
{
    // On GMRS a licensee's family share the call: a station is its call and name.
    m_attendance = console::NetAttendance(
        net.service.compare(QStringLiteral("GMRS"), Qt::CaseInsensitive) == 0);
    // Has to be set before the loop below, which passes m_rule.sessions on to choose the earlier
    // sessions.
    m_rule = console::regularsRuleOf(net);
    // Without a net name or a valid session no attendance is added, and refill then lists nobody.
    m_hasNet = !net.name.isEmpty() && m_checkins.shown().isValid();
    if (m_hasNet)
        for (const data::SessionKey& key : console::lastSessionsOf(
                 m_store.sessions(), net.name, m_checkins.shown(), m_rule.sessions))
            m_attendance.addSession(m_store.checkins(key));
    refill();
}

bool RegularsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // This is -1 when no line is current, as in an empty list; the key then goes on to the
        // list as usual.
        const int line = m_list->currentRow();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && line >= 0 &&
            line < m_shown.size()) {
            Q_EMIT checkInRequested(m_shown.at(line).callsign);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RegularsPanel::refill()
{
    QList<data::Checkin> rows;
    rows.reserve(m_checkins.rowCount());
    for (int row = 0; row < m_checkins.rowCount(); ++row)
        rows << m_checkins.checkinAt(row);
    const QList<console::Regular> regulars =
        m_hasNet ? m_attendance.notYetCheckedIn(m_rule, rows) : QList<console::Regular>();
    // Many changes to a check-in do not alter who is missing. Leaving the list alone then keeps
    // the operator's selection and scroll position.
    if (regulars == m_shown)
        return;
    const int line = m_list->currentRow();
    m_shown = regulars;
    m_list->clear();
    for (const console::Regular& r : m_shown)
        new QListWidgetItem(
            r.name.isEmpty() ? r.callsign : r.callsign + QStringLiteral("  ") + r.name, m_list);
    // The keys stay about where they were: the one checked in is gone, the next takes its place.
    if (!m_shown.isEmpty() && line >= 0)
        m_list->setCurrentRow(std::min(line, int(m_shown.size()) - 1));
}

} // namespace vandrel::gui
