// The main window: construction, controls and menus, layout, painting and
// the simple commands.
#include "mainwindow/PairvexFrm.h"

#include <algorithm>
#include <vector>

#include <wx/dcclient.h>
#include <wx/icon.h>
#include <wx/imagjpeg.h>
#include <wx/imaggif.h>
#include <wx/imagpng.h>

#include "app/PairvexApp.h"
#include "dialogs/Fitting.h"
#include "mainwindow/Compose.h"
#include "mainwindow/Czech.h"
#include "mainwindow/IntRange.h"
#include "mainwindow/Layout.h"
#include "mainwindow/Platform.h"
#include "resources/Resources.h"

namespace {
// Ids of the controls and menu items. The event table binds handlers by these numbers, and
// LayoutControls finds each control by the id its placement carries, so an id changed here must
// change in the layout too; ID_PREVIEWPANEL matches kMainPreviewId.
enum {
    ID_WXBUTTON1 = 1035,
    ID_WXBUTTON2 = 1036,
    ID_WXBUTTON3 = 1037,
    ID_LEFTTHUMBPANEL = 1041,
    ID_RIGHTTHUMBPANEL = 1042,
    ID_PREVIEWPANEL = 1043,
    ID_WXBITMAPBUTTON1 = 1044,
    ID_WXBITMAPBUTTON2 = 1045,
    ID_WXBITMAPBUTTON3 = 1046,
    ID_WXBITMAPBUTTON4 = 1047,
    ID_WXBITMAPBUTTON5 = 1048,
    ID_WXBITMAPBUTTON6 = 1049,
    ID_WXBITMAPBUTTON7 = 1050,
    ID_WXBITMAPBUTTON8 = 1052,
    ID_WXBITMAPBUTTON9 = 1053,
    ID_WXBITMAPBUTTON10 = 1054,
    ID_WXBITMAPBUTTON11 = 1055,
    ID_WXBITMAPBUTTON12 = 1056,
    ID_WXBITMAPBUTTON13 = 1057,
    ID_WXBITMAPBUTTON14 = 1058,
    ID_WXBITMAPBUTTON15 = 1059,
    ID_WXBITMAPBUTTON16 = 1060,
    ID_WXBITMAPBUTTON17 = 1061,
    ID_WXBUTTON4 = 1062,
    ID_MNU_OPENLEFT = 1066,
    ID_MNU_OPENRIGHT = 1067,
    ID_MNU_CREATE3D = 1068,
    ID_MNU_SAVE3D = 1069,
    ID_MNU_EXIT = 1070,
    ID_MNU_EXTRAFUNCTIONS = 1071,
    ID_MNU_SHOWHELP = 1072,
    ID_MNU_ABOUT = 1073,
    ID_WXBITMAPBUTTON18 = 1074,
    ID_WXBITMAPBUTTON19 = 1075,
    ID_WXBITMAPBUTTON20 = 1077,
    ID_WXSTATICTEXT1 = 1078,
    ID_MNU_EXTRATOOLS = 1079,
    ID_MNU_WEBPAGE = 1080,
    ID_MNU_SCREENSIZE = 1081,
    ID_WXBITMAPBUTTON21 = 1083,
    ID_WXBITMAPBUTTON22 = 1084,
    ID_WXBITMAPBUTTON23 = 1085,
};

// A picture button without the theme's padding: the layout makes the
// buttons 20 x 20, and with the padding the 16 x 16 picture would not show.
class PictureButton : public wxBitmapButton {
public:
    // The style and default validator are spelled out only because wxBitmapButton takes the name
    // after them.
    PictureButton(wxWindow* parent, int id, const wxBitmap& bitmap, const wxPoint& pos, const wxSize& size,
                  const wxString& name)
        : wxBitmapButton(parent, id, bitmap, pos, size, wxBU_AUTODRAW, wxDefaultValidator, name)
    {
#ifdef __WXGTK3__
        // Clearing the minimum width and height as well as the padding lets the button shrink to
        // the size the layout gives it, even where the theme sets larger minimums. Other ports
        // keep their native look.
        GTKApplyCssStyle("button { padding: 0; min-width: 0; min-height: 0; }");
#endif
    }
};
} // namespace

