#include "util/CmdLineParameterCls.h"

#include <algorithm>

#include "platform/vb/Strings.h"

const QString CmdLineParameterCls::ParseErrorText = QStringLiteral("Parameter können nicht auslegesen werden!");

namespace {

QString normalTag(const QString &tag)
{
    return vb::UCase(vb::Trim(tag));
}

bool isBlankText(const QString &text)
{
    return vb::Trim(text).isEmpty();
}

}  // namespace

bool CmdLineParameterCls::FoundTags() const
{
    if (isBlankText(m_commandLine))
        return false;
    const QString s = vb::UCase(QLatin1Char(' ') + m_commandLine);
    const QStringList registered = tags();
    return std::any_of(registered.begin(), registered.end(), [&s](const QString &tag) {
        return s.contains(QStringLiteral(" .") + tag + QLatin1Char('='));
    });
}

bool CmdLineParameterCls::Found(const QStringList &Tags) const
{
    if (isBlankText(m_commandLine))
        return false;
    const QString s = vb::UCase(m_commandLine);
    return std::any_of(Tags.begin(), Tags.end(), [&s](const QString &element) {
        const QString tag = normalTag(element);
        return !tag.isEmpty() && s.contains(QLatin1Char('.') + tag + QLatin1Char('='));
    });
}

void CmdLineParameterCls::SetCmdLineParameterOld(QStringList &Tags)
{
    // The earlier parse began its first search at position 0, which the
    // runtime refuses, so any non-blank command line failed at once. That
    // failure is kept: the tags are registered with "" and ErrMessage is set.
    m_errMessage.clear();
    InitCmdLineParameter(Tags);
    if (!isBlankText(m_commandLine))
        m_errMessage = ParseErrorText;
}

void CmdLineParameterCls::SetCmdLineParameter(const QStringList &Tags)
{
    m_errMessage.clear();
    InitCmdLineParameter(Tags);

    // Positions of the parse are 16-bit integers.
    if (m_commandLine.size() > MaxCommandLineLength) {
        m_errMessage = ParseErrorText;
        return;
    }
    const QString s = QLatin1Char(' ') + m_commandLine;
    const QString upper = vb::UCase(s);

    struct Switch {
        QString tag;
        int start;   // position (from 1) of the blank in front of the dot
        int equals;  // position of its "="
    };
    QList<Switch> found;
    for (const QString &tag : tags()) {
        const int start = vb::InStr(upper, QStringLiteral(" .") + tag + QLatin1Char('='));
        if (start <= 0)
            continue;
        const int equals = start + int(tag.size()) + 2;
        if (equals > MaxCommandLineLength) {
            m_errMessage = ParseErrorText;
            return;
        }
        found.append(Switch{tag, start, equals});
    }

    // In the order of their starts; a switch starting at 9999 or later is never taken.
    QList<Switch> ordered;
    for (int previous = 0;;) {
        int smallest = 9999;
        qsizetype next = -1;
        for (qsizetype i = 0; i < found.size(); ++i) {
            if (found.at(i).start > previous && found.at(i).start < smallest) {
                smallest = found.at(i).start;
                next = i;
            }
        }
        if (next < 0)
            break;
        ordered.append(found.at(next));
        previous = smallest;
    }

    // Each value runs to the start of the next switch taken.
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const int from = ordered.at(i).equals + 1;
        QString value;
        if (i + 1 < ordered.size()) {
            const int length = ordered.at(i + 1).start - from;
            if (length < 0) {
                // Switches that overlap (a tag holding a blank and a dot).
                m_errMessage = ParseErrorText;
                return;
            }
            value = vb::Mid(s, from, length);
        } else {
            value = vb::Mid(s, from);
        }
        setValue(ordered.at(i).tag, vb::Trim(value));
    }
}

void CmdLineParameterCls::InitCmdLineParameter(const QStringList &Tags)
{
    for (const QString &element : Tags) {
        if (!isBlankText(element))
            setValue(normalTag(element), QString());
    }
}

QString CmdLineParameterCls::Item(const QString &TagParameter) const
{
    return m_values.Item(normalTag(TagParameter)).toString();
}

QStringList CmdLineParameterCls::tags() const
{
    QStringList r;
    for (qint32 i = 1; i <= m_tags.count(); ++i)
        r << m_tags.ItemIndex(i).toString();
    return r;
}

void CmdLineParameterCls::setValue(const QString &tag, const QString &value)
{
    m_values.Remove(tag);
    m_tags.Remove(tag);
    m_values.Add(tag, value);
    m_tags.Add(tag, tag);
}
