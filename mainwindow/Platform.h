// The few places where the program reaches the desktop: the browser and the
// keyboard state. Both go through replaceable functions so that tests can
// stand in for a desktop that has no browser and no keyboard.
#ifndef PAIRVEX_PLATFORM_H
#define PAIRVEX_PLATFORM_H

#include <functional>
#include <wx/string.h>

namespace Platform {

using BrowserLauncher = std::function<bool(const wxString& url)>;
using ShiftQuery = std::function<bool()>;

// Opens a file path or an address in the default browser.
bool LaunchBrowser(const wxString& url);
// Whether the Shift key is held now.
bool IsShiftDown();

// Replace the implementations; an empty function restores the default.
void SetBrowserLauncher(BrowserLauncher launcher);
void SetShiftQuery(ShiftQuery query);

// The help page, looked up in the working directory.
wxString HelpFilePath();

} // namespace Platform

// Address of the program's web page.
extern const char* const kWebPageUrl;

#endif
