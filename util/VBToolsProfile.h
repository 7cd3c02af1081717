#pragma once

// Profile texts: settings kept as one text in INI syntax inside a database
// field or a variable. Lines are separated by CR LF; a section starts with a
// "[NAME]" line, its keys are KEY=value lines. Section and key names are
// compared without regard to case; names that these routines add are written
// upper-cased. A Null profile reads as an empty one.
//
// The writing routines refuse (return false, text unchanged) what could break
// the text's structure: a line break in a name, key, value or section body; a
// section name holding "[" or "]"; a key or body line that starts with "[";
// and a key, value or body line holding a bracketed "[...]" part, because a
// section header is found wherever it stands in the text.

#include <QString>

#include "platform/vb/Variant.h"
#include "util/ProfileManager.h"

namespace VBTools {

// The value (blanks at its end removed); "" when the section or key is missing.
QString GetProfileValue(const vb::Variant &profile, const QString &section, const QString &key);
QString GetProfileValue(const ProfileManager &profile, const QString &section, const QString &key);

// The section's lines, starting at its header or (without it) at the line
// break behind the header; one closing line break removed.
QString GetProfileSection(const vb::Variant &profile, const QString &section, bool withHeader);

// The number at the start of the value ("." as decimal point), limited to
// min..max when both are given (Empty = not given), rounded half to even.
// An empty value gives min (or 0).
qint32 GetProfileLong(const vb::Variant &profile, const QString &section, const QString &key,
                      const vb::Variant &min = {}, const vb::Variant &max = {});
qint32 GetProfileLong(const ProfileManager &profile, const QString &section, const QString &key,
                      const vb::Variant &min = {}, const vb::Variant &max = {});
// The value in the locale's number format, limited to min..max when both are
// given; an empty value gives a numeric min (or 0), a value that is no number 0.
double GetProfileDouble(const vb::Variant &profile, const QString &section, const QString &key,
                        const vb::Variant &min = {}, const vb::Variant &max = {});
double GetProfileDouble(const ProfileManager &profile, const QString &section, const QString &key,
                        const vb::Variant &min = {}, const vb::Variant &max = {});

// Sets one value, adding the key or the section when missing.
bool SetProfileValue(QString &profile, const QString &section, const QString &key, const vb::Variant &value);
// Replaces the body of a section, or adds the section.
bool SetProfileSection(QString &profile, const QString &section, const QString &body);
// Removes one key's line or, with an empty key, the whole section.
void DeleteProfileEntry(QString &profile, const QString &section, const QString &key);

}  // namespace VBTools
