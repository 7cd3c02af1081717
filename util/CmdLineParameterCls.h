#pragma once

// The switches of the program's command line: a blank, a dot, the tag, "="
// and the value, which runs to the next registered switch. Tags are kept
// trimmed and upper-cased; every registered tag has a value ("" when the
// command line gives none).

#include <QString>
#include <QStringList>

#include "util/CollectionCLS.h"

class CmdLineParameterCls {
public:
    // The text set as ErrMessage when the command line cannot be parsed.
    static const QString ParseErrorText;
    // Longest command line the parse takes; its positions are 16-bit integers.
    static constexpr int MaxCommandLineLength = 32767;

    // The command line as the program received it (arguments joined by blanks).
    void setCommandLine(const QString &commandLine) { m_commandLine = commandLine; }
    const QString &commandLine() const { return m_commandLine; }

    // True when the command line holds " ." + TAG + "=" for a registered tag.
    bool FoundTags() const;
    // True when the command line holds "." + TAG + "=" for a non-blank element.
    bool Found(const QStringList &Tags) const;
    // The earlier form of the parse; it never parses a non-blank command line
    // (see the source).
    void SetCmdLineParameterOld(QStringList &Tags);
    // Registers the tags and gives each its value from the command line.
    void SetCmdLineParameter(const QStringList &Tags);
    // Registers every non-blank element with the value "".
    void InitCmdLineParameter(const QStringList &Tags);
    // The tag's value; "" when the tag is not registered.
    QString Item(const QString &TagParameter) const;
    const QString &ErrMessage() const { return m_errMessage; }

    // Registered tags in registration order.
    QStringList tags() const;

private:
    void setValue(const QString &tag, const QString &value);

    QString m_commandLine;
    CollectionCLS m_values;  // tag -> value
    CollectionCLS m_tags;    // tag -> tag, in registration order
    QString m_errMessage;
};
