#include "mainwindow/WarningBox.h"

#include <wx/msgdlg.h>

#include "mainwindow/GtkCall.h"

namespace {

// GTK's and GLib's own functions, found in the process (the toolkit links
// GTK, but no GTK headers are there to build against); without them the
// box shows as the toolkit makes it.
typedef int (*EmissionHook)(void* hint, unsigned count, const void* values, void* data);

struct GtkCalls {
    void* (*imageFromIconName)(const char*, int);
    void (*setImage)(void*, void*);
    void (*show)(void*);
    unsigned long (*widgetType)();
    unsigned (*lookup)(const char*, unsigned long);
    unsigned long (*addHook)(unsigned, unsigned, EmissionHook, void*, void (*)(void*));
    void (*removeHook)(unsigned, unsigned long);
    void* (*objectOf)(const void*);

    bool Complete() const
    {
        return imageFromIconName && setImage && show && widgetType && lookup && addHook && removeHook && objectOf;
    }
};

const GtkCalls& Gtk()
{
    static const GtkCalls calls = [] {
        GtkCalls c;
        FindGtkCall(c.imageFromIconName, "gtk_image_new_from_icon_name");
        FindGtkCall(c.setImage, "gtk_message_dialog_set_image");
        FindGtkCall(c.show, "gtk_widget_show");
        FindGtkCall(c.widgetType, "gtk_widget_get_type");
        FindGtkCall(c.lookup, "g_signal_lookup");
        FindGtkCall(c.addHook, "g_signal_add_emission_hook");
        FindGtkCall(c.removeHook, "g_signal_remove_emission_hook");
        FindGtkCall(c.objectOf, "g_value_get_object");
        return c;
    }();
    return calls;
}

// GTK_ICON_SIZE_DIALOG
const int kDialogIconSize = 6;

// Runs as any widget is realized: the box's own GTK dialog gets its sign
// then, before it is laid out and placed on the screen.
int OnRealize(void*, unsigned count, const void* values, void* data)
{
    const GtkCalls& gtk = Gtk();
    wxMessageDialog* dialog = static_cast<wxMessageDialog*>(data);
    if (count > 0 && gtk.objectOf(values) == dialog->GetHandle()) {
        if (void* image = gtk.imageFromIconName("dialog-warning", kDialogIconSize)) {
            gtk.setImage(dialog->GetHandle(), image);
            gtk.show(image);
        }
    }
    return 1; // stays in place until the box has closed
}

} // namespace

void ShowWarningBox(wxWindow* parent, const wxString& caption, const wxString& sentence, const wxString& details)
{
    wxMessageDialog dialog(parent, sentence, caption, wxOK | wxCENTRE | wxICON_WARNING);
    dialog.SetExtendedMessage(details);
    // The toolkit makes the GTK dialog only as the box is shown, so the sign
    // goes in when that dialog is realized.
    const GtkCalls& gtk = Gtk();
    unsigned signal = 0;
    unsigned long hook = 0;
    if (gtk.Complete()) {
        signal = gtk.lookup("realize", gtk.widgetType());
        if (signal != 0)
            hook = gtk.addHook(signal, 0, OnRealize, &dialog, nullptr);
    }
    dialog.ShowModal();
    if (hook != 0)
        gtk.removeHook(signal, hook);
}
