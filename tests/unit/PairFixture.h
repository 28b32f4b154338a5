// A pair ready to compose: the left image is the moving one, the right image
// the base, both sides loaded and the 3D image created.
#ifndef PAIRVEX_PAIRFIXTURE_H
#define PAIRVEX_PAIRFIXTURE_H

#include "mainwindow/PairvexState.h"

inline PairvexState Pair(const wxImage& left, const wxImage& right)
{
    PairvexState s;
    s.LeftImage = left;
    s.RightImage = right;
    s.LeftLoaded = s.RightLoaded = s.Image3DCreated = true;
    return s;
}

#endif
