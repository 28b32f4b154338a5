// Little- and big-endian integers appended to the bytes of a file that a
// test or a benchmark builds by hand, and the files built from them that
// both need.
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
// with its "anih" header or without.
inline std::string AniFile(const std::vector<std::string>& icons, bool header)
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
        for (std::uint32_t v : {36u, frames, frames, 0u, 0u, 0u, 0u, 10u, 1u})
            Le32(body, v);
    }
    body += "LIST";
    Le32(body, static_cast<std::uint32_t>(list.size()));
    body += list;
    std::string file = "RIFF";
    Le32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

#endif
