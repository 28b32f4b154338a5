// Opening image files: every valid file gives exactly what the toolkit's own
// load gives; broken, hostile, oversized and odd files (FIFOs, folders,
// devices) fail cleanly, without a crash, a hang, an assertion or a change
// to the picture that was there.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <wx/filename.h>
#include <wx/ffile.h>
#include <wx/anidecod.h>
#include <wx/imaggif.h>
#include <wx/imagpng.h>
#include <wx/imagtiff.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/wfstream.h>

#include "HostileFiles.h"
#include "JpegFixture.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "ToolkitLoad.h"
#include "mainwindow/ImageHeader.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/IsolatedDecode.h"

namespace {

using Folder = TestFolder;

// A failed write ends only this helper, not the calling test, which goes on and checks whatever
// the file then holds.
void WriteBytes(const wxString& name, const std::string& bytes)
{
    ASSERT_TRUE(WriteFileBytes(name, bytes)) << name;
}

// A picture whose neighbouring pixels differ, with a few colours repeated
// so that palette formats have something to keep.
wxImage Pattern(int w, int h, int colours = 256 * 256 * 256)
{
    // The pixels are left uninitialised because the loop below writes all three bytes of every
    // pixel.
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    for (int i = 0; i < w * h; ++i) {
        // The index is multiplied as unsigned, so it wraps, and the result is reduced to `colours`
        // values; pixel 0 always gets v = 0 and so comes out black.
        const int v = (i * 2654435761u >> 8) % colours;
        p[3 * i] = static_cast<unsigned char>(v * 37);
        // Row and column are added to green and blue, so two pixels that draw the same v still
        // differ by where they sit.
        p[3 * i + 1] = static_cast<unsigned char>(v * 91 + i / w);
        p[3 * i + 2] = static_cast<unsigned char>(v * 13 + i % w);
    }
    return image;
}

wxImage WithAlpha(wxImage image)
{
    // Alpha is added first so that SetAlpha has a channel to write; values wrap through the byte
    // cast, e.g. x = 7, y = 0 gives 280, stored as 24.
    image.InitAlpha();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            image.SetAlpha(x, y, static_cast<unsigned char>(x * 40 + y * 7));
    return image;
}

wxImage WithPalette(wxImage image, int colours)
{
    // Every pixel of the given image is overwritten below; only its size is kept.
    std::vector<unsigned char> r(colours), g(colours), b(colours);
    for (int i = 0; i < colours; ++i) {
        r[i] = static_cast<unsigned char>(i * 37);
        g[i] = static_cast<unsigned char>(i * 91);
        b[i] = static_cast<unsigned char>(255 - i * 13);
    }
    unsigned char* p = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i) {
        // Pixel i takes palette entry i % colours, so each entry is used and the image holds no
        // colour outside the palette it carries.
        const int k = i % colours;
        p[3 * i] = r[k];
        p[3 * i + 1] = g[k];
        p[3 * i + 2] = b[k];
    }
    // The palette is attached so that palette writers such as 8-bit BMP, palette PNG, GIF and PCX
    // can keep these exact colours.
    image.SetPalette(wxPalette(colours, r.data(), g.data(), b.data()));
    return image;
}

// An interlaced RGBA PNG, which the toolkit does not write itself.
void WriteInterlacedPng(const wxString& name, int w, int h)
{
    // A failed open ends only this helper, and the caller's later load of the missing file fails.
    FILE* f = std::fopen(name.fn_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // Adam7 interlacing at 8 bits per RGBA sample is what makes this file different from the
    // toolkit's own PNGs.
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Four bytes per pixel, filled with a byte pattern that wraps, so neighbouring samples differ.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 29 + i / 7);
    std::vector<png_bytep> rows(h);
    for (int y = 0; y < h; ++y)
        rows[y] = pixels.data() + static_cast<size_t>(y) * w * 4;
    // The row pointers index into `pixels`, which must outlive png_write_png; the identity
    // transform writes them exactly as given.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// An RGB TIFF as libtiff writes it on request: "w8" BigTIFF, "wb"
// big-endian; the toolkit writes neither.
void WriteTiffKind(const wxString& name, const char* mode, int w, int h)
{
    // The mode string is passed straight to libtiff, which takes "8" for BigTIFF and "b" for
    // big-endian byte order.
    TIFF* tif = TIFFOpen(name.fn_str(), mode);
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A single strip holds every row, so the file has one strip of h rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i * 13 + y * 7);
        // TIFFWriteScanline returns 1 when the row is taken; rows are written in order from 0.
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    // The directory is written on close, so the file is only complete after this call.
    TIFFClose(tif);
}

void SaveAs(wxImage image, const wxString& name, wxBitmapType type)
{
    // Silences the toolkit's log while saving, so no message from the writer reaches a capture
    // that is open around the call.
    wxLogNull quiet;
    ASSERT_TRUE(image.SaveFile(name, type)) << name;
}

// The picture that was there before a failed open.
wxImage Sentinel()
{
    // Width 3 and height 2 are what the failing cases check afterwards to show the old picture
    // survived.
    return Pattern(3, 2);
}

void ExpectRefused(const wxString& name, wxBitmapType type = wxBITMAP_TYPE_ANY)
{
    SCOPED_TRACE(std::string(name.utf8_str().data()));
    wxImage image = Sentinel();
    // The data pointer is kept so a refusal can be shown to leave the same buffer, not merely one
    // of equal content.
    const unsigned char* before = image.GetData();
    wxLogNull quiet;
    EXPECT_FALSE(LoadImageFile(name, type, image));
    // An equal pointer means the failed load neither replaced the picture's data nor allocated new
    // data for it.
    EXPECT_EQ(image.GetData(), before);
    EXPECT_EQ(image.GetWidth(), 3);
}

// ---------------------------------------------------------------------------
// Valid files
// ---------------------------------------------------------------------------

