#pragma once

// A profile text (INI syntax: "[SECTION]" lines followed by KEY=value lines,
// separated by CR LF) parsed into sections of keyed lines. Nothing in the
// program creates one; the profile routines read it like a profile text.

#include <QHash>
#include <QString>

#include "util/CollectionCLS.h"

class ProfileManager {
public:
    // Runtime error numbers kept by profile writes and setValue.
    static constexpr int ErrInvalidArgument = 5;  // a line without "=", a section without "]", a missing entry
    static constexpr int ErrDuplicateKey = 457;   // a section or key that repeats

    void setParagraph(const QString &Paragraph, const QString &value);  // does nothing
    QString getParagraph(const QString &Paragraph) const;              // always ""
    // Stores the bare value under an existing key of an existing section; false
    // (error ErrInvalidArgument) when either is missing. The profile text stays.
    bool setValue(const QString &Paragraph, const QString &Field, const QString &value);
    // The stored line of the key from the character after its first "="; "" when missing.
    QString getValue(const QString &Paragraph, const QString &Field) const;

    // Keeps the text and parses it afresh. Parsing stops at the first error
    // (false); the sections read up to there stay.
    bool setProfile(const QString &text);
    const QString &profile() const { return m_profile; }

    // 0 or the error number of the last setProfile / setValue.
    int lastError() const { return m_error; }

private:
    QString m_profile;
    QHash<QString, CollectionCLS> m_sections;  // keyed by the upper-cased section name
    int m_error = 0;
};
