// A user's first steps under a window manager print no GTK critical or
// warning: the start, opening a pair, "Create 3D Image" and every dialog,
// each shown for real.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "ExpectExtra.h"
#include "ExtraTools.h"
#include "GuiTest.h"
#include "WmStart.h"
#include "dialogs/About.h"
#include "dialogs/Spextra.h"

template <>
class wxExpectModal<About> : public wxExpectModalBase<About> {
public:
    explicit wxExpectModal(std::function<void(About*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(About* dlg) const override
    {
        m_act(dlg);
        return wxID_OK;
    }

private:
    std::function<void(About*)> m_act;
};

namespace {

// Takes over the process's standard error, where GLib writes GTK's
// messages, until Take() hands back what was written (and passes it on).
class StderrCapture {
public:
    StderrCapture()
    {
        fflush(stderr);
        m_saved = dup(2);
        m_file = tmpfile();
        dup2(fileno(m_file), 2);
    }
    ~StderrCapture() { Take(); }
    std::string Take()
    {
        if (!m_file)
            return std::string();
        fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        std::string text;
        rewind(m_file);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, m_file)) > 0)
            text.append(buffer, n);
        fclose(m_file);
        m_file = nullptr;
        fputs(text.c_str(), stderr);
        return text;
    }

private:
    int m_saved = -1;
    FILE* m_file = nullptr;
};

// The lines of GTK's (or GDK's, or GObject's) criticals and warnings.
std::string GtkComplaints(const std::string& text)
{
    std::istringstream lines(text);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        for (const char* mark : {"Gtk-CRITICAL", "Gtk-WARNING", "Gdk-CRITICAL", "Gdk-WARNING",
                                 "GLib-GObject-CRITICAL", "GLib-GObject-WARNING"}) {
            if (line.find(mark) != std::string::npos) {
                found += line + "\n";
                break;
            }
        }
    }
    return found;
}

void Write(const wxString& path, int seed)
{
    ASSERT_TRUE(TestPattern(64, 48, seed).SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}

} // namespace

TEST(GtkMessages, NoneFromTheStartThePairCreateAndEveryDialog)
{
    TempDir dir;
    for (int n = 1; n <= 2; ++n) {
        Write(dir.File(wxString::Format(wxT("left%04d.png"), n)), n);
        Write(dir.File(wxString::Format(wxT("right%04d.png"), n)), 10 + n);
    }

    StderrCapture capture;

    // The start, as the application object does it.
    ASSERT_TRUE(wxGetApp().OnInit());
    _PairvexFrm* frame = dynamic_cast<_PairvexFrm*>(wxGetApp().GetTopWindow());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(WaitFor([&] { return frame->IsMaximized(); })) << "the window manager never maximised the main window";
    Pump(300);

    // A pair, and the 3D image.
    wxTEST_DIALOG(Click(frame->WxButton1), ExpectFileDialog(dir.File(wxT("left0001.png"))));
    wxTEST_DIALOG(Click(frame->WxButton2), ExpectFileDialog(dir.File(wxT("right0001.png"))));
    ASSERT_TRUE(frame->LeftLoaded && frame->RightLoaded);
    Click(frame->WxButton3);
    Pump(300);
    EXPECT_TRUE(frame->Image3DCreated);

    // "Extra Functions", shown while it stands in for the modal loop.
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([](Extra* d) {
                      d->Show();
                      Pump(300);
                      EXPECT_TRUE(d->IsShownOnScreen());
                      Click(d->WxButton5);
                  }));
    Pump(100);

    // "Extra Tools".
    ChooseMenu(frame, 1079);
    Pump(300);
    Spextra* tools = OpenExtraTools(frame);
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsShownOnScreen());
    Click(tools->WxButton5);
    Pump(100);

    // About.
    wxTEST_DIALOG(ChooseMenu(frame, 1073), wxExpectModal<About>([](About* d) {
                      d->Show();
                      Pump(300);
                      EXPECT_TRUE(d->IsShownOnScreen());
                      Click(d->WxButton1);
                  }));
    Pump(100);

    // A batch of two pairs, with its progress box.
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([&](Extra* d) {
                      d->WxEdit1->ChangeValue(dir.File(wxT("left0001.png")));
                      d->WxEdit2->ChangeValue(dir.File(wxT("right0001.png")));
                      d->WxEdit3->ChangeValue(dir.File(wxT("out0001.png")));
                      d->WxEdit4->ChangeValue(wxT("2"));
                      Click(d->WxButton9);
                  }));
    Pump(300);
    EXPECT_TRUE(wxFileExists(dir.File(wxT("out0002.png"))));
    EXPECT_FALSE(frame->BatchRequested);

    const std::string complaints = GtkComplaints(capture.Take());
    EXPECT_TRUE(complaints.empty()) << complaints;
    DestroyAllWindows();
}