TEST(ImageLoad, ValidFilesOfEveryFormatGiveTheToolkitsPicture)
{
    // Each file below is placed at folder.File(name).
    Folder folder;
    const wxImage rgb = Pattern(13, 9);
    // `option` and `value` are applied to a copy before saving when `option` is not empty,
    // selecting a writer variant such as 1-bit BMP or 16-bit PNG.
    struct Case {
        const char* name;
        wxImage image;
        wxBitmapType type;
        wxString option;
        int value;
    };
    // The mask colour is that of pixel (0, 0), one of the 8 palette colours, so every pixel
    // sharing it becomes transparent in formats that keep a mask.
    wxImage masked = WithPalette(Pattern(13, 9), 8);
    masked.SetMaskColour(masked.GetRed(0, 0), masked.GetGreen(0, 0), masked.GetBlue(0, 0));
    wxImage cursor = Pattern(32, 32);
    // Hotspot 5, 7 is stored by the cursor writer, so a matching load must also give back the
    // options.
    cursor.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 5);
    cursor.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 7);
    wxImage dpi = Pattern(13, 9);
    // Resolution of 300 by 240 per inch is saved by BMP, PNG and JPEG writers and must come back
    // through both loads alike.
    dpi.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_RESOLUTION_INCHES);
    dpi.SetOption(wxIMAGE_OPTION_RESOLUTIONX, 300);
    dpi.SetOption(wxIMAGE_OPTION_RESOLUTIONY, 240);
    const Case cases[] = {
        {"rgb.bmp", rgb, wxBITMAP_TYPE_BMP, wxString(), 0},
        {"dpi.bmp", dpi, wxBITMAP_TYPE_BMP, wxString(), 0},
        {"pal8.bmp", WithPalette(Pattern(13, 9), 16), wxBITMAP_TYPE_BMP, wxIMAGE_OPTION_BMP_FORMAT, wxBMP_8BPP_PALETTE},
        {"mono.bmp", rgb, wxBITMAP_TYPE_BMP, wxIMAGE_OPTION_BMP_FORMAT, wxBMP_1BPP},
        {"rgb.png", rgb, wxBITMAP_TYPE_PNG, wxString(), 0},
        {"dpi.png", dpi, wxBITMAP_TYPE_PNG, wxString(), 0},
        {"alpha.png", WithAlpha(Pattern(13, 9)), wxBITMAP_TYPE_PNG, wxString(), 0},
        {"grey.png", rgb, wxBITMAP_TYPE_PNG, wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_GREY},
        {"palette.png", WithPalette(Pattern(13, 9), 7), wxBITMAP_TYPE_PNG, wxIMAGE_OPTION_PNG_FORMAT,
         wxPNG_TYPE_PALETTE},
        {"deep.png", rgb, wxBITMAP_TYPE_PNG, wxIMAGE_OPTION_PNG_BITDEPTH, 16},
        {"masked.png", masked, wxBITMAP_TYPE_PNG, wxString(), 0},
        {"rgb.jpg", rgb, wxBITMAP_TYPE_JPEG, wxString(), 0},
        {"dpi.jpg", dpi, wxBITMAP_TYPE_JPEG, wxString(), 0},
        {"rgb.tif", rgb, wxBITMAP_TYPE_TIFF, wxString(), 0},
        {"alpha.tif", WithAlpha(Pattern(13, 9)), wxBITMAP_TYPE_TIFF, wxString(), 0},
        {"grey.tif", rgb, wxBITMAP_TYPE_TIFF, wxIMAGE_OPTION_TIFF_SAMPLESPERPIXEL, 1},
        {"palette.gif", WithPalette(Pattern(13, 9), 16), wxBITMAP_TYPE_GIF, wxString(), 0},
        {"masked.gif", masked, wxBITMAP_TYPE_GIF, wxString(), 0},
        {"rgb.pnm", rgb, wxBITMAP_TYPE_PNM, wxString(), 0},
        {"rgb.pcx", rgb, wxBITMAP_TYPE_PCX, wxString(), 0},
        {"palette.pcx", WithPalette(Pattern(13, 9), 16), wxBITMAP_TYPE_PCX, wxString(), 0},
        {"rgb.tga", rgb, wxBITMAP_TYPE_TGA, wxString(), 0},
        {"alpha.tga", WithAlpha(Pattern(13, 9)), wxBITMAP_TYPE_TGA, wxString(), 0},
        {"masked.xpm", masked, wxBITMAP_TYPE_XPM, wxString(), 0},
        {"icon.ico", Pattern(32, 32), wxBITMAP_TYPE_ICO, wxString(), 0},
        {"alpha.ico", WithAlpha(Pattern(16, 16)), wxBITMAP_TYPE_ICO, wxString(), 0},
        {"cursor.cur", cursor, wxBITMAP_TYPE_CUR, wxString(), 0},
    };
    // The image is copied so that the option set on it does not touch the shared case entries.
    for (const Case& c : cases) {
        wxImage image = c.image;
        if (!c.option.empty())
            image.SetOption(c.option, c.value);
        const wxString name = folder.File(c.name);
        SaveAs(image, name, c.type);
        // Compares the program's load of the file with the toolkit's own load of it.
        ExpectSameAsToolkit(name);
    }

    // Files the toolkit cannot write are built with the format libraries directly; here a
    // one-component grey JPEG of 21 x 10.
    WriteBytes(folder.File("grey.jpg"), EncodeJpeg(21, 10, 1, JCS_GRAYSCALE));
    ExpectSameAsToolkit(folder.File("grey.jpg"));
    WriteInterlacedPng(folder.File("interlaced.png"), 19, 11);
    ExpectSameAsToolkit(folder.File("interlaced.png"));
    // Mode "w8" gives a BigTIFF and "wb" a big-endian TIFF, both 17 x 6 RGB in one strip.
    WriteTiffKind(folder.File("big.tif"), "w8", 17, 6);
    ExpectSameAsToolkit(folder.File("big.tif"));
    WriteTiffKind(folder.File("motorola.tif"), "wb", 17, 6);
    ExpectSameAsToolkit(folder.File("motorola.tif"));
    // PNM kinds the toolkit does not write: grey and ASCII.
    WriteBytes(folder.File("grey.pgm"), std::string("P5\n# grey\n3 2\n255\n") + std::string("\x01\x80\xff\x00\x10\x20", 6));
    // The grey file holds 3 x 2 pixels at one byte each, so the six bytes after its header and
    // comment are exactly its samples.
    ExpectSameAsToolkit(folder.File("grey.pgm"));
    // P3 stores samples as decimal text: two pixels of three numbers each after the 2 x 1 size and
    // maximum 255.
    WriteBytes(folder.File("ascii.ppm"), "P3\n2 1\n255\n255 0 0  0 128 255\n");
    ExpectSameAsToolkit(folder.File("ascii.ppm"));
}

// The toolkit's load of a file it fails on, and ours: both fail, and every
// line the toolkit logged is logged again, in its order.
void ExpectFailsAsTheToolkit(const wxString& name, wxBitmapType type = wxBITMAP_TYPE_ANY)
{
    // Adds the file name to every failure reported below it.
    SCOPED_TRACE(std::string(name.utf8_str().data()));
    std::string toolkitSaid;
    {
        // This capture lives only inside the braces, so the toolkit's messages are taken apart
        // from the program's, which the second capture receives.
        LogCapture log;
        wxImage image;
        // Index -1 asks for the toolkit's default image in the file; the check requires the
        // toolkit to fail, or the comparison is meaningless.
        ASSERT_FALSE(image.LoadFile(name, type, -1));
        toolkitSaid = log.Text();
    }
    // An empty log from the toolkit would let the loop below pass without comparing anything.
    ASSERT_FALSE(toolkitSaid.empty());
    LogCapture log;
    wxImage image = Sentinel();
    EXPECT_FALSE(LoadImageFile(name, type, image));
    EXPECT_EQ(image.GetWidth(), 3);
    // Each line is searched for after the end of the previous match, so the toolkit's lines must
    // appear in the same order, with any extra lines of the program's allowed between them.
    size_t from = 0;
    for (size_t begin = 0, end; begin < toolkitSaid.size(); begin = end + 1) {
        end = toolkitSaid.find('\n', begin);
        // For a log "a\nb\n" the loop takes "a" and then "b".
        const std::string line = toolkitSaid.substr(begin, end - begin);
        const size_t at = log.Text().find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing: " << line << "\nlogged:\n" << log.Text();
        from = at + line.size();
    }
}

