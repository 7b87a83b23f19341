#pragma once

#include <QStringList>
#include <functional>

namespace vandrel::data {

// What the record rules update on the main window: its session buttons, the check-in count
// and the Quick Search list. The main window implements it; without one the rules only
// normalise and stamp rows.
class SessionView
{
public:
    virtual ~SessionView() = default;
    virtual bool isShowing() const = 0;
    virtual bool sessionRunning() const = 0;
    virtual void setNewEnabled(bool on) = 0;
    virtual void setEndEnabled(bool on) = 0;
    virtual void setSaveEnabled(bool on) = 0;
    virtual void showCheckinCount(int count) = 0;
    // Replaces the Quick Search items (text and items cleared first) and selects the first.
    virtual void setQuickSearchItems(const QStringList& items) = 0;
    // The roster was stored or deleted: the Quick Search list is made again from items()
    // (the roster in its order), its text cleared and its first item selected. A view whose
    // list follows the roster cursor by itself needs no list made, and does without.
    virtual void restartQuickSearch(const std::function<QStringList()>& items)
    {
        setQuickSearchItems(items());
    }
    // The shared database's state (connected, or offline with check-ins waiting); a station
    // on its own net.db is never told.
    virtual void showSharedState(const QString& text, bool offline)
    {
        (void)text;
        (void)offline;
    }
    // What the operator must hear about check-ins sent when the shared database came back.
    virtual void tellShared(const QString& text) { (void)text; }
};

} // namespace vandrel::data
