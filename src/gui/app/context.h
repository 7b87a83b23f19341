#pragma once

#include "core/app/settings.h"

#include <QStringList>

class QDialog;

namespace vandrel {
class Clock;
class Prompter;
struct RunState;
} // namespace vandrel

namespace vandrel::gui {

class OrganizationDialog;
class DownloadFolderDialog;
class AboutDialog;
class LicenceUpdateDialog;
class LicenceLookupDialog;
class DownloadDialog;
class StateFilterDialog;
class NetSelectDialog;
class ServiceTypeDialog;

// The windows created at start after the main window, so that each can show the others.
// A window not built yet is null and its menu item does nothing.
struct Windows
{
    OrganizationDialog* cfgfrm = nullptr;
    DownloadFolderDialog* pathfrm = nullptr;
    AboutDialog* aboutfrm = nullptr;
    // Windows that others only show, modally or not.
    QDialog* netfrm = nullptr;
    QDialog* addnetfrm = nullptr;
    QDialog* ednetfrm = nullptr;
    NetSelectDialog* netselfrm = nullptr;
    ServiceTypeDialog* choosefrm = nullptr;
    QDialog* scriptfrm = nullptr;
    QDialog* histfrm = nullptr;
    QDialog* edsesfrm = nullptr;
    QDialog* addpeepfrm = nullptr;
    QDialog* edpeepfrm = nullptr;
    QDialog* quickfrm = nullptr;
    // Licence data: the licence window (download and import), the state choices and the
    // search window, which callers hand a text to search for.
    LicenceUpdateDialog* fccfrm = nullptr;
    StateFilterDialog* statefrm = nullptr; // asked for the states of one run
    LicenceLookupDialog* myhttp = nullptr;
    DownloadDialog* dlfrm = nullptr; // fetches queued files; its source is the licence-data service
    // Moving net data between installations.
    QDialog* exportfrm = nullptr;
    QDialog* impdb = nullptr;
};

// What the application hands to its windows.
struct Context
{
    AppPaths paths;
    QStringList arguments;
    RunState& run;
    Settings& settings;
    const Clock& clock;
    Prompter& prompter;
    Windows& windows;
};

} // namespace vandrel::gui