// Each text button and each picture button that matches a menu entry shares that entry's handler:
// the four text buttons run the File commands, button 13 runs Extra Functions and button 20 runs
// Extra Tools. The preview's mouse events are not listed; the constructor binds them on the panel.
wxBEGIN_EVENT_TABLE(_PairvexFrm, wxFrame)
    EVT_CLOSE(_PairvexFrm::OnClose)
    EVT_SIZE(_PairvexFrm::OnSize)
    EVT_PAINT(_PairvexFrm::OnPaint)
    EVT_ACTIVATE(_PairvexFrm::OnActivate)
    EVT_MENU(ID_MNU_OPENLEFT, _PairvexFrm::OnOpenLeftImage)
    EVT_MENU(ID_MNU_OPENRIGHT, _PairvexFrm::OnOpenRightImage)
    EVT_MENU(ID_MNU_CREATE3D, _PairvexFrm::OnCreate3DImage)
    EVT_MENU(ID_MNU_SAVE3D, _PairvexFrm::OnSave3DImage)
    EVT_MENU(ID_MNU_EXIT, _PairvexFrm::OnMenuExit)
    EVT_MENU(ID_MNU_EXTRAFUNCTIONS, _PairvexFrm::OnExtraFunctions)
    EVT_MENU(ID_MNU_EXTRATOOLS, _PairvexFrm::OnExtraTools)
    EVT_MENU(ID_MNU_SCREENSIZE, _PairvexFrm::OnScreenSize)
    EVT_MENU(ID_MNU_SHOWHELP, _PairvexFrm::OnShowHelp)
    EVT_MENU(ID_MNU_WEBPAGE, _PairvexFrm::OnShowWebPage)
    EVT_MENU(ID_MNU_ABOUT, _PairvexFrm::OnAbout)
    EVT_BUTTON(ID_WXBITMAPBUTTON23, _PairvexFrm::OnNextImage)
    EVT_BUTTON(ID_WXBITMAPBUTTON22, _PairvexFrm::OnPreviousImage)
    EVT_BUTTON(ID_WXBITMAPBUTTON21, _PairvexFrm::OnStartDragAlign)
    EVT_BUTTON(ID_WXBITMAPBUTTON20, _PairvexFrm::OnExtraTools)
    EVT_BUTTON(ID_WXBITMAPBUTTON19, _PairvexFrm::OnStartCrop)
    EVT_BUTTON(ID_WXBITMAPBUTTON18, _PairvexFrm::OnToggleActualSize)
    EVT_BUTTON(ID_WXBUTTON4, _PairvexFrm::OnSave3DImage)
    EVT_BUTTON(ID_WXBITMAPBUTTON17, _PairvexFrm::OnSizeUpFast)
    EVT_BUTTON(ID_WXBITMAPBUTTON16, _PairvexFrm::OnSizeUp)
    EVT_BUTTON(ID_WXBITMAPBUTTON15, _PairvexFrm::OnSizeDown)
    EVT_BUTTON(ID_WXBITMAPBUTTON14, _PairvexFrm::OnSizeDownFast)
    EVT_BUTTON(ID_WXBITMAPBUTTON13, _PairvexFrm::OnExtraFunctions)
    EVT_BUTTON(ID_WXBITMAPBUTTON12, _PairvexFrm::OnShiftDownFast)
    EVT_BUTTON(ID_WXBITMAPBUTTON11, _PairvexFrm::OnShiftDown)
    EVT_BUTTON(ID_WXBITMAPBUTTON10, _PairvexFrm::OnShiftRightFast)
    EVT_BUTTON(ID_WXBITMAPBUTTON9, _PairvexFrm::OnShiftRight)
    EVT_BUTTON(ID_WXBITMAPBUTTON8, _PairvexFrm::OnShiftLeftFast)
    EVT_BUTTON(ID_WXBITMAPBUTTON7, _PairvexFrm::OnShiftLeft)
    EVT_BUTTON(ID_WXBITMAPBUTTON6, _PairvexFrm::OnRotateCwFast)
    EVT_BUTTON(ID_WXBITMAPBUTTON5, _PairvexFrm::OnRotateCw)
    EVT_BUTTON(ID_WXBITMAPBUTTON4, _PairvexFrm::OnRotateCcwFast)
    EVT_BUTTON(ID_WXBITMAPBUTTON3, _PairvexFrm::OnRotateCcw)
    EVT_BUTTON(ID_WXBITMAPBUTTON2, _PairvexFrm::OnShiftUpFast)
    EVT_BUTTON(ID_WXBITMAPBUTTON1, _PairvexFrm::OnShiftUp)
    EVT_BUTTON(ID_WXBUTTON3, _PairvexFrm::OnCreate3DImage)
    EVT_BUTTON(ID_WXBUTTON2, _PairvexFrm::OnOpenRightImage)
    EVT_BUTTON(ID_WXBUTTON1, _PairvexFrm::OnOpenLeftImage)
