#pragma once

// Start-up data of the application. This header is shared with the shell,
// which adds its own routines of the module.

namespace DataInitialize {

// Fills the table registry with every table and every print or HTML object of
// the program. Start-up calls it once, right after DBTOOLS::InitTabRegistry(400).
void InitTabellen();

}  // namespace DataInitialize
