// The system's reasons in the program's words: German for every kind a
// refusal carries, never the C library's (English) text, and a code
// without a text of ours named by its number, apart from the words.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/db/ReasonKinds.h"
#include "util/SystemReason.h"

namespace {

// The C library's text for `code` in its own (English) locale.
QString libraryText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

TEST(SystemReason, EveryKindIsToldInGermanAndNeverInTheLibrarysWords)
{
    struct Case {
        const char *name;
        int code;
        const char *word;  // a German word the text says
    };
    const Case cases[] = {
        {"no permission", EACCES, "Zugriff"},
        {"read-only file system", EROFS, "nur lesbar"},
        {"disk full", ENOSPC, "Speicherplatz"},
        {"a part of the path is no folder", ENOTDIR, "Ordner"},
        {"not there", ENOENT, "nicht vorhanden"},
        {"input/output error", EIO, "Ein-/Ausgabefehler"},
        {"quota used up", EDQUOT, "kontingent"},
        {"a save left unfinished", db::reason::UnfinishedSave, "unvollendet"},
        {"a share not connected", db::reason::ShareNotConnected, "nicht verbunden"},
        {"an empty file", db::reason::EmptyFile, "leer"},
        {"a folder of another file system", EXDEV, "Dateisystemen"},
    };
    std::setlocale(LC_MESSAGES, "C");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason = util::SystemReason(c.code);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.word))) << reason.toStdString();
        if (c.code > 0)
            EXPECT_FALSE(reason.contains(libraryText(c.code), Qt::CaseInsensitive)) << reason.toStdString();
        // A text to stand in a sentence: no full stop of its own, no number.
        EXPECT_FALSE(reason.endsWith(QLatin1Char('.'))) << reason.toStdString();
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("\\d")))) << reason.toStdString();
    }
    EXPECT_TRUE(util::SystemReason(0).isEmpty());
}

TEST(SystemReason, ACodeWithoutATextOfOursIsNamedByItsNumberOnly)
{
    std::setlocale(LC_MESSAGES, "C");
    const int code = EPROTONOSUPPORT;
    const QString reason = util::SystemReason(code);
    EXPECT_FALSE(reason.contains(libraryText(code), Qt::CaseInsensitive)) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(QStringLiteral(" %1").arg(code))) << reason.toStdString();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Systemfehler"))) << reason.toStdString();
}

}  // namespace