// JPEG as libjpeg writes it in the kinds the toolkit does not write itself.
TEST(ImageLoad, JpegKindsGiveTheToolkitsPicture)
{
    Folder folder;
    // Each of these helpers returns a tweak that EncodeJpeg receives as its last argument and
    // applies to the compressor's settings.
    auto colourSpace = [](J_COLOR_SPACE space) {
        return [space](jpeg_compress_struct& c) { jpeg_set_colorspace(&c, space); };
    };
    // Unit 0 gives only an aspect ratio, 1 dots per inch and 2 dots per centimetre, as JFIF
    // defines them.
    auto density = [](int unit, int x, int y) {
        return [unit, x, y](jpeg_compress_struct& c) {
            c.density_unit = static_cast<UINT8>(unit);
            c.X_density = static_cast<UINT16>(x);
            c.Y_density = static_cast<UINT16>(y);
        };
    };
    // The first component gets the given factors and the rest 1, so sampling(1, 1) keeps full
    // colour and sampling(4, 1) stores the others at a quarter of its horizontal resolution.
    auto sampling = [](int h, int v) {
        return [h, v](jpeg_compress_struct& c) {
            c.comp_info[0].h_samp_factor = h;
            c.comp_info[0].v_samp_factor = v;
            for (int i = 1; i < c.num_components; ++i)
                c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        };
    };
    // One scan per component, each whole: sequential, yet several scans.
    static jpeg_scan_info separate[3];
    for (int i = 0; i < 3; ++i)
        separate[i] = {1, {i, 0, 0, 0}, 0, 63, 0, 0};
    // `photo` and `progressive` are kept whole so the cut cases can take part of them.
    const std::string photo = EncodeJpeg(45, 31, 3, JCS_RGB);
    const std::string progressive = EncodeJpeg(45, 31, 3, JCS_RGB, Progressive);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"progressive.jpg", progressive},
        {"progressive-grey.jpg", EncodeJpeg(37, 22, 1, JCS_GRAYSCALE, Progressive)},
        {"adobe-cmyk.jpg", EncodeJpeg(29, 13, 4, JCS_CMYK, colourSpace(JCS_CMYK))},
        {"adobe-ycck.jpg", EncodeJpeg(29, 13, 4, JCS_CMYK)},
        {"progressive-ycck.jpg", EncodeJpeg(29, 13, 4, JCS_CMYK, Progressive)},
        {"stored-rgb.jpg", EncodeJpeg(29, 13, 3, JCS_RGB, colourSpace(JCS_RGB))},
        {"restart-every-block.jpg",
         EncodeJpeg(45, 31, 3, JCS_RGB, [](jpeg_compress_struct& c) { c.restart_interval = 1; })},
        {"restart-rows.jpg", EncodeJpeg(45, 31, 3, JCS_RGB,
                                        [](jpeg_compress_struct& c) {
                                            // A progressive file with a restart marker after each
                                            // row of blocks.
                                            jpeg_simple_progression(&c);
                                            c.restart_in_rows = 1;
                                        })},
        {"dots-per-cm.jpg", EncodeJpeg(20, 10, 3, JCS_RGB, density(2, 118, 40))},
        {"aspect-only.jpg", EncodeJpeg(20, 10, 3, JCS_RGB, density(0, 2, 1))},
        {"no-jfif.jpg",
         EncodeJpeg(20, 10, 3, JCS_RGB, [](jpeg_compress_struct& c) { c.write_JFIF_header = FALSE; })},
        {"full-colour.jpg", EncodeJpeg(45, 31, 3, JCS_RGB, sampling(1, 1))},
        {"wide-sampling.jpg", EncodeJpeg(45, 31, 3, JCS_RGB, sampling(4, 1))},
        {"tall-sampling.jpg", EncodeJpeg(45, 31, 3, JCS_RGB, sampling(1, 2))},
        {"separate-scans.jpg", EncodeJpeg(45, 31, 3, JCS_RGB,
                                          [](jpeg_compress_struct& c) {
                                              // Three scans, one per component, in place of
                                              // libjpeg's default single interleaved scan.
                                              c.scan_info = separate;
                                              c.num_scans = 3;
                                          })},
        {"arithmetic.jpg", EncodeJpeg(45, 31, 3, JCS_RGB, [](jpeg_compress_struct& c) { c.arith_code = TRUE; })},
        {"one-pixel.jpg", EncodeJpeg(1, 1, 3, JCS_RGB)},
        {"tall.jpg", EncodeJpeg(3, 300, 3, JCS_RGB)},
        // Cut files decode with the rest of the picture made up.
        {"cut.jpg", photo.substr(0, photo.size() * 2 / 3)},
        {"cut-progressive.jpg", progressive.substr(0, progressive.size() / 2)},
        {"junk-after-end.jpg", photo + std::string("\0junk\xff\xd8\xff", 8)},
    };
    // A CMYK source without a colour space tweak is stored as YCCK, libjpeg's default for four
    // components; JCS_RGB with colourSpace(JCS_RGB) stores RGB without conversion to YCbCr.
    for (const auto& c : cases) {
        const wxString name = folder.File(c.name);
        WriteBytes(name, c.bytes);
        ExpectSameAsToolkit(name);
        // Each file is checked both when the format is found from its content and when JPEG is
        // asked for.
        ExpectSameAsToolkit(name, wxBITMAP_TYPE_JPEG);
    }
}

TEST(ImageLoad, BrokenJpegsFailAsTheToolkitFails)
{
    Folder folder;
    const std::string photo = EncodeJpeg(16, 16, 3, JCS_RGB);
    // JpegSegments splits the file into its marked segments, each with its marker and byte range.
    std::vector<JpegSegment> segments = JpegSegments(photo);
    ASSERT_GE(segments.size(), 2u);
    // The second-to-last segment must be the scan (marker 0xDA), the one before the end marker.
    const JpegSegment& last = segments[segments.size() - 2];
    ASSERT_EQ(last.marker, 0xDA);
    // The scan's bytes alone, so it can be appended again to make a second scan.
    const std::string scan = photo.substr(last.begin, last.end - last.begin);
    const std::string cases[] = {
        // A second scan in a single-scan file, found only after the pixels.
        photo.substr(0, last.end) + scan + "\xff\xd9",
        // Two components: no colour space to turn into RGB.
        EncodeJpeg(16, 16, 2, JCS_UNKNOWN),
        // A frame and its tables, but no scan.
        photo.substr(0, last.begin) + "\xff\xd9",
        photo.substr(0, 40),
        std::string("\xff\xd8\xff\xc0\x00\x02\xff\xd9", 8),
        "\xff\xd8 no markers at all",
    };
    int index = 0;
    // Each case gets its own file, broken0.jpg onward, and must fail with the toolkit's messages,
    // whether found by content or asked for as JPEG.
    for (const std::string& bytes : cases) {
        const wxString name = folder.File(wxString::Format(wxT("broken%d.jpg"), index++));
        WriteBytes(name, bytes);
        ExpectFailsAsTheToolkit(name);
        ExpectFailsAsTheToolkit(name, wxBITMAP_TYPE_JPEG);
    }
}

TEST(ImageLoad, OneFormatAsTheStereoNamesAskForIt)
{
    Folder folder;
    // Both files hold ordinary JPEG and PNG data under the .jps and .pns names.
    SaveAs(Pattern(20, 6), folder.File("pair.jps"), wxBITMAP_TYPE_JPEG);
    SaveAs(Pattern(20, 6), folder.File("pair.pns"), wxBITMAP_TYPE_PNG);
    // The type is given explicitly for these names, and the result must match the toolkit's for
    // that type.
    ExpectSameAsToolkit(folder.File("pair.jps"), wxBITMAP_TYPE_JPEG);
    ExpectSameAsToolkit(folder.File("pair.pns"), wxBITMAP_TYPE_PNG);

    // Content of another kind is refused, as the toolkit refuses it.
    LogCapture log;
    wxImage image = Sentinel();
    // A PNG asked for as JPEG must fail and log both the JPEG complaint and the toolkit's closing
    // failure line.
    EXPECT_FALSE(LoadImageFile(folder.File("pair.pns"), wxBITMAP_TYPE_JPEG, image));
    EXPECT_TRUE(log.Holds("This is not a JPEG file.")) << log.Text();
    EXPECT_TRUE(log.Holds("Failed to load image from file")) << log.Text();
    // The old picture stays after the refusal.
    EXPECT_EQ(image.GetWidth(), 3);
}

