#pragma once

// Values as a field of a given type holds them: the coercion applied when a
// value is assigned to a field, and the field type a declared column type
// stands for.

#include <QString>

#include "platform/db/Engine.h"

namespace db {

// The value `v` becomes when stored in a field of this kind: Empty and Null
// give Null; a number or text is converted to the field's type. Returns false
// with `error` set (ConversionError, FieldTooSmall) when it does not fit.
bool coerceToField(const FieldInfo &field, const vb::Variant &v, vb::Variant *out, DbError *error);

// The field type for a declared column type ("INTEGER", "VARCHAR(50)",
// "DATETIME", ...); `size` gets the length in brackets of a text type.
int fieldTypeFromDeclaration(const QString &declared, int *size = nullptr);

}  // namespace db
