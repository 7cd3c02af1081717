// The statement builder: values, literals, markers and dialect expressions.

#include <algorithm>

#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "data/SQLDefinitionText.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Locale.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"

namespace Marker = DBTOOLS::Marker;

namespace {

// Fills up with zeros on the left; a number that is already wider is not cut.
QString digits(int n, int width)
{
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

// The plain-character markers of one quoted literal. In a LIKE pattern they
// are escaped so that they match only themselves; `escapeClause` tells that
// the pattern needs Oracle's ESCAPE clause.
QString resolveLiteral(QString lit, qint32 dialect, bool like, bool *escapeClause)
{
    struct Plain {
        // Refers to the marker constants instead of copying them, as the table is built anew on
        // every call.
        const QString &marker;
        QString plain;
        QString jet, server, oracle;  // the pattern forms
    };
    // Where patterns know character classes, a wildcard is made literal by a class of one, such as
    // "[%]". Oracle's LIKE has no classes, so it uses a backslash and leaves the bracket alone.
    // Jet's wildcards are "*", "?" and "#", so there "%" and "_" need nothing.
    const Plain kinds[] = {
        {Marker::Percent, QStringLiteral("%"), QStringLiteral("%"), QStringLiteral("[%]"), QStringLiteral("\\%")},
        {Marker::Underscore, QStringLiteral("_"), QStringLiteral("_"), QStringLiteral("[_]"), QStringLiteral("\\_")},
        {Marker::Bracket, QStringLiteral("["), QStringLiteral("[[]"), QStringLiteral("[[]"), QStringLiteral("[")},
        {Marker::Hash, QStringLiteral("#"), QStringLiteral("[#]"), QStringLiteral("#"), QStringLiteral("#")},
        {Marker::Star, QStringLiteral("*"), QStringLiteral("[*]"), QStringLiteral("*"), QStringLiteral("*")},
        {Marker::Question, QStringLiteral("?"), QStringLiteral("[?]"), QStringLiteral("?"), QStringLiteral("?")},
    };
    if (like && dialect == ServerType::Oracle &&
        (lit.contains(Marker::Percent) || lit.contains(Marker::Underscore))) {
        // Existing backslashes are doubled before the markers bring in their own. Done afterwards,
        // it would double the escapes too and "%" would be a wildcard again. Without a percent or
        // underscore marker no ESCAPE clause is written, and a backslash is then an ordinary
        // character.
        lit.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        *escapeClause = true;
    }
    for (const Plain &k : kinds) {
        if (!lit.contains(k.marker))
            continue;
        // Outside a LIKE pattern the plain character is enough, because wildcards have no meaning
        // there.
        const QString &with = !like ? k.plain
                              : dialect == ServerType::Jet    ? k.jet
                              : dialect == ServerType::Oracle ? k.oracle
                                                              : k.server;
        lit.replace(k.marker, with);
    }
    return lit;
}

// Resolves the plain-character markers literal by literal.
QString resolvePlainMarkers(const QString &text, qint32 dialect)
{
    // Text outside quotes is copied unchanged, so a marker standing there is left for the later
    // replacements in convertWildcards.
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\'') && c != QLatin1Char('"')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype len = sqltext::quotedLength(text, i);
        QString lit = text.mid(i, len);
        bool escapeClause = false;
        // Only literals in apostrophes are resolved; text in double quotes is copied as it is. A
        // literal counts as a pattern only if LIKE stands directly before it, blanks aside.
        if (c == QLatin1Char('\'') && lit.contains(QChar(0x00B5)))
            lit = resolveLiteral(lit, dialect, sqltext::wordBefore(text, i, u"LIKE"), &escapeClause);
        out += lit;
        // The clause applies to one LIKE only, so it has to follow its own literal directly.
        if (escapeClause)
            out += QLatin1String(" ESCAPE '\\'");
        i += len;
    }
    return out;
}

}  // namespace

// ---- Conversion of conditions ----

