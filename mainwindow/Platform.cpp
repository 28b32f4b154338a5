#include "mainwindow/Platform.h"

#include <wx/filename.h>
#include <wx/utils.h>

// The program has no site of its own yet; this placeholder is ours to replace.
const char* const kWebPageUrl = "https://pairvex.example/";

namespace Platform {
namespace {
BrowserLauncher& Launcher()
{
    static BrowserLauncher launcher;
    return launcher;
}
ShiftQuery& Shift()
{
    static ShiftQuery query;
    return query;
}
} // namespace

bool LaunchBrowser(const wxString& url)
{
    if (Launcher())
        return Launcher()(url);
    return wxLaunchDefaultBrowser(url, 0);
}

bool IsShiftDown()
{
    if (Shift())
        return Shift()();
    return wxGetKeyState(WXK_SHIFT);
}

void SetBrowserLauncher(BrowserLauncher launcher) { Launcher() = std::move(launcher); }
void SetShiftQuery(ShiftQuery query) { Shift() = std::move(query); }

wxString HelpFilePath()
{
    return wxGetCwd() + wxFileName::GetPathSeparator() + wxT("helpcz.html");
}

} // namespace Platform
