/*
 * Reads table and index definitions (CREATE, ALTER, DROP) into a JetDefinition. parseJetDefinition
 * first checks the leading word, then splits the text into tokens and hands them to a Reader, a
 * cursor that the grammar functions share and move forward. Each of those functions fills its part
 * of the result as it goes and returns false at the first thing it does not know. Nothing is
 * rewound after such a failure: the whole statement is given up and the result is cleared.
 */
#include "platform/db/JetDefinition.h"

#include <QHash>

namespace db {

namespace {

// A Word is unquoted and may be a keyword or a name, while a Name came in square brackets and is
// never a keyword. The default kind End is what Reader::peek answers past the last token.
struct Token {
    enum Kind { Word, Name, Text, Number, Date, Punct, End };
    Kind kind = End;
    QString text;  // a name or text without its quotes
};

// Splits a statement; false when it holds something a definition never has
// (an unclosed quote, an operator).
bool tokenize(const QString &s, QList<Token> *out)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype e = i + 1;
            while (e < n && (s.at(e).isLetterOrNumber() || s.at(e) == QLatin1Char('_')))
                ++e;
            t = Token{Token::Word, s.mid(i, e - i)};
            // A sign or a point begins a number only when a digit or a point follows, so -5 and .5
            // are numbers but the point in "owner.table" becomes punctuation.
            i = e;
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n &&
                                   (s.at(i + 1).isDigit() || s.at(i + 1) == QLatin1Char('.')))) {
            qsizetype e = i + 1;
            // A sign inside a number is taken only straight after E, which keeps 1.5E-3 in one
            // token.
            while (e < n && (s.at(e).isDigit() || s.at(e) == QLatin1Char('.') || s.at(e) == QLatin1Char('E') ||
                             s.at(e) == QLatin1Char('e') ||
                             ((s.at(e) == QLatin1Char('+') || s.at(e) == QLatin1Char('-')) &&
                              (s.at(e - 1) == QLatin1Char('E') || s.at(e - 1) == QLatin1Char('e')))))
                ++e;
            t = Token{Token::Number, s.mid(i, e - i)};
            i = e;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('\'') || c == QLatin1Char('"') ||
                   c == QLatin1Char('#')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString text;
            qsizetype e = i + 1;
            for (;; ++e) {
                if (e >= n)
                    return false;
                if (s.at(e) == close) {
                    // A doubled quote stands for one quote in the text: 'it''s' gives it's.
                    // Brackets and # have no such form and end at the first closing character.
                    if (close != QLatin1Char(']') && close != QLatin1Char('#') && e + 1 < n && s.at(e + 1) == close) {
                        text += close;
                        // This step and the loop's own one together pass both quotes.
                        ++e;
                        continue;
                    }
                    break;
                }
                text += s.at(e);
            }
            t = Token{c == QLatin1Char('[') ? Token::Name : c == QLatin1Char('#') ? Token::Date : Token::Text, text};
            i = e + 1;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',') ||
                   c == QLatin1Char(';') || c == QLatin1Char('.')) {
            t = Token{Token::Punct, QString(c)};
            ++i;
        } else {
            return false;
        }
        out->append(t);
    }
    // A final ";" ends the statement.
    if (!out->isEmpty() && out->last().kind == Token::Punct && out->last().text == QLatin1String(";"))
        out->removeLast();
    // A ";" anywhere else stays in the list, and no grammar function accepts it, so a text with
    // two statements is refused.
    return true;
}

// The cursor over the tokens. word, punct and name move it only when they match, so a caller can
// try one alternative after another without saving the position.
class Reader {
public:
    explicit Reader(QList<Token> tokens) : m_t(std::move(tokens)) {}

