#pragma once

// Windows virtual-key codes and shift states, as the grid reports keys to its
// KeyDown handlers. Printable keys that are not letters or digits take the
// codes of their place on the German keyboard (ä 222, ö 192, ü 186, ß 219,
// "," 188, "-" 189, "." 190, ...).

#include <Qt>

class QKeyEvent;

namespace grid {

namespace vk {
inline constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19,
                     Capital = 20, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
                     Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46, Key0 = 48, Key9 = 57,
                     KeyA = 65, KeyC = 67, KeyV = 86, KeyX = 88, KeyZ = 90, Numpad0 = 96, Numpad9 = 105,
                     Multiply = 106, Add = 107, Separator = 108, Subtract = 109, Decimal = 110, Divide = 111,
                     F1 = 112, F2 = 113, F3 = 114, F4 = 115, F12 = 123, F24 = 135, NumLock = 144, Scroll = 145,
                     Oem1 = 186, OemPlus = 187, OemComma = 188, OemMinus = 189, OemPeriod = 190, Oem2 = 191,
                     Oem3 = 192, Oem4 = 219, Oem5 = 220, Oem6 = 221, Oem7 = 222, Oem8 = 223, Oem102 = 226;
}  // namespace vk

// Shift state bits: 1 Shift, 2 Ctrl, 4 Alt.
inline constexpr int ShiftMask = 1, CtrlMask = 2, AltMask = 4;

int shiftState(Qt::KeyboardModifiers modifiers);
// The virtual-key code of a Qt key; keypad digits and operators (with the
// keypad modifier) get their own codes. 0 for a key without one.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
int virtualKeyCode(const QKeyEvent *event);

}  // namespace grid
