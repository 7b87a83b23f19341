#pragma once

#include "core/app/settings.h"

#include <functional>

class QDialog;

namespace vandrel {
class Clock;
class Prompter;
struct RunState;
} // namespace vandrel

namespace vandrel::gui {

class OrganizationDialog;
class DownloadFolderDialog;
class SharedDbDialog;
class LicenceUpdateDialog;
class LicenceLookupDialog;
class DownloadDialog;
class StateFilterDialog;
class NetSelectDialog;
class ServiceTypeDialog;
class EditPersonDialog;
class NetEditDialog;
class NetScriptDialog;

// One window of the program, made the first time something needs it and kept from then on,
// so that a window shown without being modal keeps its state between showings. A test may
// put in a window of its own before anything asks for it.
template <class W> class LazyWindow
{
public:
    LazyWindow() = default;
    LazyWindow(const LazyWindow&) = delete;
    LazyWindow& operator=(const LazyWindow&) = delete;

    LazyWindow& operator=(W* window)
    {
        m_window = window;
        return *this;
    }
    void setMaker(std::function<W*()> make) { m_make = std::move(make); }

    // The window, made now if it was not yet; null only when nothing can make it.
    W* get()
    {
        if (!m_window && m_make)
            m_window = m_make();
        return m_window;
    }
    operator W*() { return get(); }
    W* operator->() { return get(); }
    bool isMade() const { return m_window != nullptr; }

private:
    W* m_window = nullptr;
    std::function<W*()> m_make;
};

// The windows other than the main window, so that each can show the others. Each is made
// when first needed; one that nothing can make is null and its menu item does nothing.
struct Windows
{
    LazyWindow<OrganizationDialog> cfgfrm;
    LazyWindow<DownloadFolderDialog> pathfrm;
    LazyWindow<SharedDbDialog> sharedfrm;
    // Windows that others only show, modally or not.
    LazyWindow<QDialog> netfrm;
    LazyWindow<QDialog> addnetfrm;
    LazyWindow<NetEditDialog> ednetfrm;
    LazyWindow<NetSelectDialog> netselfrm;
    LazyWindow<ServiceTypeDialog> choosefrm;
    LazyWindow<NetScriptDialog> scriptfrm;
    LazyWindow<QDialog> histfrm;
    LazyWindow<QDialog> edsesfrm;
    LazyWindow<QDialog> addpeepfrm;
    LazyWindow<EditPersonDialog> edpeepfrm;
    LazyWindow<QDialog> quickfrm;
    // Licence data: the licence window (download and import), the state choices and the
    // search window, which callers hand a text to search for.
    LazyWindow<LicenceUpdateDialog> fccfrm;
    LazyWindow<StateFilterDialog> statefrm; // asked for the states of one run
    LazyWindow<LicenceLookupDialog> licenceSearch;
    // Fetches queued files; its source is the licence-data service.
    LazyWindow<DownloadDialog> dlfrm;
    // Moving net data between installations.
    LazyWindow<QDialog> exportfrm;
    LazyWindow<QDialog> netImport;

    // Makes every window not made yet, for a walk over all of them.
    void makeAll()
    {
        const auto make = [](auto&... window) {
            (window.get(), ...);
        };
        make(cfgfrm, pathfrm, sharedfrm, netfrm, addnetfrm, ednetfrm, netselfrm, choosefrm,
             scriptfrm, histfrm, edsesfrm, addpeepfrm, edpeepfrm, quickfrm, fccfrm, statefrm,
             licenceSearch, dlfrm, exportfrm, netImport);
    }
};

// What the application hands to the windows that use most of it: the main window, the licence
// update and search windows, export and import. A window that needs one or two of these takes
// them alone.
struct Context
{
    AppPaths paths;
    RunState& run;
    Settings& settings;
    const Clock& clock;
    Prompter& prompter;
    Windows& windows;
};

} // namespace vandrel::gui
