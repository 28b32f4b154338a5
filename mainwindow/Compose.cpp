// Temporary: the toolkit's own calls until the pipeline is written.
#include "mainwindow/Compose.h"

wxImage ScaleImage(const wxImage& image, int width, int height)
{
    return image.Scale(width, height, wxIMAGE_QUALITY_NORMAL);
}

wxImage RotateImage180(const wxImage& image)
{
    return image.Rotate90(true).Rotate90(true);
}

wxImage RotateImage(const wxImage& image, double angle)
{
    return image.Rotate(angle, wxPoint(0, 0), true, nullptr);
}

StereoKind StereoKindOf(const wxString& name)
{
    const wxString tail = name.Right(3);
    if (tail == wxT("jps"))
        return StereoJpeg;
    if (tail == wxT("pns"))
        return StereoPng;
    return StereoNone;
}

Composition ComposePipeline(const PairvexState&, int, StereoKind)
{
    return Composition();
}

bool BuildSaveImage(const PairvexState&, const Composition&, StereoKind, wxImage&)
{
    return false;
}

bool WriteImageFile(wxImage&, const wxString&, StereoKind, int)
{
    return false;
}

bool ComposeAndSave(const PairvexState&, const wxString&)
{
    return false;
}