QString SQLDefinition::convert(const QString &text, int steps) const
{
    // steps is a set of bit flags that lets each caller choose its conversions. They run in the
    // fixed order below, each on the result of the one before.
    QString t = text;
    if ((steps & Unwrap) && DBTOOLS::IsFieldExpression(t))
        t = DBTOOLS::UnwrapFieldExpression(t);
    if (steps & ExactCompares)
        t = convertExactCompares(t);
    // Wildcard, bar and date markers all hold one of these characters.
    const bool markers = std::any_of(t.cbegin(), t.cend(), [](QChar c) {
        return c == QChar(0x00A7) || c == QChar(0x00B0) || c == QChar(0x00B5);
    });
    // Oracle needs this step even without markers, because the left side of each LIKE is put in
    // UPPER there.
    if ((steps & Wildcards) && (markers || dialect() == ServerType::Oracle))
        t = convertWildcards(t);
    if ((steps & Dates) && markers)
        t = convertDates(t);
    // The LIKE test spares the character loop for conditions without a pattern.
    if ((steps & Umlauts) && m_profile.SQLServerType == ServerType::Anywhere && m_profile.CharSetClass != 2 &&
        t.contains(QLatin1String(" LIKE "), Qt::CaseInsensitive)) {
        // Umlauts match in either case; a class already written stays one class.
        QString out;
        out.reserve(t.size() + 16);
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            const QChar lower = c.toLower();
            if (lower != u'ä' && lower != u'ö' && lower != u'ü') {
                out += c;
                continue;
            }
            // Both cases go into one class: "Müller" becomes "M[üÜ]ller".
            const QString cls = QLatin1Char('[') + lower + lower.toUpper() + QLatin1Char(']');
            // Looks one character back for the opening bracket. For "[üÜ]" the bracket is already
            // copied, so the remaining three characters are taken over together; i moves on by two
            // here and by one in the loop. Without this, a second conversion would nest classes.
            if (i > 0 && QStringView(t).sliced(i - 1).startsWith(cls)) {
                out += QStringView(t).sliced(i, 3);
                i += 2;
            } else {
                out += cls;
            }
        }
        t = out;
    }
    if (steps & BitTests)
        t = convertBitTests(t);
    return t;
}

// Brings the pattern markers into the dialect's form: Jet uses "*" and "?", the others "%" and
// "_". An unknown dialect keeps these wildcard markers.
QString SQLDefinition::convertWildcards(const QString &text) const
{
    const qint32 d = dialect();
    QString t = d == ServerType::Oracle ? oracleUpperLike(text) : text;
    if (t.contains(QChar(0x00B5)))
        t = resolvePlainMarkers(t, d);
    switch (d) {
    case ServerType::Jet:
        t.replace(Marker::AnyChars, QLatin1String("*"));
        // The file engine needs no protection of "|": it stays in the value.
        t.replace(Marker::Bar, QLatin1String("|"));
        t.replace(Marker::OneChar, QLatin1String("?"));
        break;
    case ServerType::MSSQL:
    case ServerType::Anywhere:
    case ServerType::Oracle:
        t.replace(Marker::AnyChars, QLatin1String("%"));
        t.replace(Marker::OneChar, QLatin1String("_"));
        break;
    default:
        break;
    }
    return t;
}

// Puts the operand left of each LIKE into UPPER(), as Oracle compares with regard to case. "(NAME
// NOT LIKE 'A%')" becomes "( UPPER(NAME) NOT  LIKE 'A%')". The pattern is not changed here, so it
// matches only if it is upper case already.
QString SQLDefinition::oracleUpperLike(const QString &text) const
{
    static const QString like = QStringLiteral(" LIKE ");
    QString out;
    QString rest = text;
    for (;;) {
        // Only a LIKE outside quoted values counts. rest always begins behind a LIKE found this
        // way, and so outside a literal, as findUnquoted requires.
        const qsizetype pos = sqltext::findUnquoted(rest, like, 0, Qt::CaseInsensitive);
        if (pos < 0)
            break;
        const QString before = rest.left(pos);
        const QString trimmed = vb::RTrim(before);
        qsizetype end = trimmed.size();
        const bool notForm = sqltext::wordBefore(trimmed, trimmed.size(), u"NOT");
        // Cuts off the three letters of NOT, which would otherwise be taken for the operand; it is
        // written again behind the closing bracket.
        if (notForm)
            end = trimmed.size() - 3;
        // Callers write one blank; more blanks still leave the operand whole.
        while (end > 0 && before.at(end - 1) == QLatin1Char(' '))
            --end;
        // The operand is the run of characters back to the nearest blank or opening bracket, so an
        // expression that contains blanks is wrapped only in its last part.
        qsizetype start = end;
        while (start > 0 && before.at(start - 1) != QLatin1Char(' ') && before.at(start - 1) != QLatin1Char('('))
            --start;
        out += before.left(start) + QLatin1String(" UPPER(") + before.mid(start, end - start) + QLatin1Char(')') +
               (notForm ? QLatin1String(" NOT ") : QLatin1String("")) + like;
        rest = rest.mid(pos + like.size());
    }
    return out + rest;
}

