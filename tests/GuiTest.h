// Helpers for the GUI tests: a main window per test, commands sent to the
// real controls, event pumping and answers for file dialogs.
#ifndef PAIRVEX_GUITEST_H
#define PAIRVEX_GUITEST_H

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include "TestFiles.h"
#include "app/PairvexApp.h"
#include "mainwindow/Layout.h"
#include "mainwindow/PairvexFrm.h"

// Lets the toolkit process what is queued: events, paints and idle work
// (which deletes windows that were destroyed).
inline void Pump(int milliseconds = 0)
{
    wxStopWatch sw;
    do {
        for (int i = 0; i < 5; ++i) {
            wxTheApp->Yield(true);
            wxTheApp->ProcessIdle();
        }
        if (milliseconds > 0)
            wxMilliSleep(5);
    } while (sw.Time() < milliseconds);
}

// While one lives, a modal dialog that no expectation of the test answers
// runs for real instead of failing the test: for a test that looks at the
// native dialog and closes it itself.
class RealDialogs {
public:
    RealDialogs() { allowed = true; }
    ~RealDialogs() { allowed = false; }
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;
    static bool allowed; // defined by the test runner
};

// Sends a button command the way a click on `control` does.
inline void Click(wxWindow* control)
{
    wxCommandEvent event(wxEVT_BUTTON, control->GetId());
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
}

// Sends a menu command to the frame.
inline void ChooseMenu(wxFrame* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

// A new main window as the program makes it, shown.
inline _PairvexFrm* NewMainWindow()
{
    _PairvexFrm* frame = new _PairvexFrm(nullptr, 1, wxT("Pairvex"));
    frame->Show(true);
    frame->OwnerApp = &wxGetApp();
    Pump(50);
    return frame;
}

// Destroys every top-level window and lets the toolkit delete them.
inline void DestroyAllWindows()
{
    for (wxWindow* w : wxTopLevelWindows)
        w->Destroy();
    Pump();
}

// Fixture: a shown main window for each test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { frame = NewMainWindow(); }
    void TearDown() override { DestroyAllWindows(); }
    _PairvexFrm* frame = nullptr;
};

// Answers the next file dialog with `path` (an empty path cancels) and
// remembers how the dialog was opened. The native chooser needs a few event
// loop turns before it reports the path set. A `filter` of 0 or more is
// chosen before the answer, as the user picks a file kind.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
    explicit ExpectFileDialog(const wxString& path, int filter = -1) : m_path(path), m_filter(filter) {}

    struct Seen {
        wxString title, directory, wildcard;
        long style = 0;
        int filterIndex = -1;
        int count = 0;
    };
    static Seen& Last()
    {
        static Seen seen;
        return seen;
    }

protected:
    int OnInvoked(wxFileDialog* dlg) const override
    {
        Seen& seen = Last();
        seen.title = dlg->GetMessage();
        seen.directory = dlg->GetDirectory();
        seen.wildcard = dlg->GetWildcard();
        seen.style = dlg->GetWindowStyle();
        seen.filterIndex = dlg->GetFilterIndex();
        ++seen.count;
        if (m_path.empty())
            return wxID_CANCEL;
        if (m_filter >= 0)
            dlg->SetFilterIndex(m_filter);
        dlg->SetPath(m_path);
        // About 70 ms here; far longer on a loaded machine.
        wxStopWatch sw;
        while (dlg->GetPath().empty() && sw.Time() < 30000) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        if (dlg->GetPath().empty())
            ADD_FAILURE() << "the file dialog never took the path " << m_path.utf8_str().data();
        return wxID_OK;
    }

private:
    wxString m_path;
    int m_filter;
};

// Expects a message box with this text and caption and answers it with OK.
class ExpectMessage : public wxExpectModal<wxMessageDialog> {
public:
    ExpectMessage(const wxString& message, const wxString& caption)
        : wxExpectModal<wxMessageDialog>(wxID_OK), m_message(message), m_caption(caption)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        EXPECT_EQ(dlg->GetMessage(), m_message);
        EXPECT_EQ(dlg->GetTitle(), m_caption);
        return wxID_OK;
    }

private:
    wxString m_message;
    wxString m_caption;
};

// Expects a warning about a failed save: this first sentence and caption,
// the warning icon, and `reason` below the sentence. Answers it with OK.
class ExpectWarning : public wxExpectModal<wxMessageDialog> {
public:
    ExpectWarning(const wxString& message, const wxString& caption, const wxString& reason)
        : wxExpectModal<wxMessageDialog>(wxID_OK), m_message(message), m_caption(caption), m_reason(reason)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        EXPECT_EQ(dlg->GetMessage(), m_message);
        EXPECT_EQ(dlg->GetTitle(), m_caption);
        EXPECT_EQ(dlg->GetExtendedMessage(), m_reason);
        EXPECT_TRUE(dlg->GetMessageDialogStyle() & wxICON_WARNING);
        return wxID_OK;
    }

private:
    wxString m_message;
    wxString m_caption;
    wxString m_reason;
};

