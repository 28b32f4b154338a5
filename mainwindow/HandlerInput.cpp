#include "mainwindow/HandlerInput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/txtstrm.h>

#include "mainwindow/ImageHeader.h"

// ---------------------------------------------------------------------------
// A file as a decoder is to see it
// ---------------------------------------------------------------------------

namespace {

// The file's first `length` bytes, some of them replaced, then `tail`; read
// through pread(), so the descriptor's offset stays alone.
class FileView : public wxInputStream {
public:
    FileView(int fd, long long length, const std::string& tail) : m_fd(fd), m_length(length), m_tail(tail) {}

    // Bytes that read as `bytes` from `offset` on.
    void Replace(long long offset, const std::string& bytes) { m_replaced.emplace_back(offset, bytes); }

    wxFileOffset GetLength() const override { return m_length + static_cast<wxFileOffset>(m_tail.size()); }
    bool IsSeekable() const override { return true; }

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        unsigned char* out = static_cast<unsigned char*>(buffer);
        size_t done = 0;
        if (m_at < m_length) {
            const long long got = ReadAt(m_fd, out, std::min<long long>(size, m_length - m_at), m_at);
            if (got < 0) {
                m_lasterror = wxSTREAM_READ_ERROR;
                return 0;
            }
            for (const auto& replaced : m_replaced)
                for (std::size_t i = 0; i < replaced.second.size(); ++i) {
                    const long long at = replaced.first + static_cast<long long>(i) - m_at;
                    if (at >= 0 && at < got)
                        out[at] = static_cast<unsigned char>(replaced.second[i]);
                }
            done = static_cast<size_t>(got);
            m_at += got;
        }
        const long long inTail = m_at - m_length;
        if (done < size && inTail >= 0 && inTail < static_cast<long long>(m_tail.size())) {
            const size_t n = std::min(size - done, m_tail.size() - static_cast<size_t>(inTail));
            std::memcpy(out + done, m_tail.data() + inTail, n);
            done += n;
            m_at += static_cast<long long>(n);
        }
        m_lasterror = done == 0 ? wxSTREAM_EOF : wxSTREAM_NO_ERROR;
        return done;
    }

    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override
    {
        const long long from = mode == wxFromStart ? 0 : mode == wxFromCurrent ? m_at : GetLength();
        if (from + offset < 0)
            return wxInvalidOffset;
        m_at = from + offset;
        return m_at;
    }

    wxFileOffset OnSysTell() const override { return m_at; }

private:
    int m_fd;
    long long m_length;
    std::string m_tail;
    std::vector<std::pair<long long, std::string>> m_replaced;
    long long m_at = 0;
};

// The toolkit's load from a view of the file, read through a buffer as the
// file itself is.
bool LoadFromView(FileView& view, wxBitmapType type, wxImage& image)
{
    wxBufferedInputStream buffered(view);
    return image.LoadFile(buffered, type, -1);
}

unsigned Le16At(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}

} // namespace

// ---------------------------------------------------------------------------
// GIF
// ---------------------------------------------------------------------------

