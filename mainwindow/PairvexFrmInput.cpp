// The stereo pair: opening, stereo halves, reloading and size equalising.
#include "mainwindow/PairvexFrm.h"

#include "mainwindow/Compose.h"
#include "mainwindow/Czech.h"
#include "mainwindow/FileDialogs.h"
#include "mainwindow/ImageLoad.h"

bool _PairvexFrm::LoadImage(int request, wxImage& image)
{
    const int side = request > 10 ? request - 10 : request;
    wxString name;
    if (request > 10) {
        name = side == 1 ? LeftFileName : RightFileName;
    } else {
        // The dialog opens where the side's last image was, with its name.
        name = AskForFile(Cz("Vyberte soubor k otevření"), side == 1 ? LeftFileName : RightFileName,
                          wxEmptyString, ImageOpenWildcard(), 0);
        if (name.empty())
            return false;
        // Remembered before the load, so a failed open still becomes the
        // default path of the next dialog.
        (side == 1 ? LeftFileName : RightFileName) = name;
    }

    const wxString tail = name.Right(3);
    const bool stereo = tail == wxT("jps") || tail == wxT("pns");
    const wxBitmapType type =
        tail == wxT("jps") ? wxBITMAP_TYPE_JPEG : tail == wxT("pns") ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_ANY;

    // Load into a new image and take it over only on success, so a failed
    // open keeps the picture that was there. A file that cannot be opened
    // reports why through the log, as the toolkit's own load does.
    wxImage loaded;
    if (!LoadImageFile(name, type, loaded))
        return false;
    if (stereo) {
        const int k = loaded.GetWidth() / 2;
        const int h = loaded.GetHeight();
        if (k < 1) {
            loaded = wxImage();
        } else {
            // The right half is the left image and the left half the right image.
            loaded = loaded.GetSubImage(wxRect(side == 1 ? k : 0, 0, k, h));
        }
    }
    image = loaded;
    if (SmartResize)
        EqualizeImageSizes();
    return true;
}

void _PairvexFrm::EqualizeImageSizes()
{
    EqualizePairSizes(*this);
}

void _PairvexFrm::ReloadImages()
{
    if (LeftLoaded)
        LoadImage(11, LeftImage);
    if (RightLoaded)
        LoadImage(12, RightImage);
}

void _PairvexFrm::OnOpenLeftImage(wxCommandEvent&)
{
    if (!LoadImage(1, LeftImage))
        return;
    LeftLoaded = true;
    ResetOptions(2);
    Refresh();
}

void _PairvexFrm::OnOpenRightImage(wxCommandEvent&)
{
    if (!LoadImage(2, RightImage))
        return;
    RightLoaded = true;
    ResetOptions(2);
    Refresh();
}

void _PairvexFrm::OnCreate3DImage(wxCommandEvent&)
{
    ResetOptions(2);
    if (LeftLoaded && RightLoaded) {
        Image3DCreated = true;
        Refresh();
    }
}
