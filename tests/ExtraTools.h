// The "Extra Tools" dialog that a main window has open: the dialog is
// modeless, so tests reach it through the window tree.
#ifndef PAIRVEX_EXTRATOOLS_H
#define PAIRVEX_EXTRATOOLS_H

#include <wx/window.h>

#include "dialogs/Spextra.h"

// The open "Extra Tools" dialog of `frame`, or null when none is open.
inline Spextra* OpenExtraTools(wxWindow* frame)
{
    for (wxWindow* child : frame->GetChildren())
        if (Spextra* tools = dynamic_cast<Spextra*>(child))
            return tools;
    return nullptr;
}

#endif