QString SQLDefinition::convertDates(const QString &text) const
{
    return sqltext::replaceMarked(text, Marker::DateStart, Marker::DateEnd, [this](const QString &dateText) -> QString {
        // A text that is no date is still only a value.
        double day = 0;
        return vb::ParseDateText(dateText, &day) ? dateLiteral(day) : quoteText(dateText);
    });
}

// Tests a single bit in the dialect's arithmetic. For field 13 and value 4, the division gives 3,
// which is odd, and 13 & 4 is 4, so the bit is set. For value 2 it gives 6, which is even, and 13
// & 2 is 0. The division forms hold only if the value is a power of two.
QString SQLDefinition::convertBitTests(const QString &text) const
{
    const qint32 d = dialect();
    // There is no form for an unknown dialect, so the markers stay in the text.
    if (d < ServerType::Jet || d > ServerType::Oracle)
        return text;
    return sqltext::replaceMarked(text, Marker::BitField, Marker::BitEnd, [d](const QString &inner) -> QString {
        const qsizetype v = inner.indexOf(Marker::BitValue);
        // Without a value part there is nothing to test, and the marked text is put back as it
        // was.
        if (v < 0)
            return Marker::BitField + inner + Marker::BitEnd;
        const QString field = inner.left(v);
        const QString value = inner.mid(v + Marker::BitValue.size());
        if (d == ServerType::Jet)
            return field + QLatin1String("\\ ") + value + QLatin1String(" mod 2 = 1");
        if (d == ServerType::Oracle)
            return QLatin1String("MOD( TRUNC(") + field + QLatin1String("/ ") + value + QLatin1String(", 0) ,2 )= 1");
        return field + QLatin1String(" & ") + value + QLatin1Char('=') + value;
    });
}

QString SQLDefinition::convertExactCompares(const QString &text) const
{
    const qint32 d = dialect();
    return sqltext::replaceMarked(text, Marker::ExactStart, Marker::ExactEnd, [d](const QString &column) -> QString {
        // The file's text columns carry the case-blind collation; the server's
        // are case-blind types, and a cast to text compares them exactly.
        if (d == ServerType::Jet)
            return column + QLatin1String(" COLLATE BINARY");
        if (d == ServerType::MSSQL)
            return QLatin1String("CONVERT(NVARCHAR(MAX), ") + column + QLatin1Char(')');
        // In the other dialects only the markers go and the column remains as written.
        return column;
    });
}

// ---- Literals ----

QString SQLDefinition::quoteText(const QString &text) const
{
    const bool anywhere = m_profile.SQLServerType == ServerType::Anywhere;
    // Doubled: the apostrophe everywhere, the backslash where it escapes.
    auto doubled = [anywhere](QChar c) { return c == QLatin1Char('\'') || (anywhere && c == QLatin1Char('\\')); };
    QString r;
    r.reserve(text.size() + 8);
    r += QLatin1Char('\'');
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (doubled(text.at(i))) {
            // The slice ends with the character to be doubled, and from is set back onto it, so
            // the next slice writes it a second time. "O'Neil" is written as "O'" and "'Neil",
            // which gives 'O''Neil'.
            r += QStringView(text).sliced(from, i + 1 - from);
            from = i;
        }
    }
    r += QStringView(text).sliced(from);
    r += QLatin1Char('\'');
    return r;
}

