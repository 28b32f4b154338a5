#include "mainwindow/ImageWrite.h"

#include <wx/log.h>

#include "mainwindow/ImageOps.h"
#include "mainwindow/SafeFile.h"

namespace {
// Far beyond any scanner or printer, and small enough for every writer's
// arithmetic (the BMP writer multiplies dots per centimetre by 100 in an int).
const long kMaxResolution = 1000000;
} // namespace

ImageResolution ResolutionOf(const wxImage& source)
{
    ImageResolution resolution;
    if (!source.IsOk())
        return resolution;
    const wxString names[] = {wxIMAGE_OPTION_RESOLUTION, wxIMAGE_OPTION_RESOLUTIONX, wxIMAGE_OPTION_RESOLUTIONY,
                              wxIMAGE_OPTION_RESOLUTIONUNIT};
    for (const wxString& name : names) {
        if (!source.HasOption(name))
            continue;
        const wxString value = source.GetOption(name);
        const long number = source.GetOptionInt(name);
        const bool usable = name == wxIMAGE_OPTION_RESOLUTIONUNIT
                                ? (number == wxIMAGE_RESOLUTION_NONE || number == wxIMAGE_RESOLUTION_INCHES ||
                                   number == wxIMAGE_RESOLUTION_CM)
                                : (number >= 0 && number <= kMaxResolution);
        if (!usable)
            return ImageResolution();
        resolution.options.emplace_back(name, value);
    }
    return resolution;
}

WriteResult WriteImageFile(wxImage& image, const wxString& name, StereoKind kind, int quality,
                           const ImageResolution& resolution)
{
    wxLogNull quiet;
    WriteResult refused;
    if (!image.IsOk()) {
        refused.outcome = WriteResult::NothingToWrite;
        return refused;
    }
    refused.outcome = WriteResult::NoWriter;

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
            return refused;
        type = handler->GetType();
    }
    if (!wxImage::FindHandler(type))
        return refused;

    // Options go on an image of our own over the same pixels, so a picture
    // that shares its data with the composite is not copied for them.
    wxImage picture;
    if (IsPlainRgb(image) && !image.HasPalette())
        picture = wxImage(image.GetWidth(), image.GetHeight(), image.GetData(), true);
    else
        picture = image;
    picture.SetOption(wxIMAGE_OPTION_QUALITY, quality);
    // Writing to a stream, the toolkit does not learn the file's name; its
    // save by name would set it, and the XPM writer names its array after it.
    picture.SetOption(wxIMAGE_OPTION_FILENAME, name);
    for (const auto& option : resolution.options)
        picture.SetOption(option.first, option.second);

    return ReplaceFileWith(name, [&](wxOutputStream& out) { return picture.SaveFile(out, type); });
}
