#pragma once

// What the fuzz target checks on every input, and the corpus test replays:
// reading never fails, and what the writer makes of the result reads back to
// the same document.

#include <QByteArray>
#include <QTextCursor>
#include <QTextDocument>
#include <string>

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "tests/platform/richtext/DocDescription.h"

namespace richtext_fuzz {

// "" when the input passes, else what went wrong.
inline std::string check(const QByteArray &input)
{
    QTextDocument doc;
    richtext::RtfReader::readBytes(input, &doc);
    const std::string read = richtext_test::describe(&doc);

    QTextDocument again;
    richtext::RtfReader::read(richtext::RtfWriter::write(&doc), &again);
    const std::string reread = richtext_test::describe(&again);
    if (reread != read)
        return "written and read again:\n" + reread + "\nfirst read:\n" + read;

    // Inserted into the middle of a text, and a part written on its own.
    QTextCursor cursor(&again);
    cursor.setPosition(again.characterCount() / 2);
    richtext::RtfReader::insertBytes(input, cursor, 1000);
    richtext::RtfWriter::write(&again, again.characterCount() / 3, again.characterCount() - 1);
    return std::string();
}

}  // namespace richtext_fuzz
