// Writing a file in place, where it cannot be replaced by a new one: the
// content made in memory first, a lock that makes a second save of the file
// wait, room made sure of on copy-on-write disks, a copy of the old content
// kept before the file is touched, and put back when the write fails.
// Needs no window.
#ifndef PAIRVEX_INPLACEWRITE_H
#define PAIRVEX_INPLACEWRITE_H

#include <chrono>
#include <functional>
#include <string>

#include "mainwindow/FileNames.h"
#include "mainwindow/SafeFile.h"
#include "mainwindow/WriteSteps.h"

// Writes the content `write` makes over the existing file `target` in
// place, as ReplaceFileWith describes; `savedName` is the name the save was
// asked for (a message names the folder of a kept copy by it).
WriteResult WriteInPlace(const FileTarget& target, const std::string& savedName, const Writer& write);

// Moments of an in-place write that tests hold up to run another save in
// between.
enum class InPlaceStep {
    Written,        // the new content is written, the file not yet cut to its length
    WaitingForLock, // another save of the file holds it: this one starts to wait
};

// For tests only: calls `hook` at those moments (an empty one: none), and
// lets a save wait `wait` for another save of the same file (10 seconds
// unless set). The program sets neither.
void SetInPlaceStepHook(const std::function<void(InPlaceStep)>& hook);
void SetInPlaceLockWait(std::chrono::milliseconds wait);

#endif
