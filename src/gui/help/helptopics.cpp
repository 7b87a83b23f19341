/*
 * Finds the help topic, a page with an optional anchor, that suits a control. Fixed tables map
 * keywords, context numbers, window names and control names of the main window to topics; an empty
 * string means that a table has no row for what was asked. topicFor climbs from the focused
 * control through its parents, asks the tables at each step and ends at the contents page.
 * allTopics reads the same tables, so a row added to one of them appears there without further
 * change.
 */
#include "gui/help/helptopics.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <utility>

namespace vandrel::gui::help {

namespace {

using Entry = std::pair<const char*, const char*>;

// Keywords and numbers as the windows carry them.
constexpr Entry kKeywords[] = {
    {"checkins", "running-a-net.html#checkins"},
    {"users", "roster.html"},
};

constexpr std::pair<int, const char*> kContexts[] = {
    {10, "running-a-net.html"},
    {41, "running-a-net.html#quick-search"},
};

// Windows without marks of their own.
constexpr Entry kWindows[] = {
    {"mainfrm", "running-a-net.html"},
    {"warnfrm", "running-a-net.html#warning"},
    {"aboutfrm", "index.html"},
    {"helpfrm", "index.html#using-help"},
    {"cfgfrm", "settings.html#organization"},
    {"pathfrm", "settings.html#download-folder"},
    {"sharedfrm", "settings.html#shared-database"},
    {"netselfrm", "nets.html#choosing"},
    {"choosefrm", "nets.html#service-type"},
    {"scriptfrm", "nets.html#script"},
    {"netfrm", "nets.html#maintenance"},
    {"addnetfrm", "nets.html#adding"},
    {"ednetfrm", "nets.html#editing"},
    {"histfrm", "history.html"},
    {"edsesfrm", "history.html#editing"},
    {"addpeepfrm", "roster.html#adding"},
    {"edpeepfrm", "roster.html#editing"},
    {"quickfrm", "roster.html#quick-add"},
    {"fccfrm", "licences.html#updating"},
    {"dlfrm", "licences.html#downloading"},
    {"busyfrm", "licences.html#importing"},
    {"statefrm", "licences.html#states"},
    {"myhttp", "licences.html#search"},
    {"resfrm", "licences.html#several-results"},
    {"exportfrm", "transfer.html#export"},
    {"impdb", "transfer.html#import"},
    {"ics309frm", "reports.html#ics309"},
    {"ics214frm", "reports.html#ics214"},
    {"netrptfrm", "reports.html#net-report"},
    {"csvfrm", "reports.html#csv"},
    {"statsfrm", "reports.html#statistics"},
};

// Controls of the main window whose subject has a page of its own.
constexpr Entry kControls[] = {
    {"printbtn", "reports.html#session"},
    {"prnbox", "reports.html#printer"},
    {"fccbtn", "licences.html#search"},
};

// The table is taken by reference so that an array of any length keeps its size for the loop. The
// first matching row wins.
QString find(const auto& table, const QString& key, Qt::CaseSensitivity cs)
{
    for (const auto& [name, topic] : table)
        if (key.compare(QLatin1String(name), cs) == 0)
            return QLatin1String(topic);
    return {};
}

} // namespace

QString topicForKeyword(const QString& keyword)
{
    // Spaces around the keyword and its case do not matter: " Users " finds roster.html.
    return find(kKeywords, keyword.trimmed(), Qt::CaseInsensitive);
}

QString topicForContext(int context)
{
    for (const auto& [number, topic] : kContexts)
        if (number == context)
            return QLatin1String(topic);
    return {};
}

QString topicForWindow(const QString& windowName)
{
    // Here case counts: "mainfrm" is found, "MainFrm" is not.
    return find(kWindows, windowName, Qt::CaseSensitive);
}

// The nearest widget with a topic wins; on one widget the order is keyword, context number,
// control name, window name. With no marks set, prnbox in mainfrm gives reports.html#printer,
// while a control that is in no table climbs to mainfrm itself and gives running-a-net.html.
QString topicFor(const QWidget* focus)
{
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        const QVariant keyword = w->property(KeywordProperty);
        // A property that was never set is invalid. A keyword without a row does not end the
        // search: the context number of the same widget is tried next.
        if (keyword.isValid()) {
            QString topic = topicForKeyword(keyword.toString());
            if (!topic.isEmpty())
                return topic;
        }
        const QVariant context = w->property(ContextProperty);
        if (context.isValid()) {
            // A value that is not a number becomes 0, which has no row in kContexts, so the climb
            // goes on.
            QString topic = topicForContext(context.toInt());
            if (!topic.isEmpty())
                return topic;
        }
        // Control names are looked up only inside the main window, so a printbtn in another window
        // does not lead to the session report's page.
        if (w->window() && w->window()->objectName() == QLatin1String("mainfrm")) {
            QString topic = find(kControls, w->objectName(), Qt::CaseSensitive);
            if (!topic.isEmpty())
                return topic;
        }
        // A window without a row does not stop the climb: a dialog whose parent is in mainfrm goes
        // on to the topics there.
        if (w->isWindow()) {
            QString topic = topicForWindow(w->objectName());
            if (!topic.isEmpty())
                return topic;
        }
    }
    // Also the answer for a null focus, for which the loop does not run.
    return QLatin1String(ContentsTopic);
}

QStringList allTopics()
{
    // Topics can repeat: running-a-net.html comes from both kContexts and kWindows.
    QStringList topics{QLatin1String(ContentsTopic)};
    for (const auto& [name, topic] : kKeywords)
        topics << QLatin1String(topic);
    for (const auto& [number, topic] : kContexts)
        topics << QLatin1String(topic);
    for (const auto& [name, topic] : kWindows)
        topics << QLatin1String(topic);
    for (const auto& [name, topic] : kControls)
        topics << QLatin1String(topic);
    return topics;
}

} // namespace vandrel::gui::help