// With ":" as time separator, 5 March 2024, 14:07:09 becomes #03/05/2024 14:07:09# for Jet,
// '2024/03/05 14:07:09' for SQL Anywhere, '05.03.2024 14:07:09' for SQL Server and a TO_DATE call
// for Oracle. Every part is padded to a fixed width, so the literal always has date and time.
QString SQLDefinition::dateLiteral(double day) const
{
    const QString date = digits(vb::Year(day), 4);
    const QString mo = digits(vb::Month(day), 2), d = digits(vb::Day(day), 2);
    const QString h = digits(vb::Hour(day), 2), mi = digits(vb::Minute(day), 2), s = digits(vb::Second(day), 2);
    const QChar ts = vb::currentLocale().timeSeparator;
    switch (dialect()) {
    case ServerType::Jet:
        // Jet reads a date between "#" signs month first, whatever the regional settings.
        return QLatin1Char('#') + mo + QLatin1Char('/') + d + QLatin1Char('/') + date + QLatin1Char(' ') + h +
               QLatin1Char(':') + mi + QLatin1Char(':') + s + QLatin1Char('#');
    case ServerType::Anywhere:
        return QLatin1Char('\'') + date + QLatin1Char('/') + mo + QLatin1Char('/') + d + QLatin1Char(' ') + h +
               QLatin1Char(':') + mi + QLatin1Char(':') + s + QLatin1Char('\'');
    case ServerType::MSSQL:
        // The day comes first, so the session's date format must be day, month, year for the
        // server to read it as meant.
        return QLatin1Char('\'') + d + QLatin1Char('.') + mo + QLatin1Char('.') + date + QLatin1Char(' ') + h + ts +
               mi + ts + s + QLatin1Char('\'');
    case ServerType::Oracle:
        return QLatin1String("TO_DATE ('") + date + QLatin1Char('-') + mo + QLatin1Char('-') + d + QLatin1Char(' ') +
               h + ts + mi + ts + s + QLatin1String("', 'YYYY-MM-DD HH24:MI:SS')");
    default:
        // An unknown dialect shows a message and gives an empty text, which callers put into the
        // statement unchecked.
        LanguageBas::ShowMsg(4, ui::OkOnly);
        return QString();
    }
}

QString SQLDefinition::GetDatumFormat(const vb::Variant &dateString)
{
    return dateLiteral(dateString.toDate());
}

// Numbers in SQL always have "." as decimal sign, whatever the regional settings.
static QString numberText(const vb::Variant &value)
{
    switch (value.type()) {
    case vb::VarType::Integer:
    case vb::VarType::Long:
    case vb::VarType::Byte:
    case vb::VarType::Boolean: {
        // Many values per statement: written without the locale machinery.
        char16_t digits[24];
        // Filled from the back, since the digits come out last one first. The longest 64-bit
        // number takes 20 characters with its sign, so 24 are enough.
        qsizetype at = 24;
        const qint64 n = value.toLong();
        // Negated as an unsigned number, because the smallest qint64 has no positive counterpart
        // and negating it directly would overflow.
        quint64 rest = n < 0 ? 0 - quint64(n) : quint64(n);
        // The loop runs at least once, so zero is written as "0".
        do {
            digits[--at] = char16_t(u'0' + rest % 10);
            rest /= 10;
        } while (rest);
        if (n < 0)
            digits[--at] = u'-';
        return QString(reinterpret_cast<const QChar *>(digits + at), 24 - at);
    }
    default:
        return vb::NumberToText(value.toDouble());
    }
}

// Writes one value for an INSERT or UPDATE. The kinds are told apart in a fixed order, and only a
// text goes on to the trimming, the field expressions and the quoting below.
QString SQLDefinition::valueText(const vb::Variant &value)
{
    if (value.isNull() || value.isEmpty())
        return QStringLiteral(" Null");
    if (value.isPlainNumber())
        return numberText(value);
    if (value.isDate())
        return dateLiteral(value.number());
    if (!value.isString())
        return QString();  // a kind the builder does not write; the statement fails where it runs

    const QString &text = value.text();
    // Trimming is skipped for texts that do not need it. The test for an empty text must come
    // first, because front() and back() need a character.
    const bool padded = text.isEmpty() || text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' ');
    const QString trimmed = padded ? vb::Trim(text) : text;
    // A blank text empties the field in an update, but is written as Null otherwise.
    if (trimmed.isEmpty())
        return m_isUpdate ? QStringLiteral("''") : QStringLiteral(" Null");
    // A field expression is written without quotes, so that the database evaluates it instead of
    // storing its text. Comparing the first character spares the full check for ordinary values.
    if (trimmed.front() == Marker::FieldStart.front() && DBTOOLS::IsFieldExpression(text))
        return DBTOOLS::UnwrapFieldExpression(text);
    QString quoted = quoteText(trimmed);
    // A content of 256, 511, 766, ... characters gets one blank more.
    const qsizetype content = quoted.size() - 2;
    // The length includes doubled characters. At 256, (256 - 1) % 255 is 0 and the blank goes in
    // before the closing apostrophe. The first test keeps a content of one character out, since (1
    // - 1) % 255 is 0 as well.
    if (content > 255 && (content - 1) % 255 == 0)
        quoted.insert(quoted.size() - 1, QLatin1Char(' '));
    return quoted;
}