bool FindGifShownFrame(int fd, GifShownFrame* frame)
{
    // The blocks as the toolkit's decoder reads them up to the first
    // picture: a graphic control extension is taken as six bytes whatever
    // it says, other extensions' blocks are passed over, and any byte that
    // starts no block is passed over too.
    FileScanner in(fd, 0);
    unsigned char head[13];
    if (!in.Read(head, sizeof head) || std::memcmp(head, "GIF", 3) != 0)
        return false;
    const bool animated = std::memcmp(head + 3, "89a", 3) >= 0;
    if (animated && (Le16At(head + 6) == 0 || Le16At(head + 8) == 0))
        return false;
    if (head[10] & 0x80)
        in.Skip(3LL * (2 << (head[10] & 7)));
    const long long size = FileSize(fd);
    const auto passBlocks = [&in, size]() {
        for (int n; (n = in.Get()) > 0;)
            in.Skip(n);
        return in.Offset() <= size;
    };
    for (int type; (type = in.Get()) >= 0 && type != 0x3B;) {
        if (type == 0x21) {
            const int label = in.Get();
            if (label == 0xF9)
                in.Skip(6);
            else if (!passBlocks())
                return false;
            continue;
        }
        if (type != 0x2C)
            continue;
        unsigned char desc[9];
        if (!in.Read(desc, sizeof desc))
            return false;
        if (desc[8] & 0x80)
            in.Skip(3LL * (2 << (desc[8] & 7)));
        // The size of its codes, then its data up to the empty block or
        // the end of the file, where the decoder stops too.
        if (in.Get() <= 0)
            return false;
        passBlocks();
        frame->width = Le16At(desc + 4);
        frame->height = Le16At(desc + 6);
        frame->end = std::min(in.Offset(), size);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// PNM of two bytes a sample
// ---------------------------------------------------------------------------

namespace {

// Comment lines, as the toolkit's handler passes over them.
void SkipPnmComments(wxInputStream& stream)
{
    wxTextInputStream text(stream);
    while (stream.Peek() == '#')
        text.ReadLine();
}

// Reads the header as the toolkit's handler reads it, leaving `stream` at
// the first sample: true for a P5 or P6 of samples over 255.
bool ReadDeepPnmHeader(wxInputStream& stream, char* kind, wxUint32* width, wxUint32* height, wxUint32* maxval)
{
    wxTextInputStream text(stream);
    SkipPnmComments(stream);
    if (stream.GetC() != 'P')
        return false;
    *kind = static_cast<char>(stream.GetC());
    if (*kind != '5' && *kind != '6')
        return false;
    text.ReadLine();
    SkipPnmComments(stream);
    text >> *width >> *height;
    SkipPnmComments(stream);
    text >> *maxval;
    return *maxval > 255 && *maxval <= 65535;
}

// Decodes the samples of a deep P5 or P6, big-endian, scaled to 8 bits as
// the handler scales ASCII samples; a P5 cut short fails as the handler
// fails it, a P6 keeps what it holds.
bool DecodeDeepPnm(wxInputStream& stream, char kind, wxUint32 width, wxUint32 height, wxUint32 maxval,
                   wxImage& image)
{
    image.Create(static_cast<int>(width), static_cast<int>(height));
    if (!image.IsOk()) {
        wxLogError(_("PNM: Couldn't allocate memory."));
        return false;
    }
    const size_t channels = kind == '6' ? 3 : 1;
    std::vector<unsigned char> row(static_cast<size_t>(width) * channels * 2);
    unsigned char* out = image.GetData();
    for (wxUint32 y = 0; y < height; ++y) {
        const size_t got = stream.Read(row.data(), row.size()).LastRead();
        if (got < row.size() && kind == '5') {
            wxLogError(_("PNM: File seems truncated."));
            return false;
        }
        for (size_t i = 0; i + 1 < got; i += 2) {
            const wxUint32 value = 255 * ((row[i] << 8) | row[i + 1]) / maxval;
            for (size_t copies = 4 - channels; copies > 0; --copies)
                *out++ = static_cast<unsigned char>(value);
        }
        if (got < row.size())
            break;
    }
    image.SetMask(false);
    image.SetType(wxBITMAP_TYPE_PNM);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// The load
// ---------------------------------------------------------------------------

bool LoadWithHandler(int fd, wxInputStream& stream, wxBitmapType type, wxImage& image)
{
    if (type == wxBITMAP_TYPE_GIF) {
        GifShownFrame frame;
        const long long size = FileSize(fd);
        if (FindGifShownFrame(fd, &frame) && frame.end < size) {
            FileView view(fd, frame.end, ";");
            return LoadFromView(view, type, image);
        }
    }
    if (type == wxBITMAP_TYPE_TGA) {
        unsigned char origin[4];
        if (ReadAt(fd, origin, sizeof origin, 8) == 4 && (origin[0] | origin[1] | origin[2] | origin[3]) != 0) {
            FileView view(fd, FileSize(fd), std::string());
            view.Replace(8, std::string(4, '\0'));
            return LoadFromView(view, type, image);
        }
    }
    if (type == wxBITMAP_TYPE_PNM) {
        const wxFileOffset start = stream.TellI();
        char kind = 0;
        wxUint32 width = 0, height = 0, maxval = 0;
        if (ReadDeepPnmHeader(stream, &kind, &width, &height, &maxval)) {
            if (DecodeDeepPnm(stream, kind, width, height, maxval, image))
                return true;
            image.Destroy();
            stream.SeekI(start);
            return false;
        }
        stream.SeekI(start);
    }
    return image.LoadFile(stream, type, -1);
}