// A folder of its own for a test, removed with everything in it afterwards.
class TempDir : public TestFolder {
public:
    // A file of that name in the folder; `create` makes it exist (an open
    // dialog selects only files that exist).
    wxString File(const wxString& name, bool create = false) const
    {
        const wxString full = TestFolder::File(name);
        if (create)
            wxFile(full, wxFile::write);
        return full;
    }
};

// A picture whose neighbouring pixels all differ.
inline wxImage TestPattern(int w, int h, int seed)
{
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    for (int i = 0; i < w * h; ++i) {
        p[3 * i] = static_cast<unsigned char>(i * 7 + seed);
        p[3 * i + 1] = static_cast<unsigned char>(i / w * 3 + seed);
        p[3 * i + 2] = static_cast<unsigned char>(i % w + seed);
    }
    return image;
}

// Fixture: a main window with a pair loaded and a 3D image created, ready
// to be saved.
class Created3DImageTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        frame->LeftImage = TestPattern(100, 50, 1);
        frame->RightImage = TestPattern(100, 50, 100);
        frame->LeftLoaded = frame->RightLoaded = true;
        Click(frame->WxButton3);
        ASSERT_TRUE(frame->Image3DCreated);
    }
};

// Whether two images hold the same size and RGB bytes.
inline bool SameBytes(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           memcmp(a.GetData(), b.GetData(), 3 * static_cast<size_t>(a.GetWidth()) * a.GetHeight()) == 0;
}

// A click on a check box: the new state, then the command the toolkit sends.
inline void ClickBox(wxCheckBox* box, bool checked)
{
    box->SetValue(checked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(checked ? 1 : 0);
    box->ProcessWindowEvent(event);
}

inline std::string Utf8(const wxString& s)
{
    return std::string(s.utf8_str().data());
}

// Counts a window's paints; the window still paints as usual.
class PaintCounter {
public:
    explicit PaintCounter(wxWindow* window) : window_(window)
    {
        window_->Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
    }
    ~PaintCounter() { window_->Unbind(wxEVT_PAINT, &PaintCounter::OnPaint, this); }
    // Lets pending paints arrive, then starts counting from zero.
    void Settle()
    {
        Pump(60);
        count = 0;
    }
    int count = 0;

private:
    void OnPaint(wxPaintEvent& event)
    {
        ++count;
        event.Skip();
    }
    wxWindow* window_;
};

// A control of a window as it should stand: id, window name, label (UTF-8;
// null: not checked), position, and size (w < 0: not checked).
struct ControlRow {
    int id;
    const char* name;
    const char* label;
    int x, y;
    int w = -1, h = -1;
};

// Checks that `parent` has exactly these children, each as its row says.
inline void ExpectControls(wxWindow* parent, const ControlRow* rows, size_t count)
{
    EXPECT_EQ(parent->GetChildren().GetCount(), count);
    for (size_t i = 0; i < count; ++i) {
        const ControlRow& row = rows[i];
        SCOPED_TRACE(row.name);
        SCOPED_TRACE(row.id);
        wxWindow* control = parent->FindWindow(row.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetName(), wxString(row.name));
        if (row.label) {
            EXPECT_EQ(Utf8(control->GetLabel()), row.label);
        }
        EXPECT_EQ(control->GetPosition(), wxPoint(row.x, row.y));
        if (row.w >= 0) {
            EXPECT_EQ(control->GetSize(), wxSize(row.w, row.h));
        }
    }
}

template <size_t N>
void ExpectControls(wxWindow* parent, const ControlRow (&rows)[N])
{
    ExpectControls(parent, rows, N);
}

inline void ExpectControls(wxWindow* parent, const std::vector<ControlRow>& rows)
{
    ExpectControls(parent, rows.data(), rows.size());
}

// Rows as drawn, where they stand once their window was fitted to its font
// (dialogs/Fitting.h): scaled by their edges, then, when a control grew by
// `by` at the scaled line `atY`, moved down below it (static boxes, named
// "groupBox", grow instead when they reach across the line).
template <size_t N>
std::vector<ControlRow> Fitted(const ControlRow (&rows)[N], const LayoutScale& scale, int atY = INT_MAX,
                               int by = 0)
{
    std::vector<ControlRow> fitted;
    std::vector<PixelRect> rects;
    std::vector<bool> frames;
    for (const ControlRow& row : rows) {
        const PixelRect r = ScaleRect({row.x, row.y, row.w < 0 ? 0 : row.w, row.h < 0 ? 0 : row.h}, scale);
        rects.push_back(r);
        frames.push_back(std::string(row.name) == "groupBox");
    }
    InsertRows(rects, frames, atY, by);
    for (size_t i = 0; i < N; ++i) {
        ControlRow row = rows[i];
        row.x = rects[i].x;
        row.y = rects[i].y;
        if (row.w >= 0) {
            row.w = rects[i].width;
            row.h = rects[i].height;
        }
        fitted.push_back(row);
    }
    return fitted;
}

// Checks that `child` stands centred over `over`.
inline void ExpectCentredOver(wxWindow* child, wxWindow* over)
{
    const wxRect f = over->GetRect();
    const wxRect d = child->GetRect();
    EXPECT_NEAR(d.x + d.width / 2, f.x + f.width / 2, 1);
    EXPECT_NEAR(d.y + d.height / 2, f.y + f.height / 2, 1);
}

#endif
