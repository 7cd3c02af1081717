// Every text or message number that the program's code asks for by a literal
// must have a row in the language text sources (and so in the generated
// database). The code is scanned when the test runs, so a new call without a
// row fails here instead of showing "MSG Status : n" to a user.

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// One call found in the code: the function's name decides the table or range check, the number is
// the row looked for, and where leads the reader of a failure to the line.
struct Use {
    QString function;
    int number = 0;
    QString where;  // file:line
};

// Comments and string literals blanked out (line breaks kept, so that line
// numbers stay right), so that neither a comment nor a text can fake a call.
QString codeOnly(const QString &source)
{
    // Works on a copy of the same length, replacing characters one for one and never removing any.
    // Offsets and line breaks in the result therefore match the source, which findUses needs to
    // work out line numbers.
    QString out = source;
    enum { Code, LineComment, BlockComment, String, Char, RawString } mode = Code;
    QString rawEnd;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A null character stands in for the one after the last, so that the two-character tests
        // below need no bounds check of their own.
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (mode) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                mode = LineComment;
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                mode = BlockComment;
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('R') && next == QLatin1Char('"')) {
                // A raw string ends only at its own delimiter. For R"x(ShowMsg(117))x" the text
                // between the quote and the bracket is x, so rawEnd becomes )x" and the inner
                // brackets do not end it.
                const qsizetype open = out.indexOf(QLatin1Char('('), i + 2);
                if (open > 0) {
                    rawEnd = QLatin1Char(')') + out.mid(i + 2, open - i - 2) + QLatin1Char('"');
                    mode = RawString;
                    // Goes on behind the opening bracket; the loop's own step moves to the first
                    // character of the text.
                    i = open;
                }
            } else if (c == QLatin1Char('"')) {
                mode = String;
            } else if (c == QLatin1Char('\'')) {
                mode = Char;
            }
            break;
        case LineComment:
            if (c == QLatin1Char('\n'))
                mode = Code;
            else
                out[i] = QLatin1Char(' ');
            break;
        case BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                mode = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case String:
        case Char:
            // A backslash takes the next character with it, so that an escaped quote does not end
            // the text. A line break after a backslash stays, or later line numbers would be one
            // too low.
            if (c == QLatin1Char('\\')) {
                out[i] = QLatin1Char(' ');
                if (i + 1 < out.size() && out.at(i + 1) != QLatin1Char('\n'))
                    out[++i] = QLatin1Char(' ');
            } else if (c == QLatin1Char(mode == String ? '"' : '\'')) {
                mode = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case RawString:
            if (out.mid(i, rawEnd.size()) == rawEnd) {
                // Jumps to the last character of the end mark, and the loop's step then passes it.
                i += rawEnd.size() - 1;
                mode = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        }
    }
    return out;
}

// The two lists decide where a number is looked up: these functions read the Language table, while
// the message functions below choose a table by number range.
const QStringList kTextFunctions = {QStringLiteral("GetText"), QStringLiteral("GetTextNoAccel"),
                                    QStringLiteral("GetPrintText"), QStringLiteral("GetTextPlain"),
                                    QStringLiteral("GetTextPlus"), QStringLiteral("GetPrintTextPlus")};
const QStringList kMessageFunctions = {QStringLiteral("GetMsgText"), QStringLiteral("GetMsgTextVar"),
                                       QStringLiteral("ShowMsg"), QStringLiteral("ShowMsgVar"),
                                       QStringLiteral("ShowMsgDetail")};

