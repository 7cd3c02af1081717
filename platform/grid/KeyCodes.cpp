/*
 * Translates Qt keys and modifiers into Windows virtual-key codes and shift bits. Letters, digits
 * and function keys are computed from their ranges, keypad operators are picked by a switch, and
 * the rest is looked up in a table that follows the German keyboard. The overload for a key event
 * calls the one for a plain key and looks at the typed text only when that finds no code.
 */
#include "platform/grid/KeyCodes.h"

#include <QHash>
#include <QKeyEvent>

namespace grid {

int shiftState(Qt::KeyboardModifiers modifiers)
{
    // The bits add up: Shift and Alt together give 1 | 4 = 5.
    int s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        s |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        s |= AltMask;
    return s;
}

namespace {

const QHash<int, int> &keyTable()
{
    // Qt names the sign that was typed, but a virtual-key code names the key, so signs on one key
    // share a code: comma and semicolon both give OemComma. The table is built once, on the first
    // call.
    static const QHash<int, int> table = {
        {Qt::Key_Backspace, vk::Back}, {Qt::Key_Tab, vk::Tab}, {Qt::Key_Backtab, vk::Tab},
        {Qt::Key_Return, vk::Return}, {Qt::Key_Enter, vk::Return}, {Qt::Key_Shift, vk::Shift},
        {Qt::Key_Control, vk::Control}, {Qt::Key_Alt, vk::Menu}, {Qt::Key_AltGr, vk::Menu},
        {Qt::Key_Pause, vk::Pause}, {Qt::Key_CapsLock, vk::Capital}, {Qt::Key_Escape, vk::Escape},
        {Qt::Key_Space, vk::Space}, {Qt::Key_PageUp, vk::Prior}, {Qt::Key_PageDown, vk::Next},
        {Qt::Key_End, vk::End}, {Qt::Key_Home, vk::Home}, {Qt::Key_Left, vk::Left}, {Qt::Key_Up, vk::Up},
        {Qt::Key_Right, vk::Right}, {Qt::Key_Down, vk::Down}, {Qt::Key_Insert, vk::Insert},
        {Qt::Key_Delete, vk::Delete}, {Qt::Key_NumLock, vk::NumLock}, {Qt::Key_ScrollLock, vk::Scroll},
        // Shifted digits and AltGr signs on the German keyboard.
        {Qt::Key_Exclam, '1'}, {Qt::Key_QuoteDbl, '2'}, {Qt::Key_section, '3'}, {Qt::Key_twosuperior, '2'},
        {Qt::Key_threesuperior, '3'}, {Qt::Key_Dollar, '4'}, {Qt::Key_Percent, '5'}, {Qt::Key_Ampersand, '6'},
        {Qt::Key_Slash, '7'}, {Qt::Key_BraceLeft, '7'}, {Qt::Key_ParenLeft, '8'}, {Qt::Key_BracketLeft, '8'},
        {Qt::Key_ParenRight, '9'}, {Qt::Key_BracketRight, '9'}, {Qt::Key_Equal, '0'}, {Qt::Key_BraceRight, '0'},
        {Qt::Key_At, 'Q'}, {Qt::Key_mu, 'M'},
        // Keys of their own.
        {Qt::Key_Udiaeresis, vk::Oem1}, {Qt::Key_Plus, vk::OemPlus}, {Qt::Key_Asterisk, vk::OemPlus},
        {Qt::Key_AsciiTilde, vk::OemPlus}, {Qt::Key_Comma, vk::OemComma}, {Qt::Key_Semicolon, vk::OemComma},
        {Qt::Key_Minus, vk::OemMinus}, {Qt::Key_Underscore, vk::OemMinus}, {Qt::Key_Period, vk::OemPeriod},
        {Qt::Key_Colon, vk::OemPeriod}, {Qt::Key_NumberSign, vk::Oem2}, {Qt::Key_Apostrophe, vk::Oem2},
        {Qt::Key_Odiaeresis, vk::Oem3}, {Qt::Key_ssharp, vk::Oem4}, {Qt::Key_Question, vk::Oem4},
        {Qt::Key_Backslash, vk::Oem4}, {Qt::Key_AsciiCircum, vk::Oem5}, {Qt::Key_degree, vk::Oem5},
        {Qt::Key_acute, vk::Oem6}, {Qt::Key_QuoteLeft, vk::Oem6}, {Qt::Key_Adiaeresis, vk::Oem7},
        {Qt::Key_Less, vk::Oem102}, {Qt::Key_Greater, vk::Oem102}, {Qt::Key_Bar, vk::Oem102},
    };
    return table;
}

}  // namespace

int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Qt's codes for 0 to 9 and A to Z are the ASCII codes, which are also the virtual-key codes,
    // so they pass through unchanged. On the keypad, Key_5 gives 96 + 5 = 101.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? vk::Numpad0 + (qtKey - Qt::Key_0) : qtKey;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::F1 + (qtKey - Qt::Key_F1);
    // This must come before the table, which would give the codes of the main keyboard: a keypad
    // plus is Add (107), the other plus OemPlus (187). Keypad keys not named here, such as Enter,
    // go on to the table.
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return vk::Multiply;
        case Qt::Key_Plus:
            return vk::Add;
        case Qt::Key_Minus:
            return vk::Subtract;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return vk::Decimal;
        case Qt::Key_Slash:
            return vk::Divide;
        default:
            break;
        }
    }
    const auto it = keyTable().constFind(qtKey);
    if (it != keyTable().constEnd())
        return it.value();
    // Any other printable key (accented letters and the like).
    if (qtKey >= 0xA0 && qtKey <= 0xFF)
        return vk::Oem8;
    return 0;
}

int virtualKeyCode(const QKeyEvent *event)
{
    const int code = virtualKeyCode(event->key(), event->modifiers());
    // A key that found no code but typed a printable character is still reported as Oem8, so 0 is
    // left for keys that print nothing.
    if (code == 0 && !event->text().isEmpty() && event->text().at(0).isPrint())
        return vk::Oem8;
    return code;
}

}  // namespace grid
