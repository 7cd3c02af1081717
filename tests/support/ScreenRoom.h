#pragma once

// The room a form has on the smallest screen the program supports: 1366 x 768
// less a task bar (48) and the window's title bar (32).

#include <QSize>

namespace testsupport {

inline constexpr QSize ScreenRoom(1366, 768 - 48 - 32);

}  // namespace testsupport