// Calls of the language functions with a literal number as first argument.
// A call may spread over lines; a member call of another object (x.GetText(1),
// p->GetText(1)) or a function of another namespace is not ours.
QList<Use> findUses(const QString &source, const QString &file)
{
    // The look-behind refuses a name that follows a word character, a dot, > or a colon, which
    // rules out grid.GetText(114) and Other::GetText(116). The number may stand in one more pair
    // of brackets, and a comma or closing bracket must follow it, so a sum such as GetText(5 + n)
    // is not taken for text 5.
    static const QRegularExpression call(
        QStringLiteral(R"((?<![\w.>:])(?:LanguageBas\s*::\s*)?\b(%1)\s*\(\s*\(?\s*(\d+)\s*\)?\s*[,)])")
            .arg((kTextFunctions + kMessageFunctions).join(QLatin1Char('|'))));
    // Finds calls whose LanguageBas has a further qualifier in front, such as
    // ::LanguageBas::GetText(1). The other pattern refuses them because of the colon.
    static const QRegularExpression qualified(
        QStringLiteral(R"(LanguageBas\s*::\s*(%1)\s*\(\s*\(?\s*(\d+)\s*\)?\s*[,)])")
            .arg((kTextFunctions + kMessageFunctions).join(QLatin1Char('|'))));
    const QString code = codeOnly(source);
    QList<Use> uses;
    // LanguageBas::GetText(29) fits both patterns. The position of its digits is the same in both
    // matches, so it is counted once.
    QSet<qsizetype> seen;
    for (const QRegularExpression *re : {&qualified, &call}) {
        auto it = re->globalMatch(code);
        while (it.hasNext()) {
            const auto m = it.next();
            const qsizetype at = m.capturedStart(2);
            if (seen.contains(at))
                continue;
            seen.insert(at);
            const int line = int(code.left(at).count(QLatin1Char('\n'))) + 1;
            uses.append({m.captured(1), m.captured(2).toInt(), file + QLatin1Char(':') + QString::number(line)});
        }
    }
    return uses;
}

bool isTextFunction(const QString &function)
{
    return kTextFunctions.contains(function);
}

QString messageTable(int n)
{
    // The upper range is tested first. 20000 belongs to APPMSG, 20001 to 30000 to TOOLSMSG, and
    // 30001 and above to USERHELPMSG.
    if (n >= 30001)
        return QStringLiteral("USERHELPMSG");
    return n < 20001 ? QStringLiteral("APPMSG") : QStringLiteral("TOOLSMSG");
}

// (table, number) of every row of the text sources.
QSet<QPair<QString, int>> sourceRows()
{
    QSet<QPair<QString, int>> rows;
    // The folder is compiled in by the build. If it is wrong the set stays empty, which the test
    // checks before anything else.
    const QDir dir(QStringLiteral(MERAVO_LANGUAGE_SOURCE_DIR));
    for (const QString &name : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList cols = line.split(QLatin1Char('\t'));
            // The first two columns are the table and the number; shorter lines are passed over
            // here.
            if (cols.size() >= 2)
                rows.insert({cols.at(0), cols.at(1).toInt()});
        }
    }
    return rows;
}

QSet<QPair<QString, int>> databaseRows()
{
    QSet<QPair<QString, int>> rows;
    {
        // The block ends the life of db and its query before removeDatabase is called, since Qt
        // complains about a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("coverage"));
        db.setDatabaseName(QStringLiteral(MERAVO_LANGUAGE_DB));
        // Opened for reading only, SQLite does not create an empty file when the database is
        // missing. The set then stays empty and numbers with a source row are reported as needing
        // a rebuild.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            for (const char *table : {"Language", "APPMSG", "TOOLSMSG", "USERHELPMSG"})
                if (q.exec(QStringLiteral("SELECT RECID FROM %1").arg(QLatin1String(table))))
                    while (q.next())
                        rows.insert({QLatin1String(table), q.value(0).toInt()});
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("coverage"));
    return rows;
}

