// Pictures for the benchmarks: photograph-like, smooth gradients with some
// texture, so that the codecs have work comparable to a real photograph.
#ifndef PAIRVEX_BENCHPICTURES_H
#define PAIRVEX_BENCHPICTURES_H

#include <wx/image.h>

inline wxImage PhotoLike(int width, int height, int seed)
{
    wxImage image(width, height, false);
    unsigned char* p = image.GetData();
    unsigned int noise = 12345u + seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int n = (noise >> 24) & 15;
            *p++ = static_cast<unsigned char>((x / 8 + seed + n) & 255);
            *p++ = static_cast<unsigned char>((y / 5 + x / 17 + n) & 255);
            *p++ = static_cast<unsigned char>((x * y / 4000 + n) & 255);
        }
    return image;
}

#endif
