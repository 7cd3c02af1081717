#pragma once

// Start-up data of the application. This header is shared with the shell,
// which adds its own routines of the module.

#include <QString>

namespace DataInitialize {

// Fills the table registry with every table and every print or HTML object of
// the program. Start-up calls it once, right after DBTOOLS::InitTabRegistry(400).
void InitTabellen();

}  // namespace DataInitialize

namespace DataInitialize {

// The name of laboratory examination kind 1 to 8: mode 0 the short name,
// 1 the code, 2 the long name; "" for any other number or mode.
QString GetLaborArt(int number, int mode);

}  // namespace DataInitialize
