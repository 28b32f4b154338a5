// GTK's and GLib's own functions, found in the running process: the toolkit
// links GTK, but the program is built without GTK's headers. A function
// that is not found comes back null, and what needs it is left out.
#ifndef PAIRVEX_GTKCALL_H
#define PAIRVEX_GTKCALL_H

#include <dlfcn.h>

template <typename F>
void FindGtkCall(F& function, const char* name)
{
    function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

#endif
