#pragma once

// Quoted strings and the markers that callers write into condition texts.
// A marker is ordinary text that passes through a statement unchanged until
// SQLDefinition turns it into the literal or expression of its dialect, so
// that callers never write dialect-specific SQL themselves.

#include <QString>

#include "platform/vb/Variant.h"

namespace DBTOOLS {

namespace Marker {
// Wildcards of a quoted search text: "*" and "?" of Jet, "%" and "_" of servers.
inline const QString AnyChars = QStringLiteral("§§§");
inline const QString OneChar = QStringLiteral("°°°");
// A "|" of the caller's text; turned back into "|" at the end of assembly.
inline const QString Bar = QStringLiteral("µ°µ°µ");
// A "%", "_", "[" or "#" of the caller's text: a plain character that must
// not act as a wildcard or class in a LIKE pattern of any dialect.
inline const QString Percent = QStringLiteral("µ%µ%µ");
inline const QString Underscore = QStringLiteral("µ_µ_µ");
inline const QString Bracket = QStringLiteral("µ[µ[µ");
inline const QString Hash = QStringLiteral("µ#µ#µ");
// A "*" or "?" of a text quoted without wildcards: it matches only itself.
inline const QString Star = QStringLiteral("µ*µ*µ");
inline const QString Question = QStringLiteral("µ?µ?µ");
// Around a date text: becomes the dialect's date literal.
inline const QString DateStart = QStringLiteral("\\§\\#\\§\\#\\§\\#\\$");
inline const QString DateEnd = QStringLiteral("\\$\\%\\§\\%\\§\\%\\§");
// Around an expression that is written unquoted.
inline const QString FieldStart = QStringLiteral("\\$%#\\§%#\\§%#\\§%#");
inline const QString FieldEnd = QStringLiteral("\\#%§\\#%§\\#%§\\$%§");
// Field, power of two and end of a bit test.
inline const QString BitField = QStringLiteral("&\\#####\\field;-)");
inline const QString BitValue = QStringLiteral("&\\#####\\start;-)");
inline const QString BitEnd = QStringLiteral("&\\#####\\end;-)");
// Around a column that is compared exactly (case and trailing blanks count),
// where text columns otherwise compare without regard to case.
inline const QString ExactStart = QStringLiteral("&\\#####\\exact;-)");
inline const QString ExactEnd = QStringLiteral("&\\#####\\exactend;-)");
}  // namespace Marker

// The text as a quoted SQL string: apostrophes doubled, "|" protected, "*"
// and "?" as wildcard markers unless noWildcard (then both stay plain
// characters that match only themselves); with like a trailing
// any-characters wildcard, with contains also a leading one. On Oracle the
// result is upper-cased. `reserved` has no effect.
//
// Beyond the plain rule, characters that a server would read as wildcards or
// escapes never act as such: "%", "_", "[" and "#" become markers that stay
// plain characters in every dialect, and SQL Anywhere gets its backslashes doubled.
QString SQLString(const QString &text, bool like = false, bool reserved = false, bool noWildcard = false,
                  bool contains = false);
// The date between the date markers, written in the regional format (only the
// date when it has no time).
QString DatumMarker(const vb::Variant &date);
// The expression between the field-expression markers.
QString FeldMarker(const QString &expression);
// A bit test: holds when the bit `value` (a power of two) of `field` is set.
QString SubstringMarker(const QString &field, const vb::Variant &value);
bool HasApostrophe(const QString &text);
// A condition that holds while the text column still has the value a form
// read from it, exactly: a change of case or of trailing blanks made
// elsewhere is a change. Null reads as "", so an empty value stands for both.
QString StoredAsRead(const QString &column, const QString &read);
// The same for a column of any type as the recordset gave it: a Null read
// stays Null, a number is compared as a number, a text exactly.
QString StoredAsRead(const QString &column, const vb::Variant &read);

// Trimmed, the text begins with the field-expression start and holds the end after it.
bool IsFieldExpression(const QString &text);
// The text with both field-expression markers removed.
QString UnwrapFieldExpression(const QString &text);

}  // namespace DBTOOLS
