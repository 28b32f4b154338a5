// Writes a small picture in every format the toolkit writes (and a few it
// only reads) into the folder given, as starting points for the image
// fuzz target.
#include <cstdio>
#include <string>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/palette.h>

// Exits with 2 on a wrong argument count, with 1 when the toolkit fails to start or any seed fails
// to write, and with 0 otherwise; a failed seed is named on stderr and the remaining seeds are
// still tried.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    wxInitializer init;
    if (!init.IsOk())
        return 1;
    // The handlers must be registered before SaveFile can find a writer for each type.
    wxInitAllImageHandlers();
    wxLogNull quiet;
    const wxString folder = wxString::FromUTF8(argv[1]) + wxT("/");

    // Pixel values wrap through the cast to unsigned char: pixel 10 gets red 370 mod 256 = 114.
    wxImage rgb(7, 5, false);
    unsigned char* p = rgb.GetData();
    for (int i = 0; i < 7 * 5; ++i) {
        p[3 * i] = static_cast<unsigned char>(i * 37);
        p[3 * i + 1] = static_cast<unsigned char>(i * 11);
        p[3 * i + 2] = static_cast<unsigned char>(255 - i * 5);
    }
    wxImage alpha = rgb.Copy();
    alpha.InitAlpha();
    for (int i = 0; i < 7 * 5; ++i)
        alpha.GetAlpha()[i] = static_cast<unsigned char>(i * 7);
    // The four colours cycle by i % 4 across 6 columns, so each row starts two colours further on;
    // the same four go in as the palette.
    wxImage few(6, 4, false);
    unsigned char r[4] = {0, 255, 0, 40}, g[4] = {0, 0, 255, 80}, b[4] = {255, 0, 0, 120};
    for (int i = 0; i < 6 * 4; ++i)
        few.SetRGB(i % 6, i / 6, r[i % 4], g[i % 4], b[i % 4]);
    few.SetPalette(wxPalette(4, r, g, b));
    wxImage masked = few.Copy();
    // Blue is colour 0 of the cycle, so 6 of the 24 pixels match the mask.
    masked.SetMaskColour(0, 0, 255);

    struct Seed {
        const char* name;
        const wxImage* image;
        wxBitmapType type;
    };
    const Seed seeds[] = {
        {"rgb.bmp", &rgb, wxBITMAP_TYPE_BMP},   {"few.bmp", &few, wxBITMAP_TYPE_BMP},
        {"rgb.png", &rgb, wxBITMAP_TYPE_PNG},   {"alpha.png", &alpha, wxBITMAP_TYPE_PNG},
        {"rgb.jpg", &rgb, wxBITMAP_TYPE_JPEG},  {"rgb.tif", &rgb, wxBITMAP_TYPE_TIFF},
        {"few.gif", &few, wxBITMAP_TYPE_GIF},   {"masked.gif", &masked, wxBITMAP_TYPE_GIF},
        {"rgb.pnm", &rgb, wxBITMAP_TYPE_PNM},   {"rgb.pcx", &rgb, wxBITMAP_TYPE_PCX},
        {"few.pcx", &few, wxBITMAP_TYPE_PCX},   {"alpha.tga", &alpha, wxBITMAP_TYPE_TGA},
        {"masked.xpm", &masked, wxBITMAP_TYPE_XPM}, {"rgb.ico", &rgb, wxBITMAP_TYPE_ICO},
        {"alpha.cur", &alpha, wxBITMAP_TYPE_CUR},
    };
    int failed = 0;
    for (const Seed& seed : seeds) {
        if (!seed.image->SaveFile(folder + wxString::FromUTF8(seed.name), seed.type)) {
            std::fprintf(stderr, "could not write %s\n", seed.name);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
