// Little- and big-endian integers appended to the bytes of a file that a
// test or a benchmark builds by hand.
#ifndef PAIRVEX_BYTEORDER_H
#define PAIRVEX_BYTEORDER_H

#include <cstdint>
#include <string>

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

#endif
