#pragma once

// The operating system's reason for a failed call (an errno value), in the
// program's language: the texts of the C library follow the user's locale,
// which on a workstation is often not German, and a box would then mix two
// languages.

#include <QString>

namespace util {

// The reason for `code`; the C library's own text, with the number, for a
// value without a text of ours. "" for 0.
QString SystemReason(int code);

}  // namespace util