wxEND_EVENT_TABLE()

_PairvexFrm::_PairvexFrm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // The frame is made first so that CreateGUIControls has a window to put its children on.
    wxFrame::Create(parent, id, title, pos, size, style, wxT("frame"));
    CreateGUIControls();
    LeftLoaded = false;
    RightLoaded = false;
    ResetOptions(1);

    // The toolkit keeps one handler per type, so these change nothing once
    // every handler is installed; they make sure the three main formats are.
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    wxImage::AddHandler(new wxPNGHandler);

    // Mouse events are not command events and do not travel up to the frame, so the preview's
    // clicks must be bound on the panel itself.
    PreviewPanel->Bind(wxEVT_LEFT_DOWN, &_PairvexFrm::OnPreviewLeftDown, this);
    PreviewPanel->Bind(wxEVT_RIGHT_DOWN, &_PairvexFrm::OnPreviewRightDown, this);
    PreviewPanel->Bind(wxEVT_LEFT_DCLICK, &_PairvexFrm::OnPreviewLeftDClick, this);
    // Asks for a first paint, which is where LayoutControls places every control.
    Refresh();
}

// Nothing to free by hand: the child windows belong to the frame and are destroyed with it.
_PairvexFrm::~_PairvexFrm()
{
}

// ---------------------------------------------------------------------------
// Controls and menus
// ---------------------------------------------------------------------------