TEST(ImageLoad, SymbolicLinkToAPictureIsFollowed)
{
    Folder folder;
    SaveAs(Pattern(5, 4), folder.File("real.png"), wxBITMAP_TYPE_PNG);
    // symlink takes the target first and the new link second; the link's name also ends in .png.
    ASSERT_EQ(symlink(folder.File("real.png").fn_str(), folder.File("link.png").fn_str()), 0);
    // The link must load as the picture it points to, exactly as the toolkit loads it.
    ExpectSameAsToolkit(folder.File("link.png"));
}

// ---------------------------------------------------------------------------
// Files that are no pictures at all
// ---------------------------------------------------------------------------

TEST(ImageLoad, OnlyRegularFilesAreOpened)
{
    Folder folder;
    // The FIFO carries a picture's name so that only its file kind, not its name, can make it
    // refused.
    const wxString fifo = folder.File("photo.jpg");
    ASSERT_EQ(mkfifo(fifo.fn_str(), 0600), 0);
    // No writer ever comes: an open that waited for one would hang here.
    LogCapture log;
    wxImage image = Sentinel();
    // Refused both when the format is to be detected and when JPEG is asked for.
    EXPECT_FALSE(LoadImageFile(fifo, wxBITMAP_TYPE_ANY, image));
    EXPECT_FALSE(LoadImageFile(fifo, wxBITMAP_TYPE_JPEG, image));
    // The program's own reason is matched by its exact text.
    EXPECT_TRUE(log.Holds("není soubor")) << log.Text();
    // One message for each open, led by the program's own reason.
    EXPECT_EQ(log.Records(), 2u) << log.Text();
    // The program's reason comes before the toolkit's general failure line in the log.
    EXPECT_LT(log.Text().find("není soubor"), log.Text().find("Failed to load image from file")) << log.Text();
    EXPECT_EQ(image.GetWidth(), 3);

    // A folder, two character devices (one empty, one endless), a missing file and an empty name
    // must all be refused with the old picture kept.
    ExpectRefused(folder.path);
    ExpectRefused(wxT("/dev/null"));
    ExpectRefused(wxT("/dev/zero"));
    ExpectRefused(folder.File("missing.png"));
    ExpectRefused(wxEmptyString);
}

TEST(ImageLoad, MissingFileSaysWhy)
{
    Folder folder;
    LogCapture log;
    // A fresh image here: only the logged reason is checked.
    wxImage image;
    EXPECT_FALSE(LoadImageFile(folder.File("missing.png"), wxBITMAP_TYPE_ANY, image));
    // The system's text for a missing file must reach the log along with the toolkit's failure
    // line.
    EXPECT_TRUE(log.Holds("No such file or directory")) << log.Text();
    EXPECT_TRUE(log.Holds("Failed to load image from file")) << log.Text();
}

// ---------------------------------------------------------------------------
// Damaged and hostile files
// ---------------------------------------------------------------------------

// A BMP header: file header, an info header of 40 bytes and no pixels.
std::string BmpHeader(int width, int height, int bits, int paletteEntries)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header, then 4 bytes per palette
    // entry; (0, 0, 4, 16) gives 54 + 64 = 118 bytes.
    std::string b(54 + 4 * paletteEntries, '\0');
    // Writes v little-endian over four bytes; a negative v is written in two's complement, so -5
    // becomes FB FF FF FF.
    auto put32 = [&b](size_t at, long long v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    // The file size field holds the real length.
    put32(2, static_cast<long long>(b.size()));
    // The pixel offset points at the file's end, so no pixel bytes follow the header and palette.
    put32(10, static_cast<long long>(b.size()));
    put32(14, 40);
    // Width at 18 and height at 22; a negative height is how a top-down BMP is marked.
    put32(18, width);
    put32(22, height);
    // Planes, a 16-bit field set to 1 through its low byte.
    b[26] = 1;
    // Bits per pixel; 7 in one case is no depth BMP defines.
    b[28] = static_cast<char>(bits);
    // Colours used, which may claim far more entries than the file holds, as 100000 does.
    put32(46, paletteEntries);
    return b;
}

TEST(ImageLoad, HostileFilesFailCleanly)
{
    Folder folder;
    const std::string cases[] = {
        "",
        "P",
        "P6\n1 1\n",                                  // no maximum: a division by zero in the decoder
        std::string("P6\n1 1\n0\n\x01\x02\x03", 12),  // maximum 0
        std::string("P5\n2 2\n0\n\x01\x02\x03\x04", 13),
        "P6\n-1 -1\n255\n",
        "P3\n99999999 99999999\n255\n",
        BmpHeader(0, 0, 4, 16),                       // 118 bytes claiming 0 x 0
        BmpHeader(-5, 3, 24, 0),
        BmpHeader(4, 4, 8, 100000),
        BmpHeader(4, 4, 7, 0),
        BmpHeader(100, 100, 24, 0),                   // no pixels at all
        std::string("GIF89a\0\0\0\0\0\0\0,\0\0\0\0\0\0\0\0\0", 23),
        "GIF89a\x05\x00\x05\x00\xf7\x00\x00",
        "/* XPM */\nstatic const char *x[] = {\n\"2 2 0 1\",\n\"..\",\n\"..\"};\n",
        "/* XPM */\nstatic const char *x[] = {\n\"-2 -2 1 1\",\n\". c #000000\",\n};\n",
        "/* XPM */\nstatic const char *x[] = {\n\"2 2 1 9\",\n\". c #000000\",\n\"..\"};\n",
        std::string("\0\0\1\0\1\0\0\0\0\0\1\0\x20\0\x28\0\0\0\x16\0\0\0", 22), // icon pointing at nothing
        std::string("\x0a\x05\x01\x08\0\0\0\0\xff\xff\xff\xff", 12),
        "\x89PNG\r\n\x1a\n",
        "\xff\xd8\xff",
        "II*\0",
        "RIFF\x04\0\0\0ACON",
        "FORM\0\0\0\x04ILBM",
    };
    int index = 0;
    for (const std::string& bytes : cases) {
        // Every case is named hostile<n>.jpg whatever its bytes, so the content and not the name
        // meets the decoder.
        const wxString name = folder.File("hostile") + wxString::Format(wxT("%d.jpg"), index++);
        WriteBytes(name, bytes);
        // Each must fail with the old picture kept and the log silenced.
        ExpectRefused(name);
    }
}

