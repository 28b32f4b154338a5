// Little- and big-endian integers appended to the bytes of a file that a
// test or a benchmark builds by hand, and the files and chunks built from
// them that both need.
#ifndef PAIRVEX_BYTEORDER_H
#define PAIRVEX_BYTEORDER_H

#include <cstdint>
#include <string>
#include <vector>

inline void Le16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 255);
    s += static_cast<char>((v >> 8) & 255);
}

inline void Le32(std::string& s, std::uint32_t v)
{
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

inline void Be16(std::string& s, unsigned v)
{
    s += static_cast<char>((v >> 8) & 255);
    s += static_cast<char>(v & 255);
}

inline void Be32(std::string& s, std::uint32_t v)
{
    Be16(s, v >> 16);
    Be16(s, v & 0xFFFF);
}

// An animated cursor (RIFF "ACON") holding these icon files as its frames,
// with its "anih" header or without. The header announces `steps` steps
// (one for each frame when 0), whose order a "seq " chunk gives, every
// step showing the first frame, when `sequence` is set.
inline std::string AniFile(const std::vector<std::string>& icons, bool header, std::uint32_t steps = 0,
                           bool sequence = false)
{
    std::string list = "fram";
    for (const std::string& icon : icons) {
        list += "icon";
        Le32(list, static_cast<std::uint32_t>(icon.size()));
        list += icon;
        if (icon.size() & 1)
            list += '\0';
    }
    std::string body = "ACON";
    if (header) {
        body += "anih";
        Le32(body, 36);
        const std::uint32_t frames = static_cast<std::uint32_t>(icons.size());
        for (std::uint32_t v : {36u, frames, steps ? steps : frames, 0u, 0u, 0u, 0u, 10u, 1u})
            Le32(body, v);
    }
    if (sequence) {
        body += "seq ";
        Le32(body, 4 * steps);
        body += std::string(4 * static_cast<std::size_t>(steps), '\0');
    }
    body += "LIST";
    Le32(body, static_cast<std::uint32_t>(list.size()));
    body += list;
    std::string file = "RIFF";
    Le32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

// An IFF chunk, padded to an even length.
inline std::string IffChunk(const char* id, const std::string& data)
{
    std::string c = id;
    Be32(c, static_cast<std::uint32_t>(data.size()));
    c += data;
    if (data.size() & 1)
        c += '\0';
    return c;
}

// An ILBM's header chunk: w x h pixels in `planes` bitplanes, stored as
// they are (compression 0) or run-length coded (1, ByteRun1).
inline std::string Bmhd(unsigned w, unsigned h, int planes, int compression = 0)
{
    std::string d;
    Be16(d, w);
    Be16(d, h);
    Be32(d, 0);
    d += static_cast<char>(planes);
    d += '\0';
    d += static_cast<char>(compression);
    d += '\0';
    Be16(d, 0);
    d += "\x0A\x0B";
    Be16(d, w);
    Be16(d, h);
    return IffChunk("BMHD", d);
}

// An ILBM file of these chunks.
inline std::string Iff(const std::string& chunks)
{
    std::string f = "FORM";
    Be32(f, static_cast<std::uint32_t>(4 + chunks.size()));
    return f + "ILBM" + chunks;
}

#endif
