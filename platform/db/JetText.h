#pragma once

// Text comparison of the file engine: without regard to case for all of
// Unicode, accents kept apart but sorted next to their base letter ("a" <
// "Ä" < "b"), and its LIKE patterns ("*" any run, "?" one character, "#" one
// digit, "[abc]", "[a-z]", "[!abc]"). Both work on UTF-8 as SQLite hands it.

#include <string_view>

namespace db {

// <0, 0, >0. Equal only when the texts differ in letter case alone.
int compareNoCase(std::string_view a, std::string_view b);
bool likeNoCase(std::string_view text, std::string_view pattern);

}  // namespace db