// Files of a few bytes to a megabyte whose decoders would work for seconds
// to minutes, or complain a million times: each ends at once, opened or
// refused, with one message of a few lines, under the children's own time.
TEST(ImageLoad, SmallFilesAnnouncingHugeWorkEndAtOnceWithOneMessage)
{
    // Sets the time limit to 0, the same value the decoder-trap test restores when it ends.
    SetIsolatedDecodeTimeLimit(0);
    Folder folder;
    // One expected message shared by the cases that announce far more data than they hold.
    const std::string damaged = "je poškozený: jeho záhlaví ohlašuje mnohem víc obrazových dat";
    const struct {
        const char* name;
        std::string bytes;
        // Width and height of the picture that must open; 0 x 0 means the open must fail.
        int width, height; // 0 x 0 for refused
        // Text the log must hold, or nullptr when only the size and message bounds are checked.
        const char* said;
    } cases[] = {
        {"TIFF whose strip list libtiff fills in", TiffWithAShortStripList(5), 0, 0, "kratší, než obraz potřebuje"},
        {"TIFF in a JPEG tile of 99 scans", TiffWithAJpegTileOfManyScans(), 0, 0, "víc než 18 průchodů"},
        {"PNG of 80,000 chunks with wrong checksums", PngWithBadChecksums(80000), 1, 1,
         "byl otevřen, dekodér ale hlásil potíže:\nruBy: CRC error\nDalších hlášení dekodéru: 79999."},
        {"PCX of three planes of 65535 bytes a row", PcxOfWideRows(), 0, 0, damaged.c_str()},
        {"animated cursor of 60 million steps", AniOfManySteps(), 0, 0, damaged.c_str()},
        {"ILBM of 255 planes at 4096 x 4096", IffOfManyPlanes(4096), 0, 0, damaged.c_str()},
        {"ILBM of 255 planes at 8192 x 8192", IffOfManyPlanes(8192), 0, 0, damaged.c_str()},
        {"GIF whose hidden frames fill 16384 x 16384", GifWithHiddenFrames(), 1, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("hostile");
        WriteBytes(name, c.bytes);
        LogCapture log;
        wxImage image = Sentinel();
        // Success is expected exactly when the case gives a width.
        EXPECT_EQ(LoadImageFile(name, wxBITMAP_TYPE_ANY, image), c.width > 0);
        // On refusal the old 3 x 2 picture must remain.
        EXPECT_EQ(image.GetWidth(), c.width > 0 ? c.width : 3);
        EXPECT_EQ(image.GetHeight(), c.width > 0 ? c.height : 2);
        if (c.said) {
            // The PNG case's expected text names one complaint and the number 79999, one less than
            // its 80000 chunks.
            EXPECT_TRUE(log.Holds(c.said)) << log.Text();
        }
        // However many complaints the decoder makes, at most one log record and under 1000 bytes
        // of text may come out.
        EXPECT_LE(log.Records(), 1u) << log.Text();
        EXPECT_LT(log.Text().size(), 1000u) << log.Text();
    }
}

// Every single-byte change of a small valid file: whatever the decoder makes
// of it, this process survives and the result is either a sound picture or
// a refusal.
void SweepCorruptions(const wxString& name, const std::string& original)
{
    // Each byte position gets three changed values in turn, so a file of n bytes is opened 3n
    // times.
    for (size_t at = 0; at < original.size(); ++at) {
        for (unsigned char change : {0x00, 0xFF, 0x80}) {
            std::string bytes = original;
            // The byte is XORed with 0x55, 0xAA or 0xD5, never 0, so it always changes; 'G' (0x47)
            // becomes 0x12, 0xED and 0x92.
            bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ change ^ 0x55);
            WriteBytes(name, bytes);
            wxImage image = Sentinel();
            wxLogNull quiet;
            // Success must give a valid picture with positive size, while failure must leave the
            // old 3 x 2 picture.
            if (LoadImageFile(name, wxBITMAP_TYPE_ANY, image)) {
                // An invalid picture ends the whole sweep here, since later loads would only add
                // noise.
                ASSERT_TRUE(image.IsOk());
                EXPECT_GT(image.GetWidth(), 0);
                EXPECT_GT(image.GetHeight(), 0);
            } else {
                EXPECT_EQ(image.GetWidth(), 3);
            }
        }
    }
}

TEST(ImageLoad, CorruptedGifsNeverTakeTheProgramDown)
{
    Folder folder;
    const wxString good = folder.File("good.gif");
    // A 9 x 7 picture of 5 colours, saved by the toolkit as the file to damage.
    SaveAs(WithPalette(Pattern(9, 7), 5), good, wxBITMAP_TYPE_GIF);
    SweepCorruptions(folder.File("bad.gif"), ReadFileBytes(good));
}

TEST(ImageLoad, CorruptedBmpAndPcxFilesNeverTakeTheProgramDown)
{
    Folder folder;
    SaveAs(WithPalette(Pattern(6, 3), 4), folder.File("good.bmp"), wxBITMAP_TYPE_BMP);
    // Only the first 80 bytes are kept, so every damaged BMP is also short and the sweep stays
    // small.
    SweepCorruptions(folder.File("bad.bmp"), ReadFileBytes(folder.File("good.bmp")).substr(0, 80));
    SaveAs(Pattern(4, 3), folder.File("good.pcx"), wxBITMAP_TYPE_PCX);
    // The first 128 bytes are the PCX header, so each damaged file is a header with no pixel data.
    SweepCorruptions(folder.File("bad.pcx"), ReadFileBytes(folder.File("good.pcx")).substr(0, 128));
}

// ---------------------------------------------------------------------------
// Honest files the toolkit's decoders read wrong
// ---------------------------------------------------------------------------

// A binary PNM of two bytes a sample, big-endian.
std::string DeepPnm(const std::string& header, const std::vector<unsigned>& samples)
{
    // Each sample is two bytes, high first: 65534 becomes FF FE.
    std::string bytes = header;
    for (unsigned v : samples) {
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v & 255);
    }
    return bytes;
}

// The same samples in ASCII, which the toolkit scales to 8 bits itself.
std::string AsciiPnm(char kind, int w, int h, unsigned maxval, const std::vector<unsigned>& samples)
{
    // AsciiPnm('3', 1, 1, 1023, {1, 2, 1023}) gives "P3\n1 1\n1023\n1 2 1023 \n".
    std::string bytes = std::string("P") + kind + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                        std::to_string(maxval) + "\n";
    for (unsigned v : samples)
        bytes += std::to_string(v) + " ";
    return bytes + "\n";
}