    // Looking past the last token gives an End token, so callers can look ahead without testing
    // the length first.
    const Token &peek(int ahead = 0) const
    {
        static const Token end;
        const qsizetype at = m_pos + ahead;
        return at < m_t.size() ? m_t[at] : end;
    }
    bool atEnd() const { return m_pos >= m_t.size(); }
    // Only unquoted words match, so a column written as [PRIMARY] is not mistaken for the keyword.
    bool isWord(const char *word, int ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool word(const char *w)
    {
        if (!isWord(w))
            return false;
        ++m_pos;
        return true;
    }
    bool punct(const char *p)
    {
        if (peek().kind != Token::Punct || peek().text != QLatin1String(p))
            return false;
        ++m_pos;
        return true;
    }
    // A plain or bracketed name; never one followed by "." (an owner or a
    // database in front of it).
    bool name(QString *out)
    {
        // Words are not checked against the keywords, so a column may be called Date without
        // brackets. A blank name such as [ ] is refused.
        const Token &t = peek();
        if ((t.kind != Token::Word && t.kind != Token::Name) || t.text.trimmed().isEmpty())
            return false;
        if (peek(1).kind == Token::Punct && peek(1).text == QLatin1String("."))
            return false;
        *out = t.text;
        ++m_pos;
        return true;
    }
    // Does not check for the end: call it only after peek has shown a token.
    Token take() { return m_t[m_pos++]; }

private:
    QList<Token> m_t;
    qsizetype m_pos = 0;
};

// "(a [ASC|DESC], ...)" as signed fields.
bool fieldList(Reader &r, QStringList *fields)
{
    if (!r.punct("("))
        return false;
    // At least one field is needed, so the list is never empty on success; tableKey relies on that
    // when it takes the first field. For example, "(a, b DESC)" gives "+a" and "-b".
    do {
        QString f;
        if (!r.name(&f))
            return false;
        const bool down = r.word("DESC");
        if (!down)
            r.word("ASC");
        fields->append((down ? QLatin1Char('-') : QLatin1Char('+')) + f);
    } while (r.punct(","));
    return r.punct(")");
}

// "PRIMARY KEY" or "UNIQUE" after an optional "CONSTRAINT name".
bool keyKind(Reader &r, bool *primary)
{
    if (r.word("UNIQUE")) {
        *primary = false;
        return true;
    }
    // Both words are checked before either is taken. A false result therefore leaves the cursor
    // where it was, which column needs in order to end its list of options.
    if (r.isWord("PRIMARY") && r.isWord("KEY", 1)) {
        r.word("PRIMARY");
        r.word("KEY");
        *primary = true;
        return true;
    }
    return false;
}

struct TypeWord {
    int type;
    bool sized;  // takes a length in brackets
};

// Reads the type word and its optional length into the column. A type word missing from the table
// makes the whole statement fail, not just the column.
bool columnType(Reader &r, ColumnDef *c)
{
    static const QHash<QString, TypeWord> types = {
        {QStringLiteral("COUNTER"), {dbCounter, false}},      {QStringLiteral("AUTOINCREMENT"), {dbCounter, false}},
        {QStringLiteral("BIT"), {dbBoolean, false}},          {QStringLiteral("YESNO"), {dbBoolean, false}},
        {QStringLiteral("LOGICAL"), {dbBoolean, false}},      {QStringLiteral("BOOLEAN"), {dbBoolean, false}},
        {QStringLiteral("BYTE"), {dbByte, false}},            {QStringLiteral("TINYINT"), {dbByte, false}},
        {QStringLiteral("INTEGER1"), {dbByte, false}},        {QStringLiteral("INTEGER"), {dbInteger, false}},
        {QStringLiteral("SHORT"), {dbInteger, false}},        {QStringLiteral("SMALLINT"), {dbInteger, false}},
        {QStringLiteral("INTEGER2"), {dbInteger, false}},     {QStringLiteral("LONG"), {dbLong, false}},
        {QStringLiteral("INT"), {dbLong, false}},             {QStringLiteral("INTEGER4"), {dbLong, false}},
        {QStringLiteral("CURRENCY"), {dbCurrency, false}},    {QStringLiteral("MONEY"), {dbCurrency, false}},
        {QStringLiteral("SINGLE"), {dbSingle, false}},        {QStringLiteral("REAL"), {dbSingle, false}},
        {QStringLiteral("FLOAT4"), {dbSingle, false}},        {QStringLiteral("DOUBLE"), {dbDouble, false}},
        {QStringLiteral("FLOAT"), {dbDouble, false}},         {QStringLiteral("FLOAT8"), {dbDouble, false}},
        {QStringLiteral("NUMBER"), {dbDouble, false}},        {QStringLiteral("DATETIME"), {dbDate, false}},
        {QStringLiteral("DATE"), {dbDate, false}},            {QStringLiteral("TIME"), {dbDate, false}},
        {QStringLiteral("TIMESTAMP"), {dbDate, false}},       {QStringLiteral("BINARY"), {dbBinary, true}},
        {QStringLiteral("VARBINARY"), {dbBinary, true}},      {QStringLiteral("TEXT"), {dbText, true}},
        {QStringLiteral("CHAR"), {dbText, true}},             {QStringLiteral("VARCHAR"), {dbText, true}},
        {QStringLiteral("CHARACTER"), {dbText, true}},        {QStringLiteral("ALPHANUMERIC"), {dbText, true}},
        {QStringLiteral("STRING"), {dbText, true}},           {QStringLiteral("LONGBINARY"), {dbLongBinary, false}},
        {QStringLiteral("BLOB"), {dbLongBinary, false}},      {QStringLiteral("IMAGE"), {dbLongBinary, false}},
        {QStringLiteral("OLEOBJECT"), {dbLongBinary, false}}, {QStringLiteral("GENERAL"), {dbLongBinary, false}},
        {QStringLiteral("MEMO"), {dbMemo, false}},            {QStringLiteral("LONGTEXT"), {dbMemo, false}},
        {QStringLiteral("LONGCHAR"), {dbMemo, false}},        {QStringLiteral("NOTE"), {dbMemo, false}},
    };
    if (r.peek().kind != Token::Word)
        return false;
    const QString word = r.peek().text.toUpper();
    const auto found = types.constFind(word);
    if (found == types.constEnd())
        return false;
    // SQLite's own key of the row id: left to SQLite.
    if (word == QLatin1String("INTEGER") && r.isWord("PRIMARY", 1))
        return false;
    r.take();
    c->type = found->type;
    // PRECISION is optional and is accepted after DOUBLE only, not after the other words for the
    // same type.
    if (c->type == dbDouble && word == QLatin1String("DOUBLE"))
        r.word("PRECISION");
    // A length after a type that takes none, as in LONG(4), refuses the statement.
    if (r.punct("(")) {
        if (!found->sized || r.peek().kind != Token::Number)
            return false;
        // toInt gives 0 for a number that is not a whole one, such as 5.5, so the test below
        // refuses it together with 0 and negative lengths.
        c->size = r.take().text.toInt();
        if (c->size <= 0 || !r.punct(")"))
            return false;
    } else if (c->type == dbText) {
        if (word == QLatin1String("TEXT"))
            c->type = dbMemo;  // a text without length holds any length
        else
            c->size = 255;
    }
    return true;
}

// A default value as the engine keeps it: its text as written.
bool defaultValue(Reader &r, ColumnDef *c)
{
    // The token is only looked at here and taken once at the end, after its kind has been
    // accepted.
    const Token t = r.peek();
    switch (t.kind) {
    case Token::Number:
        // Even a number is kept as a string, so 1.50 does not lose its last digit.
        c->defaultValue = vb::Variant(t.text);
        break;
    case Token::Text:
        // The tokenizer removed the quotes and undoubled the inner ones, so both are put back. A
        // text in double quotes comes out in single ones: "it's" is kept as 'it''s'.
        c->defaultValue =
            vb::Variant(QLatin1Char('\'') + QString(t.text).replace(QLatin1String("'"), QLatin1String("''")) +
                        QLatin1Char('\''));
        break;
    case Token::Date:
        c->defaultValue = vb::Variant(QLatin1Char('#') + t.text + QLatin1Char('#'));
        break;
    case Token::Word:
        // NULL, TRUE and FALSE are the only words accepted; another one, such as a function name,
        // refuses the statement. True is kept as -1.
        if (r.isWord("NULL"))
            c->defaultValue = vb::Variant::null();
        else if (r.isWord("TRUE") || r.isWord("FALSE"))
            c->defaultValue = vb::Variant(r.isWord("TRUE") ? QStringLiteral("-1") : QStringLiteral("0"));
        else
            return false;
        break;
    default:
        return false;
    }
    r.take();
    return true;
}

// name type [(n)] [NOT NULL | NULL] [DEFAULT v] [[CONSTRAINT k] PRIMARY KEY | UNIQUE]
bool column(Reader &r, ColumnDef *c, QList<IndexDef> *keys)
{
    if (!r.name(&c->name) || !columnType(r, c))
        return false;
    // The options may come in any order. Each pass takes one of them, and the loop ends at
    // punctuation, at the end of the statement or at a word that is no option.
    for (;;) {
        if (r.word("NOT")) {
            if (!r.word("NULL"))
                return false;
            c->required = true;
        } else if (r.word("NULL")) {
            c->required = false;
        } else if (r.word("DEFAULT")) {
            if (!defaultValue(r, c))
                return false;
        } else if (r.word("WITH")) {
            if (!r.word("COMPRESSION") && !r.word("COMP"))
                return false;
        } else {
            IndexDef key;
            if (r.word("CONSTRAINT") && !r.name(&key.name))
                return false;
            // With no key here, the column is complete if no CONSTRAINT name was read; a name
            // without a key after it is an error. An unknown word such as CHECK is left in place,
            // and the caller then refuses it because it expects a comma, a bracket or the end.
            if (!keyKind(r, &key.primary))
                return key.name.isEmpty();
            // An unnamed key is called PrimaryKey, or after its column when it is only unique.
            if (key.name.isEmpty())
                key.name = key.primary ? QStringLiteral("PrimaryKey") : c->name;
            key.unique = true;
            key.fields = {QLatin1Char('+') + c->name};
            keys->append(key);
        }
        if (r.atEnd() || r.peek().kind == Token::Punct)
            return true;
    }
}

// [CONSTRAINT k] PRIMARY KEY | UNIQUE (fields)
bool tableKey(Reader &r, IndexDef *key)
{
    if (r.word("CONSTRAINT") && !r.name(&key->name))
        return false;
    if (!keyKind(r, &key->primary) || !fieldList(r, &key->fields))
        return false;
    key->unique = true;
    // The first character of a field is its sign, so UNIQUE (Code, Area) without a name is called
    // Code.
    if (key->name.isEmpty())
        key->name = key->primary ? QStringLiteral("PrimaryKey") : key->fields.first().mid(1);
    return true;
}

bool createTable(Reader &r, JetDefinition *out)
{
    if (!r.name(&out->table) || !r.punct("("))
        return false;
    do {
        // PRIMARY counts as a key only with KEY after it, so a column may be called Primary.
        // CONSTRAINT and UNIQUE are always read as keys here unless they are in brackets.
        if (r.isWord("CONSTRAINT") || r.isWord("UNIQUE") || (r.isWord("PRIMARY") && r.isWord("KEY", 1))) {
            IndexDef key;
            if (!tableKey(r, &key))
                return false;
            out->indexes.append(key);
            // In a do-while loop, continue goes to the condition, so the comma after the key is
            // still taken.
            continue;
        }
        ColumnDef c;
        // Keys declared on a column join the table's own keys in out->indexes, in the order of the
        // text.
        if (!column(r, &c, &out->indexes))
            return false;
        out->columns.append(c);
    } while (r.punct(","));
    out->kind = JetDefinition::CreateTable;
    return r.punct(")") && r.atEnd();
}

bool alterTable(Reader &r, JetDefinition *out)
{
    if (!r.name(&out->table))
        return false;
    if (r.word("ADD")) {
        if (r.isWord("CONSTRAINT")) {
            IndexDef key;
            if (!tableKey(r, &key))
                return false;
            // An added constraint is reported as the creation of an index, so it needs no kind of
            // its own.
            out->kind = JetDefinition::CreateIndex;
            out->indexes.append(key);
            return r.atEnd();
        }
        // The word COLUMN is optional, so its result does not matter.
        r.word("COLUMN");
        ColumnDef c;
        if (!column(r, &c, &out->indexes))
            return false;
        out->kind = JetDefinition::AddColumn;
        out->columns.append(c);
        return r.atEnd();
    }
    if (r.word("ALTER")) {
        r.word("COLUMN");
        ColumnDef c;
        // Changing a column cannot also add a key: column would have put it into out->indexes, and
        // the statement is then refused.
        if (!column(r, &c, &out->indexes) || !out->indexes.isEmpty())
            return false;
        out->kind = JetDefinition::AlterColumn;
        out->name = c.name;
        out->columns.append(c);
        return r.atEnd();
    }
    // Dropping a constraint is reported as DropIndex, the counterpart of adding one. In both cases
    // out->name holds what is dropped.
    if (r.word("DROP")) {
        if (r.word("CONSTRAINT"))
            out->kind = JetDefinition::DropIndex;
        else
            out->kind = JetDefinition::DropColumn;
        r.word("COLUMN");
        return r.name(&out->name) && r.atEnd();
    }
    return false;
}

bool createIndex(Reader &r, JetDefinition *out, bool unique)
{
    IndexDef index;
    index.unique = unique;
    if (!r.name(&index.name) || !r.word("ON") || !r.name(&out->table) || !fieldList(r, &index.fields))
        return false;
    if (r.word("WITH")) {
        // Options follow each other without commas, and WITH needs at least one. PRIMARY also
        // makes the index unique, even without CREATE UNIQUE; the two NULL options are accepted
        // but leave no mark in the index.
        do {
            if (r.word("PRIMARY")) {
                index.primary = index.unique = true;
            } else if (r.word("DISALLOW") || r.word("IGNORE")) {
                if (!r.word("NULL"))
                    return false;
            } else {
                return false;
            }
        } while (!r.atEnd());
    }
    out->kind = JetDefinition::CreateIndex;
    out->indexes.append(index);
    return r.atEnd();
}

}  // namespace