void _PairvexFrm::CreateGUIControls()
{
    // All image handlers are registered before any button picture is made.
    wxInitAllImageHandlers();

    auto picture = [](int number) { return wxBitmap(Resources::ButtonPicture(number)); };
    // Picture button n gets picture n and the name WxBitmapButton<n>. The position and size passed
    // here are only starting values: the first paint moves every control the layout lists to its
    // computed place.
    auto bitmapButton = [&](int number, int id, int x, int y, int w, int h) {
        return new PictureButton(this, id, picture(number), wxPoint(x, y), wxSize(w, h),
                                 wxString::Format(wxT("WxBitmapButton%d"), number));
    };
    // Borderless panels; what they show comes from the paint handlers bound below.
    auto panel = [&](int id, int x, int y, int w, int h) {
        return new wxPanel(this, id, wxPoint(x, y), wxSize(w, h), wxNO_BORDER | wxTAB_TRAVERSAL, wxT("panel"));
    };

    // The geometry given to the text buttons is provisional like the rest, and their English
    // labels are replaced with Czech ones further down.
    WxButton1 = new TextButton(this, ID_WXBUTTON1, wxT("Open Left Image"), wxPoint(510, 81), wxSize(122, 23),
                               wxT("WxButton1"));
    WxButton2 = new TextButton(this, ID_WXBUTTON2, wxT("Open Right Image"), wxPoint(507, 133), wxSize(126, 22),
                               wxT("WxButton2"));
    WxButton3 = new TextButton(this, ID_WXBUTTON3, wxT("Create 3D Image"), wxPoint(507, 157), wxSize(126, 24),
                               wxT("WxButton3"));
    LeftThumbPanel = panel(ID_LEFTTHUMBPANEL, 497, 3, 143, 75);
    RightThumbPanel = panel(ID_RIGHTTHUMBPANEL, 497, 107, 145, 24);
    PreviewPanel = panel(ID_PREVIEWPANEL, 8, 8, 479, 390);
    WxBitmapButton1 = bitmapButton(1, ID_WXBITMAPBUTTON1, 536, 227, 20, 22);
    WxBitmapButton2 = bitmapButton(2, ID_WXBITMAPBUTTON2, 536, 197, 21, 24);
    WxBitmapButton3 = bitmapButton(3, ID_WXBITMAPBUTTON3, 514, 228, 20, 21);
    WxBitmapButton4 = bitmapButton(4, ID_WXBITMAPBUTTON4, 489, 200, 22, 23);
    WxBitmapButton5 = bitmapButton(5, ID_WXBITMAPBUTTON5, 560, 228, 20, 22);
    WxBitmapButton6 = bitmapButton(6, ID_WXBITMAPBUTTON6, 582, 199, 23, 25);
    WxBitmapButton7 = bitmapButton(7, ID_WXBITMAPBUTTON7, 515, 253, 19, 25);
    WxBitmapButton8 = bitmapButton(8, ID_WXBITMAPBUTTON8, 489, 256, 23, 21);
    WxBitmapButton9 = bitmapButton(9, ID_WXBITMAPBUTTON9, 560, 256, 21, 23);
    WxBitmapButton10 = bitmapButton(10, ID_WXBITMAPBUTTON10, 585, 256, 20, 24);
    WxBitmapButton11 = bitmapButton(11, ID_WXBITMAPBUTTON11, 537, 281, 21, 23);
    WxBitmapButton12 = bitmapButton(12, ID_WXBITMAPBUTTON12, 537, 308, 23, 23);
    WxBitmapButton13 = bitmapButton(13, ID_WXBITMAPBUTTON13, 668, 197, 30, 136);
    WxBitmapButton14 = bitmapButton(14, ID_WXBITMAPBUTTON14, 557, 338, 23, 26);
    WxBitmapButton15 = bitmapButton(15, ID_WXBITMAPBUTTON15, 587, 335, 25, 29);
    WxBitmapButton16 = bitmapButton(16, ID_WXBITMAPBUTTON16, 616, 337, 26, 29);
    WxBitmapButton17 = bitmapButton(17, ID_WXBITMAPBUTTON17, 646, 336, 25, 28);
    WxButton4 = new TextButton(this, ID_WXBUTTON4, wxT("Save 3D Image"), wxPoint(502, 369), wxSize(168, 26),
                               wxT("WxButton4"));
    WxBitmapButton18 = bitmapButton(18, ID_WXBITMAPBUTTON18, 676, 338, 22, 29);
    WxBitmapButton19 = bitmapButton(19, ID_WXBITMAPBUTTON19, 706, 337, 22, 30);
    WxBitmapButton20 = bitmapButton(20, ID_WXBITMAPBUTTON20, 734, 337, 29, 32);
    // The label starts at its natural size; the layout moves it, and resizes it only if its
    // placement is marked sized.
    WxStaticText1 = new wxStaticText(this, ID_WXSTATICTEXT1, wxT("Size:"), wxPoint(493, 344), wxDefaultSize, 0,
                                     wxT("WxStaticText1"));
    WxBitmapButton21 = bitmapButton(21, ID_WXBITMAPBUTTON21, 537, 253, 21, 26);
    WxBitmapButton22 = bitmapButton(22, ID_WXBITMAPBUTTON22, 614, 199, 24, 25);
    WxBitmapButton23 = bitmapButton(23, ID_WXBITMAPBUTTON23, 644, 199, 22, 27);

    // The panels are painted by the main window's paint; they draw nothing of their own.
    LeftThumbPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // A wxPaintDC is made in every paint handler, even when DrawThumbnail returns without
        // drawing, since a paint handler that makes none leaves the damaged area to be painted
        // again.
        wxPaintDC dc(LeftThumbPanel);
        // 1 selects the left image; DrawThumbnail treats any other value as the right one.
        DrawThumbnail(1, dc);
    });
    RightThumbPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(RightThumbPanel);
        DrawThumbnail(2, dc);
    });
    PreviewPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // As with the thumbnails, the paint context is made before any drawing is attempted.
        wxPaintDC dc(PreviewPanel);
        DrawPreview(dc);
    });

    // The menus are built in English and relabelled by id below. Top-level menus are relabelled by
    // position, 0 for File and 2 for Help; the Extra menu at position 1 keeps its English title.
    MainMenuBar = new wxMenuBar();
    wxMenu* fileMenu = new wxMenu();
    fileMenu->Append(ID_MNU_OPENLEFT, wxT("Open Left Image"), wxT(""), wxITEM_NORMAL);
    fileMenu->Append(ID_MNU_OPENRIGHT, wxT("Open Right Image"), wxT(""), wxITEM_NORMAL);
    fileMenu->Append(ID_MNU_CREATE3D, wxT("Create 3D Image"), wxT(""), wxITEM_NORMAL);
    fileMenu->Append(ID_MNU_SAVE3D, wxT("Save 3D Image"), wxT(""), wxITEM_NORMAL);
    fileMenu->Append(ID_MNU_EXIT, wxT("Exit"), wxT(""), wxITEM_NORMAL);
    MainMenuBar->Append(fileMenu, wxT("File"));
    wxMenu* extraMenu = new wxMenu();
    extraMenu->Append(ID_MNU_EXTRAFUNCTIONS, wxT("Extra Functions"), wxT(""), wxITEM_NORMAL);
    extraMenu->Append(ID_MNU_EXTRATOOLS, wxT("Extra Tools"), wxT(""), wxITEM_NORMAL);
    extraMenu->Append(ID_MNU_SCREENSIZE, wxT("Screen Size"), wxT(""), wxITEM_NORMAL);
    MainMenuBar->Append(extraMenu, wxT("Extra"));
    wxMenu* helpMenu = new wxMenu();
    helpMenu->Append(ID_MNU_SHOWHELP, wxT("Show Help"), wxT(""), wxITEM_NORMAL);
    helpMenu->Append(ID_MNU_WEBPAGE, wxT("Pairvex Web Page"), wxT(""), wxITEM_NORMAL);
    helpMenu->Append(ID_MNU_ABOUT, wxT("About"), wxT(""), wxITEM_NORMAL);
    MainMenuBar->Append(helpMenu, wxT("Help"));
    SetMenuBar(MainMenuBar);

    SetTitle(wxT("Pairvex"));
    SetIcon(wxIcon(Resources::WindowIcon()));
    // 779 x 431 is the window's normal size, the same size OnSize gives the window the first time
    // it leaves the maximized state. wxSIZE_AUTO only fills in components passed as -1, and none
    // is here.
    SetSize(8, 8, 779, 431, wxSIZE_AUTO);
    // Centring replaces the position 8, 8 given just before.
    Centre(wxBOTH);
    // Setting the client size it already has makes GTK show the window at
    // once. Otherwise the first window of the program waits for the window
    // manager's frame sizes and is then shown laid out 2 pixels wide, which
    // GTK reports as a critical error for the menu bar.
    SetClientSize(GetClientSize());
    // The window is first shown maximized; OnSize records that in m_shownMaximized.
    Maximize(true);

    // Buttons and the label get the same Czech texts as the matching menu items.
    WxButton1->SetLabel(Cz("Otevřít levý obraz"));
    WxButton2->SetLabel(Cz("Otevřít pravý obraz"));
    WxButton3->SetLabel(Cz("Vytvořit 3D obraz"));
    WxButton4->SetLabel(Cz("Uložit 3D obraz"));
    WxStaticText1->SetLabel(Cz("Velikost:"));
    // Menus are renamed by their position in the bar, items by their id.
    MainMenuBar->SetMenuLabel(0, Cz("Soubor"));
    MainMenuBar->SetLabel(ID_MNU_OPENLEFT, Cz("Otevřít levý obraz"));
    MainMenuBar->SetLabel(ID_MNU_OPENRIGHT, Cz("Otevřít pravý obraz"));
    MainMenuBar->SetLabel(ID_MNU_CREATE3D, Cz("Vytvořit 3D obraz"));
    MainMenuBar->SetLabel(ID_MNU_SAVE3D, Cz("Uložit 3D obraz"));
    MainMenuBar->SetLabel(ID_MNU_EXIT, Cz("Konec"));
    MainMenuBar->SetLabel(ID_MNU_EXTRAFUNCTIONS, Cz("Extra funkce"));
    MainMenuBar->SetLabel(ID_MNU_EXTRATOOLS, Cz("Extra nástroje"));
    MainMenuBar->SetLabel(ID_MNU_SCREENSIZE, Cz("Velikost displeje"));
    MainMenuBar->SetMenuLabel(2, Cz("Nápověda"));
    MainMenuBar->SetLabel(ID_MNU_SHOWHELP, Cz("Ukaž nápovědu"));
    MainMenuBar->SetLabel(ID_MNU_WEBPAGE, Cz("Webová stránka Pairvex"));
    MainMenuBar->SetLabel(ID_MNU_ABOUT, Cz("O programu"));

    // Must stay after the relabelling above, so that the scale is measured against the labels as
    // they now read and not against the English ones.
    FitLayoutToFont();
}

