#include "mainwindow/ImageDecode.h"

#include <unistd.h>

#include "mainwindow/ImageHeader.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/ImageOps.h"
#include "mainwindow/JpegDecode.h"

bool ImageSizeWithinLimit(long long width, long long height)
{
    return RgbSizeOk(width, height) && width <= ImagePixelLimit() / height;
}

bool ImageSizeAccepted(long long width, long long height, ImageRefusal& refusal)
{
    if (width <= 0 || height <= 0) {
        refusal.kind = ImageRefusal::NoPixels;
        return false;
    }
    if (!ImageSizeWithinLimit(width, height)) {
        refusal.kind = ImageRefusal::TooLarge;
        refusal.width = width;
        refusal.height = height;
        return false;
    }
    return true;
}

FileStream::FileStream(int fd) : m_file(dup(fd))
{
    if (m_file.IsOpened())
        m_file.Seek(0);
    m_in.reset(new wxFileInputStream(m_file));
    m_buffered.reset(new wxBufferedInputStream(*m_in));
}

bool IsInProcessType(wxBitmapType type)
{
    return type == wxBITMAP_TYPE_PNG || type == wxBITMAP_TYPE_JPEG || type == wxBITMAP_TYPE_TIFF;
}

bool InProcessHandlerReads(wxBitmapType type, const unsigned char* head, std::size_t n)
{
    return type == wxBITMAP_TYPE_PNG ? IsPngMagic(head, n) : type == wxBITMAP_TYPE_JPEG ? IsJpegMagic(head, n)
                                                                                      : IsTiffMagic(head, n);
}

DecodeOutcome DecodeInProcess(int fd, wxBitmapType type, wxImage& image, ImageRefusal& refusal)
{
    // JPEG is decoded by libjpeg directly, which checks the size from the
    // header on its way and bounds the scans.
    if (type == wxBITMAP_TYPE_JPEG)
        return DecodeJpeg(fd, image, refusal);

    long long width = 0, height = 0;
    const bool known =
        type == wxBITMAP_TYPE_PNG ? ReadPngSize(fd, &width, &height) : ReadTiffSize(fd, &width, &height);
    if (known && !ImageSizeAccepted(width, height, refusal))
        return DecodeRefused;
    FileStream file(fd);
    if (!file.IsOk())
        return DecodeFailed;
    wxImage loaded;
    if (!loaded.LoadFile(file.Stream(), type, -1))
        return DecodeFailed;
    if (!ImageSizeAccepted(loaded.GetWidth(), loaded.GetHeight(), refusal))
        return DecodeRefused;
    image = loaded;
    return DecodeDone;
}
