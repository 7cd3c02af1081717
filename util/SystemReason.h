#pragma once

// The operating system's reason for a failed call (an errno value), in the
// program's language: the texts of the C library follow the user's locale,
// which on a workstation is often not German, and a box would then mix two
// languages.

#include <QString>

namespace util {

// The reason for `code`: an errno value, or one of the kinds of
// platform/db/ReasonKinds.h that no errno value says (a save left
// unfinished, a share not connected, an empty file; a file in WAL mode on a
// share is worded by the caller through the program's numbered text, as it
// says how to mend it). A value without
// a text of ours is named by its number, never in the C library's words.
// "" for 0.
QString SystemReason(int code);

}  // namespace util