namespace {
// Whether the statement begins with a word a definition begins with; most
// statements are not definitions and are not tokenised for nothing.
bool startsLikeDefinition(const QString &sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    qsizetype e = i;
    // At most seven letters are read, one more than the longest keyword, so a long first word
    // costs little and still differs in length from CREATE.
    while (e < sql.size() && e - i <= 6 && sql.at(e).isLetter())
        ++e;
    // The word must end here: "DROP_x" or "CREATE2" is some other word.
    if (e < sql.size() && (sql.at(e).isLetterOrNumber() || sql.at(e) == QLatin1Char('_')))
        return false;
    const QStringView word = QStringView(sql).sliced(i, e - i);
    // Compares in place without regard to case, which saves making an upper-case copy of every
    // statement.
    auto is = [&word](QLatin1StringView w) {
        if (word.size() != w.size())
            return false;
        for (qsizetype k = 0; k < w.size(); ++k) {
            if (word.at(k).toUpper() != QLatin1Char(w.at(k)))
                return false;
        }
        return true;
    };
    return is(QLatin1StringView("CREATE")) || is(QLatin1StringView("ALTER")) || is(QLatin1StringView("DROP"));
}
}  // namespace

bool parseJetDefinition(const QString &sql, JetDefinition *out)
{
    *out = JetDefinition();
    if (!startsLikeDefinition(sql))
        return false;
    QList<Token> tokens;
    if (!tokenize(sql, &tokens))
        return false;
    Reader r(std::move(tokens));
    // Stays false for a CREATE or DROP of anything else, such as CREATE VIEW, where no branch
    // below sets it.
    bool ok = false;
    if (r.word("CREATE")) {
        if (r.word("TABLE"))
            ok = createTable(r, out);
        else if (r.word("UNIQUE"))
            ok = r.word("INDEX") && createIndex(r, out, true);
        else if (r.word("INDEX"))
            ok = createIndex(r, out, false);
    } else if (r.word("ALTER")) {
        ok = r.word("TABLE") && alterTable(r, out);
    } else if (r.word("DROP")) {
        if (r.word("TABLE")) {
            // The kind may be set before the rest has been read, because a failure clears the
            // whole result below.
            out->kind = JetDefinition::DropTable;
            ok = r.name(&out->table) && r.atEnd();
        } else if (r.word("INDEX")) {
            out->kind = JetDefinition::DropIndex;
            // The ON part is required, so a DROP INDEX without its table is not accepted.
            ok = r.name(&out->name) && r.word("ON") && r.name(&out->table) && r.atEnd();
        }
    }
    // The grammar functions may have filled in a table name or some columns before failing;
    // clearing them means the caller never sees half a definition.
    if (!ok)
        *out = JetDefinition();
    return ok;
}

}  // namespace db
