/*
 * Splits a profile text into sections held in a hash and answers key lookups from them. setProfile
 * has to run first, since setValue changes only entries that parsing created. Both lookups
 * upper-case the section name just as the parser does, so its letter case doesn't matter.
 */
#include "util/ProfileManager.h"

#include "platform/vb/Strings.h"

void ProfileManager::setParagraph(const QString &, const QString &) {}

QString ProfileManager::getParagraph(const QString &) const
{
    return QString();
}

bool ProfileManager::setValue(const QString &Paragraph, const QString &Field, const QString &value)
{
    const auto section = m_sections.find(vb::UCase(Paragraph));
    // The end test comes first because an end iterator must not be dereferenced.
    if (section == m_sections.end() || !section->Exist(Field)) {
        m_error = ErrInvalidArgument;
        return false;
    }
    m_error = 0;
    section->Add(Field, value);
    return true;
}

QString ProfileManager::getValue(const QString &Paragraph, const QString &Field) const
{
    const auto section = m_sections.constFind(vb::UCase(Paragraph));
    if (section == m_sections.constEnd() || !section->Exist(Field))
        return QString();
    // A line without "=" (the header entry, or a bare value from setValue) is given whole.
    const QString line = section->Item(Field).toString();
    // Without "=", indexOf gives -1, so mid(0) returns the whole line; "K=a=b" gives "a=b".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

bool ProfileManager::setProfile(const QString &text)
{
    m_profile = text;
    m_sections.clear();
    m_error = 0;
    const QStringList parts = text.split(QLatin1Char('['));
    // Part 0 is whatever precedes the first "[" and is skipped without an error.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const qsizetype close = part.indexOf(QLatin1Char(']'));
        if (close < 0) {
            m_error = ErrInvalidArgument;
            return false;
        }
        const QString name = part.left(close);
        if (m_sections.contains(vb::UCase(name))) {
            m_error = ErrDuplicateKey;
            return false;
        }
        // Creates the section; the reference stays valid because the inner loop inserts nothing
        // into m_sections.
        CollectionCLS &section = m_sections[vb::UCase(name)];
        // The header occupies the section's own name, so a key spelled the same counts as a
        // duplicate.
        section.Add(name, QLatin1Char('[') + name + QLatin1Char(']'));
        const QStringList lines = part.split(QStringLiteral("\r\n"));
        for (qsizetype l = 1; l < lines.size(); ++l) {
            const QString &line = lines.at(l);
            if (line.isEmpty())
                continue;
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals < 0) {
                m_error = ErrInvalidArgument;
                return false;
            }
            const QString key = line.left(equals);
            if (section.Exist(key)) {
                m_error = ErrDuplicateKey;
                return false;
            }
            section.Add(key, line);
        }
    }
    return true;
}