void _PairvexFrm::FitLayoutToFont()
{
    // The layout gives the text buttons the column's width and a fixed
    // height, and the "Size:" label the room left of the size row.
    std::vector<TextRoom> across, down;
    // The label's width goes into the across list and its height into the down list, each weighed
    // against its room at scale 1, 46 x 17 pixels.
    const wxSize label = TextNeed(WxStaticText1);
    across.push_back({0, kMainLabelRoomWidth, label.x});
    down.push_back({0, kMainLabelRoomHeight, label.y});
    // Button widths do not enter a factor: only the widest need is kept, for FitMainLayout to
    // widen the column to when there is room. Their heights, against the 20-pixel button height,
    // do set the vertical factor.
    m_textButtonWidth = 0;
    for (wxButton* button : {WxButton1, WxButton2, WxButton3, WxButton4}) {
        const wxSize need = TextNeed(button);
        down.push_back({0, kMainButtonHeight, need.y});
        m_textButtonWidth = std::max(m_textButtonWidth, need.x);
    }
    // A font whose texts all fit gives factors of 1 and an unscaled layout. Otherwise each room
    // needs need / length: a label needing 58 across its 46 pixels gives about 1.261; a button
    // needing 24 down and a label needing 19 give 24 / 20 = 1.2 and 19 / 17 ≈ 1.118, so y becomes
    // 1.2.
    Scale.x = AxisFactor(across);
    Scale.y = AxisFactor(down);
}

