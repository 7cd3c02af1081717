#include "platform/ui/SystemColors.h"

#include <QApplication>
#include <QPalette>

namespace ui {

namespace {
struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Index to palette role; false for an index that names no system colour.
bool roleOf(int index, SystemRole *out)
{
    using P = QPalette;
    static const struct {
        int index;
        SystemRole role;
    } table[] = {
        {0, {P::Active, P::Button}},             // scroll bar
        {1, {P::Active, P::Shadow}},             // desktop
        {2, {P::Active, P::Highlight}},          // active caption
        {3, {P::Inactive, P::Mid}},              // inactive caption
        {4, {P::Active, P::Window}},             // menu
        {5, {P::Active, P::Base}},               // window background
        {6, {P::Active, P::Shadow}},             // window frame
        {7, {P::Active, P::WindowText}},         // menu text
        {8, {P::Active, P::Text}},               // window text
        {9, {P::Active, P::HighlightedText}},    // caption text
        {10, {P::Active, P::Button}},            // active border
        {11, {P::Inactive, P::Button}},          // inactive border
        {12, {P::Active, P::Mid}},               // application workspace
        {13, {P::Active, P::Highlight}},         // highlight
        {14, {P::Active, P::HighlightedText}},   // highlight text
        {15, {P::Active, P::Button}},            // button face
        {16, {P::Active, P::Dark}},              // button shadow
        {17, {P::Disabled, P::Text}},            // grey text
        {18, {P::Active, P::ButtonText}},        // button text
        {19, {P::Inactive, P::WindowText}},      // inactive caption text
        {20, {P::Active, P::Light}},             // button highlight
        {21, {P::Active, P::Shadow}},            // 3-D dark shadow
        {22, {P::Active, P::Midlight}},          // 3-D light
        {23, {P::Active, P::ToolTipText}},       // tooltip text
        {24, {P::Active, P::ToolTipBase}},       // tooltip background
        {26, {P::Active, P::Link}},              // hot-tracked item
        {27, {P::Active, P::Highlight}},         // active caption gradient
        {28, {P::Inactive, P::Mid}},             // inactive caption gradient
        {29, {P::Active, P::Highlight}},         // menu highlight
        {30, {P::Active, P::Window}},            // menu bar
    };
    for (const auto &entry : table) {
        if (entry.index == index) {
            *out = entry.role;
            return true;
        }
    }
    return false;
}
}  // namespace

bool systemColor(int index, quint32 *colorRef)
{
    SystemRole role;
    if (!roleOf(index, &role))
        return false;
    const QPalette palette = QApplication::palette();
    if (colorRef)
        *colorRef = toColorRef(palette.color(role.group, role.role));
    return true;
}

QColor fromColorRef(quint32 colorRef)
{
    if (colorRef & SystemColorFlag) {
        quint32 resolved = 0;
        if (systemColor(int(colorRef & 0xFFu), &resolved))
            colorRef = resolved;
        else
            return QColor(Qt::black);
    }
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

}  // namespace ui
