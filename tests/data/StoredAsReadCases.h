#pragma once

// Values stored elsewhere against the value a form read, for "stored as
// read": the condition holds only of the value exactly as read, in a text
// and in a memo column, on the file engine and on the server alike.

#include <QString>

struct StoredAsReadCase {
    const char *name;
    const char *stored;  // nullptr: Null
    const char *read;
    bool holds;
};

inline const StoredAsReadCase kStoredAsReadCases[] = {
    {"the same text", "Station A", "Station A", true},
    {"case changed", "station a", "Station A", false},
    {"upper case", "STATION A", "Station A", false},
    {"an umlaut's case changed", "Ärger", "ärger", false},
    {"trailing blank added", "Station A ", "Station A", false},
    {"trailing blank removed", "Station A", "Station A ", false},
    {"rich text markup changed in case", "{\\rtf1{\\fonttbl{\\f0 arial;}}x}", "{\\rtf1{\\fonttbl{\\f0 Arial;}}x}",
     false},
    {"Null read as empty", nullptr, "", true},
    {"empty", "", "", true},
    {"a blank where empty was read", " ", "", false},
    {"Null where a text was read", nullptr, "x", false},
    {"quotes, wildcards and the bar", "O'Neil 50% [a]_b#1 *?|", "O'Neil 50% [a]_b#1 *?|", true},
    {"wildcards match only themselves", "O'Neil 50x [a]xb#1 ab|", "O'Neil 50% [a]_b#1 *?|", false},
};

// The stored value as a literal of a hand-written statement: the builder's
// values lose their trailing blanks.
inline QString storedLiteral(const StoredAsReadCase &c)
{
    if (!c.stored)
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + QString::fromUtf8(c.stored).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}
