#pragma once

#include <QStringList>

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
};

} // namespace vandrel::data
