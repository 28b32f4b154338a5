// Tab and Shift+Tab in the dialogs, pressed for real under a window manager
// (the keyboard focus needs an active window): every control that takes
// input is reached, in the order the dialog reads, top to bottom and left to
// right, and Shift+Tab goes back the same way.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ExpectExtra.h"
#include "ExtraTools.h"
#include "GuiTest.h"
#include "WmStart.h"
#include "dialogs/About.h"
#include "dialogs/Batch.h"
#include "dialogs/Spextra.h"

namespace {

using Names = std::vector<std::string>;

// Runs `act` on the About box while the main window runs it modal, shown for
// real.
class ShowAboutFor : public wxExpectModalBase<About, ShowAboutFor> {
public:
    explicit ShowAboutFor(std::function<void(About*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(About* box) const override
    {
        box->Show();
        m_act(box);
        return wxID_OK;
    }

private:
    std::function<void(About*)> m_act;
};

void WaitUntilActive(wxTopLevelWindow* window)
{
    ASSERT_TRUE(WaitFor([&] { return window->IsActive(); }))
        << "the window manager never activated \"" << Utf8(window->GetTitle()) << "\"";
    Pump(100);
    ASSERT_TRUE(window->IsActive()) << "\"" << Utf8(window->GetTitle()) << "\" lost the focus again";
}

std::string FocusName(wxWindow* dialog)
{
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus)
        return "(nothing)";
    if (focus->GetParent() != dialog)
        return "(outside) " + Utf8(focus->GetName());
    return Utf8(focus->GetName());
}

// Puts the focus on `first`, then presses Tab (or Shift+Tab) until the focus
// comes back to it, and returns where the focus stood on the way, `first`
// leading. A cycle that does not close within `limit` presses ends there.
Names TabCycle(wxWindow* dialog, wxWindow* first, bool back, size_t limit)
{
    first->SetFocus();
    Pump(50);
    Names seen{FocusName(dialog)};
    wxUIActionSimulator keys;
    for (size_t i = 0; i < limit; ++i) {
        keys.Char(WXK_TAB, back ? wxMOD_SHIFT : wxMOD_NONE);
        Pump(30);
        const std::string now = FocusName(dialog);
        if (now == seen.front())
            break;
        seen.push_back(now);
    }
    return seen;
}

bool TakesInput(wxWindow* control)
{
    return dynamic_cast<wxButton*>(control) || dynamic_cast<wxCheckBox*>(control) ||
           dynamic_cast<wxTextCtrl*>(control) || dynamic_cast<wxSlider*>(control);
}

// `order` holds every control of the active `dialog` that takes input; Tab
// goes through them in that order and Shift+Tab back.
void ExpectTabOrder(wxWindow* dialog, const Names& order)
{
    for (wxWindow* child : dialog->GetChildren()) {
        if (TakesInput(child)) {
            EXPECT_NE(std::find(order.begin(), order.end(), Utf8(child->GetName())), order.end())
                << Utf8(child->GetName()) << " takes input";
        }
    }
    wxWindow* first = wxWindow::FindWindowByName(wxString::FromUTF8(order.front().c_str()), dialog);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TabCycle(dialog, first, false, order.size() + 3), order);
    Names back(order.rbegin(), order.rend() - 1);
    back.insert(back.begin(), order.front());
    EXPECT_EQ(TabCycle(dialog, first, true, order.size() + 3), back);
}

class TabOrderTest : public MainWindowTest {};

TEST_F(TabOrderTest, ExtraToolsFromTheSizeFieldsToClose)
{
    ChooseMenu(frame, 1079);
    Spextra* tools = OpenExtraTools(frame);
    ASSERT_NE(tools, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitUntilActive(tools));
    ExpectTabOrder(tools, {"WxEdit1", "WxEdit2",                      // X:, Y:
                           "WxButton3", "WxButton4",                  // don't resize, save custom size
                           "WxButton1", "WxButton2",                  // HD, full HD
                           "WxCheckBox4", "WxCheckBox5",              // rotate left, right
                           "WxCheckBox1", "WxCheckBox8",              // swap, smart resize
                           "WxCheckBox2", "WxCheckBox3",              // fewer colours, grey
                           "WxCheckBox6", "WxCheckBox7", "WxButton5"}); // live colours, plus, close
    Click(tools->WxButton5);
}

TEST_F(TabOrderTest, ExtraFunctionsRowByRow)
{
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([](Extra* d) {
                      d->Show();
                      WaitUntilActive(d);
                      ExpectTabOrder(d, {"WxCheckBox1", "WxCheckBox3", "WxCheckBox5", "WxButton4", // left, OK
                                         "WxCheckBox2", "WxCheckBox4", "WxCheckBox6", "WxButton5", // right, Cancel
                                         "WxButton1", "WxButton12", "WxButton3", "WxButton13",     // colour sets
                                         "WxSlider1",                                              // JPEG quality
                                         "WxEdit1", "WxButton6", "WxEdit2", "WxButton7",           // batch names
                                         "WxEdit3", "WxButton8", "WxEdit4", "WxButton9",           // count, start
                                         "WxButton10", "WxButton11"});                             // load, save
                      Click(d->WxButton5);
                  }));
}

TEST_F(TabOrderTest, AboutAndTheBatchBoxHaveOneButtonEach)
{
    wxTEST_DIALOG(ChooseMenu(frame, 1073), ShowAboutFor([](About* box) {
                      WaitUntilActive(box);
                      ExpectTabOrder(box, {"WxButton1"});
                      Click(box->WxButton1);
                  }));
    Batch* batch = new Batch(frame, 1, wxT("Batch"), wxDefaultPosition, wxDefaultSize, wxCAPTION);
    batch->Show();
    ASSERT_NO_FATAL_FAILURE(WaitUntilActive(batch));
    ExpectTabOrder(batch, {"WxButton1"});
    batch->Destroy();
}

} // namespace