// ---------------------------------------------------------------------------
// Layout and painting
// ---------------------------------------------------------------------------

void _PairvexFrm::LayoutControls()
{
    // The outer size sets the window's shares and the client size the room they must fit in; both
    // are read afresh on every paint.
    const wxSize outer = GetSize();
    const wxSize client = GetClientSize();
    ClientRoom room;
    room.width = client.GetWidth();
    room.height = client.GetHeight();
    room.textButtonWidth = m_textButtonWidth;
    const MainLayout layout = FitMainLayout(outer.GetWidth(), outer.GetHeight(), PreviewFraction, Scale, room);
    // The preview and thumbnail sizes of this layout are stored in members, so the rest of the
    // window reads the sizes the controls were just given.
    PreviewWidth = layout.PreviewWidth;
    PreviewHeight = layout.PreviewHeight;
    ThumbWidth = layout.ThumbWidth;
    ThumbHeight = layout.ThumbHeight;
    for (const LayoutPlacement& item : layout.items) {
        // An id the layout lists with no child window behind it is skipped.
        wxWindow* control = FindWindow(item.id);
        if (!control)
            continue;
        // Unchanged geometry must not invalidate anything, or every paint
        // would ask for the next one.
        if (control->GetPosition() != wxPoint(item.x, item.y))
            control->Move(item.x, item.y);
        // A placement that is not sized keeps the control's current size.
        if (item.sized && control->GetSize() != wxSize(item.width, item.height))
            control->SetSize(item.width, item.height);
    }
}