TEST(ImageLoad, DeepPnmOpensScaledAsTheToolkitScalesAsciiSamples)
{
    Folder folder;
    // Written out once: 0, the maximum, half of it, and the steps near both.
    const wxString exact = folder.File("exact.ppm");
    // Six samples make the two pixels of a 2 x 1 P6 at maximum 65535.
    WriteBytes(exact, DeepPnm("P6\n2 1\n65535\n", {0, 65535, 32768, 257, 256, 65534}));
    wxImage image;
    ASSERT_TRUE(LoadImageFile(exact, wxBITMAP_TYPE_ANY, image));
    ASSERT_EQ(image.GetWidth(), 2);
    // These agree with v * 255 / 65535 rounded down: 32768 gives 127, 257 gives 1, 256 gives 0 and
    // 65534 gives 254.
    const unsigned char expected[] = {0, 255, 127, 1, 0, 254};
    EXPECT_EQ(0, std::memcmp(image.GetData(), expected, sizeof expected));
    // The picture must be recorded as PNM, as the toolkit's loader would record it.
    EXPECT_EQ(image.GetType(), wxBITMAP_TYPE_PNM);

    std::vector<unsigned> samples;
    // 105 samples: 7 x 5 pixels of three samples.
    for (unsigned i = 0; i < 7 * 5 * 3; ++i)
        samples.push_back(i * 2654435761u % 65536);
    // Reduces each sample modulo maxval + 1 so that none exceeds the header's maximum.
    const auto within = [&samples](unsigned maxval) {
        std::vector<unsigned> v;
        for (unsigned s : samples)
            v.push_back(s % (maxval + 1));
        return v;
    };
    const std::vector<unsigned> deep = within(65535);
    // The first 35 samples, one per pixel, for the grey P5.
    const std::vector<unsigned> grey(deep.begin(), deep.begin() + 35);
    const struct {
        const char* name;
        std::string deep;
        std::string ascii;
    } cases[] = {
        {"P6 of 16 bits", DeepPnm("P6\n7 5\n65535\n", deep), AsciiPnm('3', 7, 5, 65535, deep)},
        {"P5 of 16 bits", DeepPnm("P5\n7 5\n65535\n", grey), AsciiPnm('2', 7, 5, 65535, grey)},
        {"P6 of maximum 1023", DeepPnm("P6\n7 5\n1023\n", within(1023)), AsciiPnm('3', 7, 5, 1023, within(1023))},
        // The header as the toolkit reads it: the rest of the first line
        // and comment lines passed over.
        {"P6 of maximum 256 with comments", DeepPnm("P6 raw\n# by hand\n7 5\n# deep\n256\n", within(256)),
         AsciiPnm('3', 7, 5, 256, within(256))},
    };
    // A maximum of 256 or more puts two bytes in each binary sample, so even 256 takes this path,
    // while the ASCII twin is scaled by the toolkit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString deepName = folder.File("deep.pnm"), asciiName = folder.File("ascii.pnm");
        WriteBytes(deepName, c.deep);
        WriteBytes(asciiName, c.ascii);
        wxImage got, expectedImage;
        ASSERT_TRUE(LoadImageFile(deepName, wxBITMAP_TYPE_ANY, got));
        // The toolkit's load of the ASCII twin is the reference picture.
        ASSERT_TRUE(expectedImage.LoadFile(asciiName, wxBITMAP_TYPE_PNM));
        ExpectSameImage(got, expectedImage);
        // Asked for as PNM, the same.
        ASSERT_TRUE(LoadImageFile(deepName, wxBITMAP_TYPE_PNM, got));
        ExpectSameImage(got, expectedImage);
    }

    // Cut short: a P6 keeps what it holds, a P5 fails, as with one byte a
    // sample.
    const wxString cut = folder.File("cut.ppm");
    // A 2 x 1 P6 needs six samples; only three, one white pixel, are written.
    WriteBytes(cut, DeepPnm("P6\n2 1\n65535\n", {65535, 65535, 65535}));
    ASSERT_TRUE(LoadImageFile(cut, wxBITMAP_TYPE_ANY, image));
    // The first pixel keeps its white and the missing second pixel is black.
    const unsigned char kept[] = {255, 255, 255, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(image.GetData(), kept, sizeof kept));
    // A 2 x 1 P5 needs two samples, and only one is written.
    WriteBytes(cut, DeepPnm("P5\n2 1\n65535\n", {65535}));
    LogCapture log;
    EXPECT_FALSE(LoadImageFile(cut, wxBITMAP_TYPE_ANY, image));
    EXPECT_TRUE(log.Holds("PNM: File seems truncated.")) << log.Text();

    // Binary samples up to 255 and ASCII ones stay the toolkit's.
    for (const std::string& bytes : {std::string("P6\n1 1\n100\n\x10\x40\x64", 14), AsciiPnm('3', 1, 1, 1023, {1, 2, 1023})}) {
        WriteBytes(cut, bytes);
        ExpectSameAsToolkit(cut);
    }
}

TEST(ImageLoad, TgaWithAnOriginOpensAtItsSize)
{
    Folder folder;
    const wxString plain = folder.File("plain.tga");
    // The toolkit writes both files, one without and one with alpha, at 30 x 20.
    SaveAs(Pattern(30, 20), plain, wxBITMAP_TYPE_TGA);
    SaveAs(WithAlpha(Pattern(30, 20)), folder.File("alpha.tga"), wxBITMAP_TYPE_TGA);
    struct Case {
        const char* name;
        const char* file;
        unsigned x, y;
    };
    const Case cases[] = {
        {"inside the picture", "plain.tga", 7, 5},
        {"beyond its width", "plain.tga", 300, 0},
        {"beyond its height, with alpha", "alpha.tga", 0, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxImage expected;
        // The reference picture is the toolkit's load of the unchanged file.
        ASSERT_TRUE(expected.LoadFile(folder.File(c.file), wxBITMAP_TYPE_TGA));
        std::string bytes = ReadFileBytes(folder.File(c.file));
        // The x origin sits at bytes 8 and 9 and the y origin at 10 and 11, low byte first; 300 is
        // written as 2C 01 and 65535 as FF FF.
        bytes[8] = static_cast<char>(c.x & 255);
        bytes[9] = static_cast<char>(c.x >> 8);
        bytes[10] = static_cast<char>(c.y & 255);
        bytes[11] = static_cast<char>(c.y >> 8);
        const wxString name = folder.File("origin.tga");
        WriteBytes(name, bytes);
        // Detected or asked for as TGA, the changed file must open as the unchanged one did.
        for (const wxBitmapType type : {wxBITMAP_TYPE_ANY, wxBITMAP_TYPE_TGA}) {
            wxImage got;
            ASSERT_TRUE(LoadImageFile(name, type, got));
            ExpectSameImage(got, expected);
        }
    }
}

// ---------------------------------------------------------------------------
// GIF: the frame shown, and only that one, decoded
// ---------------------------------------------------------------------------

// A GIF's header and logical screen, with a global palette of 256 colours.
std::string GifHeader(const char* version, unsigned w, unsigned h)
{
    // "GIF" followed by the version, "89a" or "87a".
    std::string f = std::string("GIF") + version;
    Le16(f, w);
    Le16(f, h);
    // Packed screen field: a global palette is present and has 2^(7+1) = 256 entries, matching the
    // loop below.
    f += '\xF7';
    // Background colour index and aspect ratio, both zero.
    f += std::string(2, '\0');
    // 256 RGB triples; i * 7 wraps through the char cast.
    for (int i = 0; i < 256; ++i)
        f += std::string{static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 7)};
    return f;
}

// An extension block: its label and `data` in sub-blocks.
std::string GifExtension(unsigned char label, const std::string& data)
{
    // '!' opens an extension in GIF.
    std::string f = "!";
    f += static_cast<char>(label);
    // Data goes in sub-blocks of at most 255 bytes, each led by its length; 300 bytes become one
    // block of 255 and one of 45.
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        f += static_cast<char>(n);
        f += data.substr(i, n);
    }
    // A zero-length sub-block ends the extension, so empty data gives just '!', the label and a
    // zero byte.
    return f + '\0';
}

// A graphic control extension, with a transparent colour or none (-1).
std::string GifControl(int transparent)
{
    // Four bytes: packed flags, a delay of 10 (low byte first) and the transparent index.
    std::string data("\x00\x0A\x00", 3);
    // Bit 0 of the flags marks the transparent index as in use.
    data[0] = transparent >= 0 ? 1 : 0;
    data += static_cast<char>(transparent >= 0 ? transparent : 0);
    return GifExtension(0xF9, data);
}

// An image of w x h pixels, colour (x * 3 + y * 5 + seed) % 256, a code
// for each pixel; with a local palette of its own when `local`.
std::string GifImage(unsigned w, unsigned h, unsigned seed, bool local, bool interlaced = false)
{
    // ',' opens an image descriptor.
    std::string f = ",";
    // Left and top are both 0.
    Le32(f, 0);
    Le16(f, w);
    Le16(f, h);
    // 0x87 marks a local palette of 256 entries; 0x40 marks interlaced rows.
    f += static_cast<char>((local ? 0x87 : 0) | (interlaced ? 0x40 : 0));
    for (int i = 0; local && i < 256; ++i)
        f += std::string{static_cast<char>(i * 3 + seed), static_cast<char>(i), static_cast<char>(255 - i)};
    GifCodes codes;
    // With an LZW minimum code size of 8, written below, code 256 clears the table and 257 ends
    // the data.
    codes.Put(256, 9);
    for (unsigned i = 0; i < w * h; ++i) {
        // Pixel i = y * w + x gets colour (x * 3 + y * 5 + seed) % 256, sent as a literal 9-bit
        // code.
        codes.Put(static_cast<int>((i % w * 3 + i / w * 5 + seed) % 256), 9);
        // A clear every 200 pixels keeps the decoder's table below 512 entries (258 + 199 = 457),
        // so 9-bit codes stay valid throughout.
        if (i % 200 == 199)
            codes.Put(256, 9);
    }
    codes.Put(257, 9);
    return f + '\x08' + codes.Blocks();
}

