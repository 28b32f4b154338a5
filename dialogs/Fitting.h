// Fitting the windows' fixed pixel geometry to the font GTK draws them with.
//
// The geometry was drawn for the 8-point Windows dialog font; GTK's default
// font, its paddings and the Czech labels need about a third more room. A
// window whose labels all fit as drawn keeps its geometry. Otherwise, along
// each axis where a label does not fit, the whole window is scaled the way
// dialog units scale a Windows dialog for a larger font: every position and
// size by one factor, the least one at which every label of the window fits
// (measured at run time in each control's own font, with its own padding).
// A control that GTK cannot draw at its size (the slider) then gets GTK's
// minimum, and what stands below it moves down by as much as it grew. (The
// main window scales its control column's steps so; how the column then
// keeps inside the window is FitMainLayout's, in mainwindow/Layout.h.)
//
// A dialog so scaled may be larger than the screen's work area (a small or
// highly scaled screen). Along the axis that does not fit it is then scaled
// by the largest factor, down to 1, at which it fits; each control left
// short of what its text needs grows to it and what stands beyond it makes
// way, as for the slider. So it fits on the screen with every label whole
// wherever the drawn geometry with that growth fits at all. A smaller font
// would not do: GTK's text fields and check boxes keep heights of their own
// whatever the font. And wherever its owner places it, a dialog shown
// sticking out of the work area moves in.
#ifndef PAIRVEX_FITTING_H
#define PAIRVEX_FITTING_H

#include <wx/button.h>
#include <wx/dialog.h>

#include "mainwindow/Layout.h"

// A push button whose theme padding is cut to a few pixels across and none
// above and below, as the buttons of the fixed geometry had: GTK's default
// pads a label by 17 pixels on each side and wants 34 pixels of height.
class TextButton : public wxButton {
public:
    TextButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos, const wxSize& size,
               const wxString& name);
    // What GTK needs to show the label whole with the button's own padding
    // (the best size also widens a button to the desktop's standard size).
    wxSize NeededSize() const;
};

// The least gap that a fitted window leaves between a static text and its
// right edge, as a neighbour's padding would.
const int kTextEdgeMargin = 6;

// What a control needs to show its text whole, in its own font and with its
// own padding and indicator: width and height for buttons, check boxes and
// static texts, the width of its label for a static box, the height of a
// line for a text field. 0 where it has nothing to show.
wxSize TextNeed(wxWindow* control);

// Fits a dialog whose controls stand at their drawn geometry and carry their
// final labels, to its font and to the screen it stands on (see the top of
// this file); returns the factors applied. The dialog's client area follows
// the same factors and the controls' growth.
LayoutScale FitDialogToFont(wxDialog* dialog);

#endif