// ---- Field/value pairs ----

void SQLDefinition::SQLSet(const QString &iField, const vb::Variant &iValue)
{
    // Most names are upper-case already and need no copy.
    const bool upper = std::none_of(iField.cbegin(), iField.cend(), [](QChar c) { return c.isLower(); });
    QString name = upper ? iField : vb::UCase(iField);
    bool prefixed = false;
    // Only an INSERT or UPDATE on a registry table can add a prefix; otherwise the name is kept as
    // given.
    if ((m_isInsert || m_isUpdate) && m_tableNr != 0) {
        // A name counts as complete if it holds the prefix or the logical table name anywhere.
        // contains() is true for an empty text, so a table without a prefix takes every name as
        // written.
        auto names = [&name](const QString &prefix, const QString &logical) {
            return name.contains(prefix) || (!logical.isEmpty() && name.contains(logical));
        };
        bool asWritten = names(m_tablePrefix, m_tableLogical);
        // An UPDATE may also set columns of its other tables, and their names must not get the
        // main table's prefix.
        if (!asWritten && m_isUpdate) {
            for (qint16 nr : std::as_const(m_updateTables)) {
                const QString logical = nr ? vb::UCase(DBTOOLS::GetTabIDName(nr)) + QLatin1Char('.') : QString();
                if (names(nr ? DBTOOLS::GetTabPrefix(nr) : QString(), logical)) {
                    asWritten = true;
                    break;
                }
            }
        }
        prefixed = !asWritten;
    }
    // Hashed without the prefix, so that CODE and BA_CODE of the same table meet.
    const bool ownPrefix = !prefixed && !m_tablePrefix.isEmpty() && name.startsWith(m_tablePrefix);
    // Taken before the name is moved into the entry in the next statement.
    const size_t hash = qHash(ownPrefix ? QStringView(name).sliced(m_tablePrefix.size()) : QStringView(name));
    // A field set twice is stored twice; the double entries are sorted out only when the list is
    // read.
    m_set.append(SetEntry{std::move(name), valueText(iValue), prefixed, hash});
}

QString SQLDefinition::SQLSet(const QString &iField)
{
    // A blank name asks for the whole list: the values joined by commas, the last one set first.
    // This call also changes m_set, because overridden entries are removed on the way.
    if (vb::Trim(iField).isEmpty()) {
        // Earlier entries of a field set again later are dropped from the list.
        const auto kept = keptEntries();
        QStringList values;
        // Runs backwards so that removing an entry does not shift those still to be visited, and
        // kept[i] goes on matching them.
        for (qsizetype i = m_set.size() - 1; i >= 0; --i) {
            if (kept[i])
                values.append(m_set.at(i).value);
            else
                m_set.remove(i);
        }
        return values.join(QLatin1Char(','));
    }
    const QString wanted = vb::UCase(iField);
    const QString prefixed = m_tablePrefix + wanted;
    // Searched from the end, so the value set last is found. The field may be asked for with or
    // without the table's prefix.
    for (qsizetype i = m_set.size() - 1; i >= 0; --i) {
        const QString field = fieldName(m_set.at(i));
        // The result is the stored SQL text: the outer apostrophes remain, only doubled ones
        // inside become single.
        if (field.compare(wanted, Qt::CaseInsensitive) == 0 || field.compare(prefixed, Qt::CaseInsensitive) == 0)
            return QString(m_set.at(i).value).replace(QLatin1String("''"), QLatin1String("'"));
    }
    return QString();
}

