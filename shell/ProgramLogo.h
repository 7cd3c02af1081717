#pragma once

// The program's logo, drawn (no picture file): the login window and the
// program information show the same one.

#include <QPixmap>

namespace shell {

// The logo in a square of `side` pixels.
QPixmap ProgramLogo(int side);

}  // namespace shell