void _PairvexFrm::OnPaint(wxPaintEvent&)
{
    // The layout is redone on every paint of the window, which OnSize, the screen-size toggle and
    // the alignment steps ask for through Refresh; since unchanged geometry is not applied again,
    // a paint does not lead to another.
    LayoutControls();
    // Nothing is drawn on the window itself; the context answers its paint.
    // The three panels are drawn by their own paints, which the toolkit sends
    // with every repaint of the window: left thumbnail, right thumbnail, preview.
    wxPaintDC dc(this);
}

void _PairvexFrm::DrawThumbnail(int which, wxDC& dc)
{
    // A panel stays blank until its side's image is loaded, and also when the box comes out under
    // one pixel either way or the image is not valid.
    const bool loaded = which == 1 ? LeftLoaded : RightLoaded;
    if (!loaded)
        return;
    const wxImage& source = which == 1 ? LeftImage : RightImage;
    int w, h;
    // FitImageToBox writes the thumbnail's width and height into w and h.
    FitImageToBox(which, &w, &h);
    if (w < 1 || h < 1 || !source.IsOk())
        return;
    wxImage thumb = ScaleImage(source, w, h);
    // The half turn is applied to the scaled thumbnail, so only the small image is rotated.
    if (which == 1 ? RotateLeft180 : RotateRight180)
        thumb = RotateImage180(thumb);
    // Drawn at the panel's top left; false means the bitmap's mask is not used.
    dc.DrawBitmap(wxBitmap(thumb), 0, 0, false);
}

// ---------------------------------------------------------------------------
// Window events
// ---------------------------------------------------------------------------

void _PairvexFrm::OnClose(wxCloseEvent&)
{
    // While a batch runs the close is put off rather than refused outright.
    if (m_batchRunning) {
        // The batch ends after the image in hand, as "Cancel" would end it,
        // and then the window goes.
        m_closeAfterBatch = true;
        // Returning without Destroy or Skip keeps the window open; the close then rests on
        // m_closeAfterBatch.
        return;
    }
    Destroy();
}

void _PairvexFrm::OnSize(wxSizeEvent&)
{
    // The first time a window shown maximized leaves that state, it gets its normal size and is
    // centred once. m_normalSizeRestored keeps later restores from undoing a size the user chose,
    // and IsShown keeps size events before the window appears from counting.
    if (IsMaximized()) {
        m_shownMaximized = true;
    } else if (m_shownMaximized && !m_normalSizeRestored && IsShown()) {
        m_normalSizeRestored = true;
        // CallAfter puts off the resize until this size event has been handled, so SetSize is not
        // called from inside the size handler.
        CallAfter([this] {
            SetSize(779, 431);
            Centre(wxBOTH);
        });
    }
    // The event is not skipped, so the frame's default sizing of its children does not run;
    // placing them is left to the paint this asks for.
    Refresh();
}

void _PairvexFrm::OnActivate(wxActivateEvent&)
{
}

void _PairvexFrm::OnMenuExit(wxCommandEvent&)
{
    // The same road as the close box, so a running batch ends first.
    Close();
}

// ---------------------------------------------------------------------------
// Alignment buttons
// ---------------------------------------------------------------------------

void _PairvexFrm::AfterAlignmentStep()
{
    // Every step changes the stored alignment, but the window repaints only once a 3D image
    // exists; before that the change waits for the next repaint.
    if (Image3DCreated)
        Refresh();
}