TEST(ImageLoad, GifsGiveTheToolkitsFirstFrame)
{
    Folder folder;
    // A 9 x 6 screen whose first frame uses the global palette.
    const std::string opening = GifHeader("89a", 9, 6) + GifImage(9, 6, 0, false);
    // A following frame without transparency, using its own palette.
    const std::string second = GifControl(-1) + GifImage(9, 6, 40, true);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one picture", opening + ";"},
        {"an animation with comments and a loop",
         GifHeader("89a", 9, 6) + GifExtension(0xFF, "NETSCAPE2.0") + GifExtension(0xFE, "first, ") +
             GifExtension(0xFE, "and more") + GifControl(3) + GifImage(9, 6, 0, false) + GifExtension(0xFE, "later") +
             second + second + ";"},
        {"an interlaced first frame in its own colours, larger than the screen",
         GifHeader("89a", 5, 4) + GifControl(-1) + GifImage(9, 6, 7, true, true) + GifImage(5, 4, 1, false) + ";"},
        {"GIF87a of two pictures", GifHeader("87a", 9, 6) + GifImage(9, 6, 2, true) + GifImage(9, 6, 3, false) + ";"},
        {"no end mark", opening + second},
        {"cut within the second frame's data", opening + second.substr(0, second.size() - 20)},
        {"bytes of no block between the frames", opening + "\x01\x02" + second + ";"},
    };
    // Each file must match the toolkit whether detected or asked for as GIF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("picture.gif");
        WriteBytes(name, c.bytes);
        ExpectSameAsToolkit(name);
        ExpectSameAsToolkit(name, wxBITMAP_TYPE_GIF);
    }

    // The toolkit's own writer, a picture with a comment and an animation.
    wxImage commented = WithPalette(Pattern(13, 9), 16);
    // A comment extension written by the toolkit itself.
    commented.SetOption(wxIMAGE_OPTION_GIF_COMMENT, wxT("stereo"));
    SaveAs(commented, folder.File("written.gif"), wxBITMAP_TYPE_GIF);
    ExpectSameAsToolkit(folder.File("written.gif"));
    wxImageArray frames;
    // Frames of 2, 3 and 4 distinct values, each given an 8-entry palette.
    for (int i = 0; i < 3; ++i)
        frames.Add(WithPalette(Pattern(13, 9, i + 2), 8));
    {
        // The stream is closed at the end of this scope, before the file is read back.
        wxFileOutputStream out(folder.File("animation.gif"));
        ASSERT_TRUE(wxGIFHandler().SaveAnimation(frames, &out, false, 100));
    }
    ExpectSameAsToolkit(folder.File("animation.gif"));

    // A later frame the toolkit refuses no longer takes the shown one with
    // it: the file opens as its first picture alone would.
    const std::string first = GifHeader("89a", 9, 6) + GifControl(5) + GifImage(9, 6, 0, false);
    const wxString broken = folder.File("broken.gif"), alone = folder.File("alone.gif");
    // A 90 x 60 frame on a 9 x 6 screen follows the first one.
    WriteBytes(broken, first + GifImage(90, 60, 1, false) + ";");
    WriteBytes(alone, first + ";");
    wxImage expected, got;
    {
        wxLogNull quiet;
        // The toolkit refuses the whole file, as its checks here confirm, while it opens the first
        // frame alone.
        ASSERT_FALSE(expected.LoadFile(broken, wxBITMAP_TYPE_GIF));
        ASSERT_TRUE(expected.LoadFile(alone, wxBITMAP_TYPE_GIF));
    }
    // The program must open the broken file as the toolkit opens the single-frame one.
    ASSERT_TRUE(LoadImageFile(broken, wxBITMAP_TYPE_ANY, got));
    ExpectSameImage(got, expected);
}

// ---------------------------------------------------------------------------
// Pictures too large to open
// ---------------------------------------------------------------------------

void PutBe32(std::string& bytes, size_t at, unsigned v)
{
    // Big-endian, as PNG stores numbers: 26700 is written as 00 00 68 4C.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// A real PNG whose header claims another size (its pixels stay small).
std::string PngClaiming(unsigned width, unsigned height)
{
    // A scratch folder of its own, used only to make and read back the small file.
    Folder folder;
    wxImage image = Pattern(4, 4);
    image.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_GREY_RED);
    SaveAs(image, folder.File("small.png"), wxBITMAP_TYPE_PNG);
    std::string bytes = ReadFileBytes(folder.File("small.png"));
    // After the 8-byte signature and the chunk's length and type, IHDR's width sits at 16 and
    // height at 20.
    PutBe32(bytes, 16, width);
    PutBe32(bytes, 20, height);
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
    // just after them at 29, so the changed header still passes its check.
    PutBe32(bytes, 29, static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17)));
    return bytes;
}

