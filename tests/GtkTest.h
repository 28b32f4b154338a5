// GTK's own functions for the tests that look into the native widgets, found
// in the process as the program finds them (there are no GTK headers to
// build against), and the GLib list some of them hand over.
#ifndef PAIRVEX_GTKTEST_H
#define PAIRVEX_GTKTEST_H

#include <gtest/gtest.h>

#include "mainwindow/GtkCall.h"

// The function of that name; a test that needs a missing one fails.
template <typename F>
F GtkCall(const char* name)
{
    F function;
    FindGtkCall(function, name);
    EXPECT_NE(function, nullptr) << name;
    return function;
}

// GLib's doubly linked list.
struct GList {
    void* data;
    GList* next;
    GList* prev;
};

#endif
