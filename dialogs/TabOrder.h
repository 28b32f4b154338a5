// The order in which Tab goes through a dialog's controls.
//
// GTK's focus chain follows the toolkit's list of a window's children, which
// is the order they were created in. The dialogs create their controls in an
// order of their own, neither by rows nor by columns, so Tab jumped about
// (in "Extra Tools" it went from "X:" to a check box at the bottom and came
// to "Y:" last). The dialogs set the order the controls read in instead.
#ifndef PAIRVEX_TABORDER_H
#define PAIRVEX_TABORDER_H

#include <initializer_list>

#include <wx/window.h>

// Tab goes through `controls` in this order and Shift+Tab back; controls
// left out, and those that take no focus, keep their places around them.
inline void SetTabOrder(std::initializer_list<wxWindow*> controls)
{
    wxWindow* previous = nullptr;
    for (wxWindow* control : controls) {
        if (previous)
            control->MoveAfterInTabOrder(previous);
        previous = control;
    }
}

#endif