QStringList SQLDefinition::SQLSetFields() const
{
    QStringList names, values;
    uniqueEntries(names, values);
    // Turned round to give the names in the reverse of the order in which uniqueEntries delivers
    // them.
    std::reverse(names.begin(), names.end());
    return names;
}

void SQLDefinition::SQLSetRemove(const QString &iField)
{
    const QString wanted = vb::UCase(iField);
    const QString prefixed = m_tablePrefix + wanted;
    // Goes through all entries instead of stopping at the first match, so an older value of the
    // same field cannot come back into use.
    for (qsizetype i = m_set.size() - 1; i >= 0; --i) {
        const QString field = fieldName(m_set.at(i));
        if (field.compare(wanted, Qt::CaseInsensitive) == 0 || field.compare(prefixed, Qt::CaseInsensitive) == 0)
            m_set.remove(i);
    }
}

// ---- IN and BETWEEN ----

void SQLDefinition::SQLWhereIn(const QString &feld, const vb::Variant &liste, bool notIn, const QString &zusatz,
                               bool fieldIsText)
{
    // The list is one text whose items may be separated by ",", "|" or "~".
    whereIn(QStringLiteral(" AND "), feld, liste.toString(), notIn, zusatz, fieldIsText, false);
}

void SQLDefinition::SQLWhereInOr(const QString &feld, const vb::Variant &liste, bool notIn, const QString &zusatz,
                                 bool fieldIsText)
{
    whereIn(QStringLiteral(" OR "), feld, liste.toString(), notIn, zusatz, fieldIsText, false);
}

void SQLDefinition::SQLInSelect(const QString &feld, const SQLDefinition &inSelectSQL, bool notIn,
                                const QString &zusatz, bool fieldIsText)
{
    // The statement is built on a copy, so the definition passed in stays unchanged.
    SQLDefinition sub = inSelectSQL;
    SQLInSelect(feld, sub.SQL(), notIn, zusatz, fieldIsText);
}

void SQLDefinition::SQLInSelect(const QString &feld, const QString &inSelectSQL, bool notIn, const QString &zusatz,
                                bool fieldIsText)
{
    // The last argument marks the text as a statement, which keeps whereIn from splitting it at
    // commas and quoting the parts.
    whereIn(QStringLiteral(" AND "), feld, inSelectSQL, notIn, zusatz, fieldIsText, true);
}

void SQLDefinition::whereIn(const QString &joiner, const QString &feld, const QString &liste, bool notIn,
                            const QString &zusatz, bool fieldIsText, bool subSelect)
{
    QString list = vb::Trim(liste);
    // An empty list adds no condition at all, for IN as well as NOT IN. The statement is then not
    // limited, so a caller that wants no rows has to deal with this itself.
    if (list.isEmpty())
        return;
    if (subSelect) {
        // A statement: its quoted values are left exactly as they are.
        QString out;
        for (qsizetype i = 0; i < list.size();) {
            const QChar c = list.at(i);
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const qsizetype len = sqltext::quotedLength(list, i);
                out += QStringView(list).sliced(i, len);
                i += len;
            } else {
                // Outside quotes a "~" stands for a comma; inside a value it is kept.
                out += c == QLatin1Char('~') ? QChar(QLatin1Char(',')) : c;
                ++i;
            }
        }
        list = out;
    } else {
        // The separators are replaced everywhere, so an item cannot itself contain a comma, bar or
        // tilde.
        list.replace(QLatin1Char('|'), QLatin1Char(','));
        list.replace(QLatin1Char('~'), QLatin1Char(','));
    }
    // Takes one separator off each end, which would otherwise produce an empty item.
    if (list.endsWith(QLatin1Char(',')))
        list.chop(1);
    if (list.startsWith(QLatin1Char(',')))
        list.remove(0, 1);
    if (!subSelect) {
        // Closes the gap of an empty item: both "1,,2" and "1, ,2" become "1,2".
        qsizetype at = list.indexOf(QLatin1String(",,"));
        if (at >= 0)
            list.remove(at, 1);
        at = list.indexOf(QLatin1String(", ,"));
        if (at >= 0)
            list.remove(at, 2);
        // Each item is a value: texts are quoted, and an item of a number list
        // that is no number is quoted too, so that it can only be compared.
        QStringList items = list.split(QLatin1Char(','));
        for (QString &item : items) {
            // For a number field "1,2,x" becomes "1,2,'x'". The blanks are trimmed only for the
            // test, so a quoted item keeps them.
            if (fieldIsText || !sqltext::isPlainNumber(vb::Trim(item)))
                item = quoteText(item);
        }
        list = items.join(QLatin1Char(','));
        // A list of one item is written as a plain comparison: "5" gives "=5", or "<>5" with
        // notIn.
        if (items.size() == 1) {
            appendCondition(m_where, joiner,
                            convert(feld + (notIn ? QLatin1String("<>") : QLatin1String("=")) + list + zusatz,
                                    ListSteps));
            return;
        }
    }
    const QString condition = feld + (notIn ? QLatin1String(" NOT ") : QLatin1String("")) + QLatin1String(" IN (") +
                              list + QLatin1Char(')') + zusatz;
    appendCondition(m_where, joiner, convert(condition, ListSteps));
}