// The program's own sources: every .cpp outside tests/, build trees and
// hidden folders.
QList<Use> scanProgram()
{
    const QString root = QDir::cleanPath(QStringLiteral(MERAVO_SOURCE_DIR));
    QList<Use> uses;
    QDirIterator it(root, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Only the first part of the path is tested, so a folder named tests further down is still
        // scanned.
        const QString top = relative.section(QLatin1Char('/'), 0, 0);
        if (top == QLatin1String("tests") || top.startsWith(QLatin1String("build")) ||
            top.startsWith(QLatin1Char('.')))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        uses += findUses(QString::fromUtf8(f.readAll()), relative);
    }
    return uses;
}

TEST(LanguageCoverage, ScannerFindsCallsOverLinesAndIgnoresCommentsTextsAndOtherObjects)
{
    // The numbers 111 to 117 stand in comments, texts and calls of other objects, and none of them
    // may turn up. GetMsgText(n) has no literal number and is not counted either.
    const QString source = QStringLiteral(
        "int a = LanguageBas::ShowMsgVar(\n"
        "    2545,\n"
        "    folder, QString(), QString(), 0);\n"
        "// LanguageBas::ShowMsg(111, 0);\n"
        "/* GetText(112) */ QString s = \"ShowMsg(113)\";\n"
        "caption = GetText(29) + GetTextNoAccel( 7 );\n"
        "grid.GetText(114); grid->GetText(115); Other::GetText(116);\n"
        "LanguageBas::GetMsgText(n); ShowMsg((22020), ui::YesNo);\n"
        "char c = '\"'; ShowMsg(540);\n"
        "QString r = R\"x(ShowMsg(117))x\"; GetPrintText(51);\n");
    QStringList found;
    for (const Use &u : findUses(source, QStringLiteral("f.cpp")))
        found << QStringLiteral("%1 %2 %3").arg(u.function).arg(u.number).arg(u.where);
    // The uses come pattern by pattern, not in source order, so they are sorted as text. That is
    // why 22020 stands before 540 in the expected list.
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("GetPrintText 51 f.cpp:10"), QStringLiteral("GetText 29 f.cpp:6"),
                                  QStringLiteral("GetTextNoAccel 7 f.cpp:6"), QStringLiteral("ShowMsg 22020 f.cpp:8"),
                                  QStringLiteral("ShowMsg 540 f.cpp:9"), QStringLiteral("ShowMsgVar 2545 f.cpp:2")}));
}

TEST(LanguageCoverage, EveryNumberTheCodeUsesHasARow)
{
    const auto source = sourceRows();
    const auto database = databaseRows();
    ASSERT_FALSE(source.isEmpty()) << "no text sources in " << MERAVO_LANGUAGE_SOURCE_DIR;
    const QList<Use> uses = scanProgram();
    // The language module's own version lines must be among the finds, or
    // the scan itself is broken.
    const bool sawOwnCall = std::any_of(uses.begin(), uses.end(), [](const Use &u) {
        return u.where.startsWith(QLatin1String("util/LanguageBas.cpp")) && u.number == 2014;
    });
    EXPECT_TRUE(sawOwnCall);

    QStringList missing;
    for (const Use &u : uses) {
        const QString table = isTextFunction(u.function) ? QStringLiteral("Language") : messageTable(u.number);
        // Tested before the tables, because such a number could have a row and still give an empty
        // text at run time.
        if (isTextFunction(u.function) && u.number >= 6000) {
            missing << QStringLiteral("%1: %2(%3): texts from 6000 on are never loaded")
                           .arg(u.where, u.function)
                           .arg(u.number);
            continue;
        }
        // The sources are asked first: a row missing there has to be written, while one missing
        // only in the database needs no more than a rebuild.
        if (!source.contains({table, u.number}))
            missing << QStringLiteral("%1: %2(%3) has no %4 row in resources/language")
                           .arg(u.where, u.function)
                           .arg(u.number)
                           .arg(table);
        else if (!database.contains({table, u.number}))
            missing << QStringLiteral("%1: %2(%3) is missing from the generated language.mdb (rebuild)")
                           .arg(u.where, u.function)
                           .arg(u.number);
    }
    // The findings are collected, so that one run names every number at fault.
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