// A real little-endian TIFF whose first directory claims another size.
std::string TiffClaiming(unsigned width, unsigned height)
{
    Folder folder;
    SaveAs(Pattern(8, 8), folder.File("small.tif"), wxBITMAP_TYPE_TIFF);
    std::string bytes = ReadFileBytes(folder.File("small.tif"));
    // Only a little-endian TIFF fits the reading below.
    EXPECT_EQ(bytes.substr(0, 2), "II");
    // Reads n bytes at `at` as a little-endian number, last byte first.
    auto le = [&bytes](size_t at, int n) {
        unsigned v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    // Byte 4 holds the offset of the first directory.
    const unsigned ifd = le(4, 4);
    const unsigned entries = le(ifd, 2);
    for (unsigned e = 0; e < entries; ++e) {
        // Entries are 12 bytes each, after the directory's 2-byte count.
        const size_t at = ifd + 2 + 12 * e;
        const unsigned tag = le(at, 2);
        // Only width (256) and length (257) are changed.
        if (tag != 256 && tag != 257)
            continue;
        const unsigned value = tag == 256 ? width : height;
        // The entry's type becomes LONG so that a value above 65535 fits into its four value
        // bytes.
        bytes[at + 2] = 4; // LONG
        bytes[at + 3] = 0;
        for (int i = 0; i < 4; ++i)
            bytes[at + 8 + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

TEST(ImageLoad, PictureTooLargeIsRefusedFromItsHeaderNamingTheSize)
{
    Folder folder;
    std::string gif = "GIF89a";
    // Width and height 0xFFFF each, then a packed field marking a global palette of 2 entries,
    // background and aspect zero.
    gif += std::string("\xff\xff\xff\xff\x80\x00\x00", 7);
    // The two palette colours, six zero bytes.
    gif += std::string(3 * 2, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* size;
    };
    const Case cases[] = {
        {"bomb.png", PngClaiming(26700, 26700), "26700 x 26700"},
        {"bomb.jpg", JpegClaimingSize(EncodeJpeg(8, 8, 3, JCS_RGB), 60000, 50000), "60000 x 50000"},
        {"bomb.tif", TiffClaiming(70000, 70000), "70000 x 70000"},
        {"bomb.bmp", BmpHeader(100000, -100000, 24, 0), "100000 x 100000"},
        {"bomb.gif", gif, "65535 x 65535"},
        {"bomb.ppm", "P6\n30000 30000\n255\n", "30000 x 30000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File(c.name);
        WriteBytes(name, c.bytes);
        LogCapture log;
        wxImage image = Sentinel();
        EXPECT_FALSE(LoadImageFile(name, wxBITMAP_TYPE_ANY, image));
        // The log must name the claimed size.
        EXPECT_TRUE(log.Holds(c.size)) << log.Text();
        EXPECT_TRUE(log.Holds("Failed to load image from file")) << log.Text();
        EXPECT_EQ(image.GetWidth(), 3);
        long long w = 0, h = 0;
        const int fd = open(name.fn_str(), O_RDONLY);
        // The header reader must find the claimed size from the file itself.
        EXPECT_TRUE(ReadImageHeaderSize(fd, &w, &h));
        close(fd);
        // The product is above the default limit, so each case is refused for its size alone.
        EXPECT_GT(w * h, kDefaultImagePixelLimit);
    }
}

TEST(ImageLoad, LargestAcceptedPictureSizeIsTheLimit)
{
    Folder folder;
    // 20 x 10 makes exactly 200 pixels.
    SaveAs(Pattern(20, 10), folder.File("p.png"), wxBITMAP_TYPE_PNG);
    SaveAs(Pattern(20, 10), folder.File("p.bmp"), wxBITMAP_TYPE_BMP);
    SaveAs(Pattern(20, 10), folder.File("p.xpm"), wxBITMAP_TYPE_XPM);
    for (const char* file : {"p.png", "p.bmp", "p.xpm"}) {
        SCOPED_TRACE(file);
        wxImage image;
        // A limit equal to the pixel count still accepts the picture.
        SetImagePixelLimit(200);
        EXPECT_TRUE(LoadImageFile(folder.File(file), wxBITMAP_TYPE_ANY, image));
        // One pixel under it refuses the picture and names its size.
        SetImagePixelLimit(199);
        LogCapture log;
        EXPECT_FALSE(LoadImageFile(folder.File(file), wxBITMAP_TYPE_ANY, image));
        EXPECT_TRUE(log.Holds("20 x 10")) << log.Text();
        // The default is restored after each file so that later tests run under it.
        SetImagePixelLimit(kDefaultImagePixelLimit);
    }
}

// ---------------------------------------------------------------------------
// A decoder that crashes, hangs, asserts or complains
// ---------------------------------------------------------------------------

enum Trap { TrapCrash, TrapAbort, TrapHang, TrapAssert, TrapComplain, TrapHuge, TrapFlood };

// A handler that recognises files starting with its magic and then does
// what a broken decoder might do.
class TrapHandler : public wxImageHandler {
public:
    TrapHandler(Trap trap, const char* magic) : m_trap(trap), m_magic(magic)
    {
        // Each trap gets its own name, needed to remove it again.
        SetName(wxString::Format(wxT("trap %s"), magic));
        SetExtension(wxT("trap"));
        // Each trap gets a distinct type, so it can also be asked for by type.
        SetType(static_cast<wxBitmapType>(56 + static_cast<int>(trap)));
    }

    // The stream is never read; the trap's behaviour alone decides the result.
    bool LoadFile(wxImage* image, wxInputStream&, bool, int) override
    {
        switch (m_trap) {
        case TrapCrash:
            // Raises the signal directly rather than making a bad access.
            raise(SIGSEGV);
            break;
        case TrapAbort:
            abort();
        case TrapHang:
            // Waits for signals forever, so the open only ends if the process running it is
            // stopped.
            for (;;)
                pause();
        case TrapAssert:
            // A toolkit assertion from inside the decoder.
            wxFAIL_MSG("decoder assertion");
            break;
        case TrapComplain:
            wxLogError(wxT("the decoder says no"));
            return false;
        case TrapFlood:
            // As libtiff does for every strip of a damaged file; the
            // search then says that no handler took the file.
            for (int i = 0; i < 5000; ++i)
                wxLogError(wxT("the decoder fails on piece %d"), i);
            return false;
        case TrapHuge:
            // 30 x 20 is 600 pixels, above the 500-pixel limit the test sets.
            image->Create(30, 20);
            return true;
        }
        return false;
    }

protected:
    bool DoCanRead(wxInputStream& stream) override
    {
        // Zeroed so that a short read compares against zeros and cannot match.
        char head[8] = {};
        // Every magic used is 8 characters, filling `head` exactly.
        stream.Read(head, std::strlen(m_magic));
        return std::memcmp(head, m_magic, std::strlen(m_magic)) == 0;
    }

private:
    Trap m_trap;
    const char* m_magic;
};

TEST(ImageLoad, ADecoderThatCrashesHangsOrAssertsOnlyFailsThatOpen)
{
    Folder folder;
    struct Case {
        Trap trap;
        const char* magic;
        const char* message;
    };
    const Case cases[] = {
        {TrapCrash, "TRAPSEGV", "poškozený"},
        {TrapAbort, "TRAPABRT", "poškozený"},
        {TrapHang, "TRAPHANG", "příliš dlouho"},
        {TrapAssert, "TRAPASRT", "poškozený"},
        {TrapComplain, "TRAPSAYS", "the decoder says no"},
        {TrapHuge, "TRAPHUGE", "30 x 20"},
        {TrapFlood, "TRAPLOUD", "the decoder fails on piece 2\nDalších hlášení dekodéru: 4998."},
    };
    // The time limit is what ends the hanging trap.
    SetIsolatedDecodeTimeLimit(400);
    // Lower than TrapHuge's 600 pixels, so its picture is refused and its size logged.
    SetImagePixelLimit(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        // The toolkit's handler list takes the handler, and RemoveHandler deletes it at the end of
        // the loop.
        TrapHandler* handler = new TrapHandler(c.trap, c.magic);
        // The name is kept to remove the handler by it later.
        const wxString handlerName = handler->GetName();
        wxImage::AddHandler(handler);
        const wxString name = folder.File("trap.png");
        // The file is named .png while its bytes start with this trap's magic.
        WriteBytes(name, std::string(c.magic) + std::string(64, 'x'));
        {
            LogCapture log;
            wxImage image = Sentinel();
            EXPECT_FALSE(LoadImageFile(name, wxBITMAP_TYPE_ANY, image));
            EXPECT_TRUE(log.Holds(c.message)) << log.Text();
            EXPECT_TRUE(log.Holds("Failed to load image from file")) << log.Text();
            // Exactly one record, even for the trap that logs 5000 lines.
            EXPECT_EQ(log.Records(), 1u) << log.Text();
            EXPECT_LT(log.Text().size(), 1000u) << log.Text();
            EXPECT_EQ(image.GetWidth(), 3);
        }
        // The same handler asked for by its type.
        wxImage image = Sentinel();
        wxLogNull quiet;
        // Asking for the trap's own type must fail in the same way as detection.
        EXPECT_FALSE(LoadImageFile(name, handler->GetType(), image));
        // Removal keeps this trap from answering for files in later cases and tests.
        EXPECT_TRUE(wxImage::RemoveHandler(handlerName));
    }
    // Both settings are put back for the tests that follow.
    SetIsolatedDecodeTimeLimit(0);
    SetImagePixelLimit(kDefaultImagePixelLimit);
}

} // namespace