// A text is quoted as given here; unlike in valueText it is neither trimmed nor turned into Null
// when blank. A date is returned as a marker, and between() passes it on to convert().
QString SQLDefinition::betweenValue(const vb::Variant &value) const
{
    if (value.isString()) {
        if (DBTOOLS::IsFieldExpression(value.text()))
            return DBTOOLS::UnwrapFieldExpression(value.text());
        return quoteText(value.text());
    }
    if (value.isDate())
        return DBTOOLS::DatumMarker(value);
    if (value.isNull() || value.isEmpty())
        return QStringLiteral("Null");
    return numberText(value);
}

void SQLDefinition::between(const QString &joiner, const QString &feld, const vb::Variant &wert1,
                            const vb::Variant &wert2, bool notBetween, const QString &zusatz,
                            const QString &zusatzVorne)
{
    // Bounds of different types add no condition and give no message. The types must match
    // exactly: an Integer and a Long already differ.
    if (wert1.type() != wert2.type())
        return;
    const QString condition = feld + (notBetween ? QLatin1String(" NOT ") : QLatin1String("")) +
                              QLatin1String(" BETWEEN ") + betweenValue(wert1) + QLatin1String(" AND ") +
                              betweenValue(wert2);
    // zusatz is converted together with the condition, while zusatzVorne is put in front
    // unchanged.
    appendCondition(m_where, joiner, zusatzVorne + convert(condition + zusatz, ListSteps));
}

void SQLDefinition::SQLBetween(const QString &feld, const vb::Variant &wert1, const vb::Variant &wert2,
                               bool notBetween, const QString &zusatz, const QString &zusatzVorne)
{
    between(QStringLiteral(" AND "), feld, wert1, wert2, notBetween, zusatz, zusatzVorne);
}

void SQLDefinition::SQLBetweenOr(const QString &feld, const vb::Variant &wert1, const vb::Variant &wert2,
                                 bool notBetween, const QString &zusatz, const QString &zusatzVorne)
{
    between(QStringLiteral(" OR "), feld, wert1, wert2, notBetween, zusatz, zusatzVorne);
}

// ---- Expressions of the dialect ----

QString SQLDefinition::ifNullValue(const vb::Variant &value, bool noSelect)
{
    // Null, an Empty variant and a blank text all come out as Null, whether or not an update is
    // being built.
    if (value.isNull() || value.isEmpty())
        return QStringLiteral(" Null");
    if (value.isDate())
        return dateLiteral(value.number());
    if (!value.isString())
        return numberText(value);
    const QString &text = value.text();
    if (DBTOOLS::IsFieldExpression(text)) {
        if (noSelect)
            return DBTOOLS::UnwrapFieldExpression(text);
        // Joins an empty text to the field so that the expression has the type text. Jet gets
        // double quotes for it, the other dialects apostrophes.
        const QString quote = dialect() == ServerType::Jet ? QStringLiteral("\"") : QStringLiteral("'");
        QString expression = text;
        expression.remove(Marker::FieldStart);
        expression.replace(Marker::FieldEnd, QLatin1Char('+') + quote + quote);
        return expression + QLatin1Char(' ');
    }
    const QString trimmed = vb::Trim(text);
    if (trimmed.isEmpty())
        return QStringLiteral(" Null");
    // An apostrophe becomes a blank here instead of being doubled: "O'Neil" is written as 'O
    // Neil'.
    return quoteText(QString(trimmed).replace(QLatin1Char('\''), QLatin1Char(' ')));
}

