// Test runner for the GUI tests: starts the toolkit on the X server given in
// DISPLAY, takes the user's language for GTK's texts as the program's start
// does, turns every toolkit assertion and every unexpected modal dialog into
// a test failure and sends the log to stderr. A test that hangs is stopped
// with the place it hangs at.
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

// ---------------------------------------------------------------------------
// Hung tests
// ---------------------------------------------------------------------------
//
// A GUI test can wait on things outside it: the X server, the window manager,
// GTK. If one never answers, ctest kills the process after its timeout and
// shows nothing of where it stood. So a test (or the toolkit's cleanup after
// the tests) that has not ended after PAIRVEX_HANG_SECONDS (default 240: the
// slowest GUI test takes about 75 s in a sanitizer build with the whole
// suite at once, and ctest allows 300) is taken for hung: its name and the
// main thread's stack go to standard error and the process ends. 0 turns
// this off, for a test run under a debugger.

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_print_stack_trace();
#endif

// Only the thread itself can walk its stack: the watch asks for it with a
// signal, and the process ends here. The test program's own frames show as
// offsets for `addr2line -Cfe PROGRAM OFFSET`; a sanitizer build names them.
void PrintStackAndEnd(int)
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_stack_trace();
#else
    void* frames[100];
    const int count = backtrace(frames, 100);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
#endif
    _exit(3);
}

class HangWatch : public ::testing::EmptyTestEventListener {
public:
    explicit HangWatch(int seconds) : m_limit(seconds), m_main(pthread_self())
    {
        // The first backtrace() loads what it needs; not in the signal handler.
        void* frame;
        backtrace(&frame, 1);
        struct sigaction action = {};
        action.sa_handler = PrintStackAndEnd;
        sigaction(SIGUSR2, &action, nullptr);
        m_thread = std::thread([this] { Watch(); });
    }
    ~HangWatch() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

    // Watches what the main thread does from now on; Disarm() when it is done.
    void Arm(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_what = what;
        m_since = std::chrono::steady_clock::now();
        m_armed = true;
    }
    void Disarm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        Arm(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { Disarm(); }

private:
    static void Say(const char* text)
    {
        if (write(STDERR_FILENO, text, strlen(text)) < 0) {
            // Nowhere else to say it.
        }
    }

    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (m_stop || !m_armed || std::chrono::steady_clock::now() - m_since < std::chrono::seconds(m_limit))
                continue;
            // Straight to the descriptor: the hung thread may hold stderr's lock.
            char text[512];
            snprintf(text, sizeof text,
                     "\n%s has not ended after %d s and is taken for hung (PAIRVEX_HANG_SECONDS). "
                     "The main thread stands at:\n",
                     m_what.c_str(), m_limit);
            Say(text);
            pthread_kill(m_main, SIGUSR2);
            // The handler ends the process; should the signal never be taken,
            // the process ends anyway.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::seconds(10));
            Say("The main thread did not take the signal.\n");
            _exit(3);
        }
    }

    const int m_limit;
    const pthread_t m_main;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::string m_what;
    std::chrono::steady_clock::time_point m_since;
    bool m_armed = false;
    bool m_stop = false;
};

int HangSeconds()
{
    const char* text = getenv("PAIRVEX_HANG_SECONDS");
    return text && *text ? atoi(text) : 240;
}
} // namespace

bool RealDialogs::allowed = false;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    std::unique_ptr<HangWatch> watch;
    if (HangSeconds() > 0) {
        watch.reset(new HangWatch(HangSeconds()));
        watch->Arm("the toolkit's start");
    }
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

    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    if (watch) {
        watch->Disarm();
        listeners.Append(watch.get());
    }
    const int rc = RUN_ALL_TESTS();
    if (watch) {
        listeners.Release(watch.get());
        watch->Arm("the toolkit's cleanup after the tests");
    }

    hook.Unregister();
    for (wxWindow* w : wxTopLevelWindows)
        w->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return rc;
}