// A shift loaded from a settings file may stand at the end of the int range:
// the steps stop there.
void _PairvexFrm::OnShiftUpFast(wxCommandEvent&) { OffsetY = SaturatingAdd(OffsetY, -5); AfterAlignmentStep(); }
void _PairvexFrm::OnShiftUp(wxCommandEvent&) { OffsetY = SaturatingAdd(OffsetY, -1); AfterAlignmentStep(); }
void _PairvexFrm::OnShiftDown(wxCommandEvent&) { OffsetY = SaturatingAdd(OffsetY, 1); AfterAlignmentStep(); }
void _PairvexFrm::OnShiftDownFast(wxCommandEvent&) { OffsetY = SaturatingAdd(OffsetY, 5); AfterAlignmentStep(); }
// Horizontal fast steps move by 10 where vertical ones move by 5; up and left subtract.
void _PairvexFrm::OnShiftLeftFast(wxCommandEvent&) { OffsetX = SaturatingAdd(OffsetX, -10); AfterAlignmentStep(); }
void _PairvexFrm::OnShiftLeft(wxCommandEvent&) { OffsetX = SaturatingAdd(OffsetX, -1); AfterAlignmentStep(); }
void _PairvexFrm::OnShiftRight(wxCommandEvent&) { OffsetX = SaturatingAdd(OffsetX, 1); AfterAlignmentStep(); }
void _PairvexFrm::OnShiftRightFast(wxCommandEvent&) { OffsetX = SaturatingAdd(OffsetX, 10); AfterAlignmentStep(); }
// Rotation and size steps are plain double arithmetic without limits: the angle moves by 0.005 or
// 0.025, counter-clockwise adding, and the size factor by 0.005 or 0.02.
void _PairvexFrm::OnRotateCcwFast(wxCommandEvent&) { RotationAngle += 0.025; AfterAlignmentStep(); }
void _PairvexFrm::OnRotateCcw(wxCommandEvent&) { RotationAngle += 0.005; AfterAlignmentStep(); }
void _PairvexFrm::OnRotateCw(wxCommandEvent&) { RotationAngle -= 0.005; AfterAlignmentStep(); }
void _PairvexFrm::OnRotateCwFast(wxCommandEvent&) { RotationAngle -= 0.025; AfterAlignmentStep(); }
void _PairvexFrm::OnSizeDownFast(wxCommandEvent&) { SizeFactor -= 0.02; AfterAlignmentStep(); }
void _PairvexFrm::OnSizeDown(wxCommandEvent&) { SizeFactor -= 0.005; AfterAlignmentStep(); }
void _PairvexFrm::OnSizeUp(wxCommandEvent&) { SizeFactor += 0.005; AfterAlignmentStep(); }
void _PairvexFrm::OnSizeUpFast(wxCommandEvent&) { SizeFactor += 0.02; AfterAlignmentStep(); }

// ---------------------------------------------------------------------------
// View, help and web page
// ---------------------------------------------------------------------------

void _PairvexFrm::OnScreenSize(wxCommandEvent&)
{
    // The stored single-precision 0.8 is not below the double 0.8, so this
    // toggles between 0.75 and 0.8.
    if (static_cast<double>(PreviewFraction) < 0.8)
        PreviewFraction = static_cast<float>(static_cast<double>(PreviewFraction) + 0.05);
    else
        PreviewFraction = 0.75f;
    // The new fraction takes effect at the next paint, through LayoutControls.
    Refresh();
}

void _PairvexFrm::OnShowHelp(wxCommandEvent&)
{
    // The help file is opened in the browser, not in a window of the program.
    Platform::LaunchBrowser(Platform::HelpFilePath());
}

void _PairvexFrm::OnShowWebPage(wxCommandEvent&)
{
    // The address constant is held as UTF-8 bytes and converted before it is passed on.
    Platform::LaunchBrowser(wxString::FromUTF8(kWebPageUrl));
}