QString SQLDefinition::SQLIfNull(const QString &feld, const vb::Variant &trueCondition,
                                 const vb::Variant &falseCondition, bool noSelect)
{
    // trueCondition is the result when the field is Null, falseCondition the one when it is not.
    const QString yes = ifNullValue(trueCondition, noSelect);
    const QString no = ifNullValue(falseCondition, noSelect);
    switch (dialect()) {
    case ServerType::Jet:
        return QLatin1String("IIF(") + feld + QLatin1String(" IS NULL,") + yes + QLatin1Char(',') + no +
               QLatin1Char(')');
    case ServerType::Anywhere:
        return QLatin1String("IFNULL(") + feld + QLatin1Char(',') + yes + QLatin1Char(',') + no + QLatin1Char(')');
    case ServerType::MSSQL:
        // ISNULL takes only two arguments and returns the field itself when it is not Null, so
        // falseCondition has no effect on SQL Server.
        return QLatin1String("ISNULL(") + feld + QLatin1Char(',') + yes + QLatin1Char(')');
    case ServerType::Oracle:
        // DECODE treats two Nulls as equal, unlike "=", so it can be used for this test.
        return QLatin1String("DECODE(") + feld + QLatin1String(", NULL, ") + yes + QLatin1String(", ") + no +
               QLatin1Char(')');
    default:
        return QString();
    }
}

// Both arguments go in as SQL expressions, so literal texts must already be quoted. CHARINDEX
// wants the sought text first, the other functions the text to be searched. The position counts
// from one, and 0 means not found.
QString SQLDefinition::SQLInStr(const QString &woText, const QString &wasText)
{
    const QString sep = QStringLiteral(", ");
    switch (m_profile.SQLServerType) {
    case ServerType::Jet:
    case ServerType::Oracle:
        return QLatin1String("INSTR(") + woText + sep + wasText + QLatin1Char(')');
    case ServerType::MSSQL:
        return QLatin1String("CHARINDEX(") + wasText + sep + woText + QLatin1Char(')');
    case ServerType::Anywhere:
        return QLatin1String("LOCATE(") + woText + sep + wasText + QLatin1Char(')');
    default:
        unsupportedServer(m_profile.SQLServerType);
        return QString();
    }
}

// start counts from one. A length of zero or less means everything up to the end of the text.
QString SQLDefinition::SQLSubstring(const QString &woText, qint32 start, qint32 length)
{
    const qint32 type = m_profile.SQLServerType;
    if (unsupportedServer(type))
        return QString();
    static const char *const names[] = {"MID(", "SUBSTRING(", "SUBSTR(", "SUBSTR("};
    QString r = QLatin1String(names[type]) + woText + QLatin1String(", ") + QString::number(start);
    // SUBSTRING on SQL Server needs a length, so the rest is calculated: with 10 characters and
    // start 4, LEN - 4 + 1 gives 7, which covers characters 4 to 10. The other functions take the
    // rest when the length is left out.
    if (length > 0)
        r += QLatin1String(", ") + QString::number(length);
    else if (type == ServerType::MSSQL)
        r += QLatin1String(", LEN(") + woText + QLatin1String(")-") + QString::number(start) + QLatin1String("+1");
    return r + QLatin1Char(')');
}

// The parameter is an SQL expression. LEN on SQL Server does not count trailing blanks, so the
// result there can be smaller than elsewhere.
QString SQLDefinition::SQLLength(const QString &lengthParameter)
{
    static const char *const names[] = {"len(", "LEN(", "length(", "length("};
    const qint32 type = m_profile.SQLServerType;
    if (type < ServerType::Jet || type > ServerType::Oracle)
        return QString();
    return QLatin1String(names[type]) + lengthParameter + QLatin1Char(')');
}

// Gives the expression, not a time: the database evaluates it when the statement runs, so on a
// server its clock counts and not that of this machine.
QString SQLDefinition::SQLNow()
{
    static const char *const texts[] = {"Now()", "GETDATE()", "Now()", "SYSDATE"};
    const qint32 type = m_profile.SQLServerType;
    if (unsupportedServer(type))
        return QString();
    return QLatin1String(texts[type]);
}
