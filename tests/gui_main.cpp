// Test runner for the GUI tests: starts the toolkit on the X server given in
// DISPLAY, takes the user's language for GTK's texts as the program's start
// does, turns every toolkit assertion and every unexpected modal dialog into
// a test failure and sends the log to stderr.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include "GuiTest.h"
#include "app/PairvexApp.h"
#include "mainwindow/Language.h"

wxIMPLEMENT_APP_NO_MAIN(_PairvexFrmApp);

namespace {
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

// Consulted only after every hook a test installed: a dialog that reaches it
// was not expected. It is answered with Cancel instead of blocking the run.
class UnexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (RealDialogs::allowed)
            return wxID_NONE;
        ADD_FAILURE() << "unexpected modal dialog: \"" << dialog->GetTitle().utf8_str().data() << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
} // namespace

bool RealDialogs::allowed = false;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 1;
    }
    UseDesktopLanguage();
    wxSetAssertHandler(FailOnAssert);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    UnexpectedDialogHook hook;
    hook.Register();

    const int rc = RUN_ALL_TESTS();

    hook.Unregister();
    for (wxWindow* w : wxTopLevelWindows)
        w->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return rc;
}
