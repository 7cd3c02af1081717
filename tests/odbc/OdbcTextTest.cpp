// What the ODBC backend does with connect strings before any driver sees
// them: which opens it serves, the string the driver manager gets, and
// password values hidden from every text. No server needed.

#include <gtest/gtest.h>

#include "platform/db/OdbcBackend.h"

namespace {

// Checks the backend's text functions with tables of inputs and expected outputs, and its choice
// of connect strings with single calls. Quoting and masking depend on each other: whatever
// connectSecret writes, maskConnectSecrets must recognise as one value, so the second test feeds
// the output of one into the other. A change to the quoting rules therefore has to be made in both
// functions.
TEST(OdbcText, PasswordsAreMasked)
{
    // The key is matched in any case and keeps its spelling and blanks. A bare value ends at a
    // semicolon or carriage return. A braced one ends at the first closing brace that is not
    // doubled, so {a;b}}c} is one password; without a closing brace the mask runs to the end.
    struct Case {
        const char *text;
        const char *masked;
    } cases[] = {
        {"ODBC;DSN=x;UID=u;PWD=geheim;DATABASE=d", "ODBC;DSN=x;UID=u;PWD=*****;DATABASE=d"},
        {"DSN=x;pwd=geheim", "DSN=x;pwd=*****"},
        {"DSN=x;Password = a b c;Port=1", "DSN=x;Password = *****;Port=1"},
        {"DSN=x;PWD={a;b}}c};UID=u", "DSN=x;PWD=*****;UID=u"},
        {"DSN=x;PWD={open", "DSN=x;PWD=*****"},
        {"PWD=first;PWD=second", "PWD=*****;PWD=*****"},
        {"no secret here", "no secret here"},
        {"line one PWD=x\r next", "line one PWD=*****\r next"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db::maskConnectSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}

TEST(OdbcText, NamesGoBareUnlessTheyCouldEndTheirItemAndSecretsAreBraced)
{
    // A plain value is braced only if it contains a semicolon or line break or starts with an
    // opening brace. Within a secret a closing brace is doubled, so a}b becomes {a}}b}, and an
    // empty secret still gives {}.
    struct Case {
        const char *value;
        const char *asValue;
        const char *asSecret;
    } cases[] = {
        {"meravo", "meravo", "{meravo}"},
        {"", "", "{}"},
        {"a;UID=x", "{a;UID=x}", "{a;UID=x}"},
        {"{lead", "{{lead}", "{{lead}"},
        {"a}b", "a}b", "{a}}b}"},
        {"k=v", "k=v", "{k=v}"},
        {" blank ", " blank ", "{ blank }"},
        {"%41+b", "%41+b", "{%41+b}"},
        {"'\"ä", "'\"ä", "{'\"ä}"},
        {"line\nbreak", "{line\nbreak}", "{line\nbreak}"},
        {"a=b}c{", "a=b}c{", "{a=b}}c{}"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(db::connectValue(QString::fromUtf8(c.value)), QString::fromUtf8(c.asValue)) << c.value;
        EXPECT_EQ(db::connectSecret(QString::fromUtf8(c.value)), QString::fromUtf8(c.asSecret)) << c.value;
        // The masked form hides every secret whole.
        EXPECT_EQ(db::maskConnectSecrets(QStringLiteral("DSN=d;PWD=") + db::connectSecret(QString::fromUtf8(c.value)) +
                                         QStringLiteral(";UID=u")),
                  QStringLiteral("DSN=d;PWD=*****;UID=u"))
            << c.value;
    }
}

TEST(OdbcText, TheDriverManagerGetsTheStringWithoutTheEnginesPrefix)
{
    // The name becomes the DSN only when it is not empty and the string has neither DSN nor
    // DRIVER: "ODBC;UID=u;PWD=p" gains DSN=KELVOR in front, while the name x is dropped beside
    // driver={SQLite3}.
    struct Case {
        const char *name;
        const char *connect;
        const char *expected;
    } cases[] = {
        {"KELVOR", "ODBC;DSN=KELVOR;UID=u;PWD=p", "DSN=KELVOR;UID=u;PWD=p"},
        {"KELVOR", "ODBC;UID=u;PWD=p", "DSN=KELVOR;UID=u;PWD=p"},
        {"KELVOR", "ODBC;", "DSN=KELVOR"},
        {"", "ODBC;DRIVER={PostgreSQL Unicode};Server=h", "DRIVER={PostgreSQL Unicode};Server=h"},
        {"x", "odbc;driver={SQLite3};Database=/tmp/a.db", "driver={SQLite3};Database=/tmp/a.db"},
        {"", "ODBC;UID=u", "UID=u"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db::odbcConnectString(QString::fromUtf8(c.name), QString::fromUtf8(c.connect)),
                  QString::fromUtf8(c.expected))
            << c.connect;
}

TEST(OdbcText, TheBackendServesOdbcConnectStringsOnly)
{
    const auto backend = db::createOdbcBackend();
    EXPECT_TRUE(backend->handles(QStringLiteral("KELVOR"), QStringLiteral("ODBC;DSN=KELVOR")));
    // Leading blanks, small letters and an empty name make no difference, as the connect string
    // decides.
    EXPECT_TRUE(backend->handles(QString(), QStringLiteral("  odbc;DRIVER=x")));
    EXPECT_FALSE(backend->handles(QStringLiteral("/tmp/Meravo.mdb"), QString()));
    EXPECT_FALSE(backend->handles(QStringLiteral("x"), QStringLiteral("dBASE IV;")));
}

}  // namespace
