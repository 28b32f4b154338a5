#include "mainwindow/ImageWrite.h"

#include <wx/log.h>

#include "mainwindow/ImageOps.h"
#include "mainwindow/SafeFile.h"

bool WriteImageFile(wxImage& image, const wxString& name, StereoKind kind, int quality)
{
    wxLogNull quiet;
    if (!image.IsOk() || name.empty())
        return false;

    wxBitmapType type;
    if (kind == StereoJpeg) {
        type = wxBITMAP_TYPE_JPEG;
    } else if (kind == StereoPng) {
        type = wxBITMAP_TYPE_PNG;
    } else {
        // The format that the text after the last '.' names, as the toolkit
        // chooses it when saving by name.
        wxImageHandler* handler = wxImage::FindHandler(name.AfterLast('.').Lower(), wxBITMAP_TYPE_ANY);
        if (!handler)
            return false;
        type = handler->GetType();
    }
    if (!wxImage::FindHandler(type))
        return false;

    // Options go on an image of our own over the same pixels, so a picture
    // that shares its data with the composite is not copied for them.
    wxImage picture;
    if (IsPlainRgb(image) && !image.HasPalette())
        picture = wxImage(image.GetWidth(), image.GetHeight(), image.GetData(), true);
    else
        picture = image;
    picture.SetOption(wxIMAGE_OPTION_QUALITY, quality);

    return ReplaceFileWith(name, [&](const wxString& temporary) { return picture.SaveFile(temporary, type); });
}
