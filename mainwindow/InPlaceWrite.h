// Writing a file in place, where it cannot be replaced by a new one: the
// content made in memory first, a copy of the old content kept before the
// file is touched, and put back when the write fails. Needs no window.
#ifndef PAIRVEX_INPLACEWRITE_H
#define PAIRVEX_INPLACEWRITE_H

#include <string>

#include "mainwindow/FileNames.h"
#include "mainwindow/SafeFile.h"
#include "mainwindow/WriteSteps.h"

// Writes the content `write` makes over the existing file `target` in
// place, as ReplaceFileWith describes; `savedName` is the name the save was
// asked for (the copy of the old content is named after it).
WriteResult WriteInPlace(const FileTarget& target, const std::string& savedName, const Writer& write);

#endif
