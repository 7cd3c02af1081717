#pragma once

// A column definition in one line, for tests of table definitions.

#include "platform/db/Engine.h"

inline db::ColumnDef col(const char *name, int type, int size = 0, bool required = false,
                         const vb::Variant &dflt = vb::Variant::null())
{
    db::ColumnDef c;
    c.name = QString::fromUtf8(name);
    c.type = type;
    c.size = size;
    c.required = required;
    c.defaultValue = dflt;
    return c;
}
