// The file engine's expression functions, LIKE and text collation on an
// SQLite connection. Values follow the runtime's rules (platform/vb): Null
// goes through most functions as Null, dates are day numbers, True is -1.

#include <sqlite3.h>

#include <QString>

#include "platform/db/JetText.h"
#include "platform/db/SqliteBackend.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/vb/Variant.h"

namespace db {

namespace {

// Shared by the argument readers below, so that a failed conversion gives the same message from
// each function that uses them.
constexpr char kTypeMismatch[] = "Data type mismatch in criteria expression.";

// sqlite3_value_text has to run before sqlite3_value_bytes: it may convert the value to UTF-8, and
// the byte count then belongs to that form. The view points into memory that SQLite owns and must
// not outlive the call that received the value. Null gives an empty view.
std::string_view textOf(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// Goes by the storage class of the value, not by the declared type of a column. A blob falls into
// the default branch and is read as UTF-8 text.
vb::Variant toVariant(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return vb::Variant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return vb::Variant(sqlite3_value_double(v));
    case SQLITE_NULL:
        return vb::Variant::null();
    default: {
        const std::string_view s = textOf(v);
        return vb::Variant(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    }
}

QString textArg(sqlite3_value *v)
{
    const std::string_view s = textOf(v);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The way back from runtime values to SQLite. Empty and Null both leave as NULL, and the types not
// listed leave as floating numbers.
void setResult(sqlite3_context *ctx, const vb::Variant &v)
{
    switch (v.type()) {
    case vb::VarType::Empty:
    case vb::VarType::Null:
        sqlite3_result_null(ctx);
        break;
    case vb::VarType::String: {
        const QByteArray utf8 = v.text().toUtf8();
        // The byte array dies at the end of this block, so SQLITE_TRANSIENT makes SQLite take its
        // own copy first.
        sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case vb::VarType::Boolean:
        // True leaves as -1, so a comparison with the -1 that the rewriter writes for TRUE holds.
        sqlite3_result_int(ctx, v.toBool() ? -1 : 0);
        break;
    case vb::VarType::Integer:
    case vb::VarType::Long:
    case vb::VarType::Byte:
        sqlite3_result_int64(ctx, sqlite3_int64(v.number()));
        break;
    default:
        sqlite3_result_double(ctx, v.number());
        break;
    }
}

void setText(sqlite3_context *ctx, const QString &s)
{
    setResult(ctx, vb::Variant(s));
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    }
    return false;
}

// A numeric argument; a text that is no number fails the statement.
bool number(sqlite3_context *ctx, sqlite3_value *v, double *out)
{
    bool ok = true;
    *out = toVariant(v).toDouble(&ok);
    // The error is already set on the context when this gives false, so callers just return and
    // must not set another result.
    if (!ok)
        sqlite3_result_error(ctx, kTypeMismatch, -1);
    return ok;
}

// An integer or floating value is taken as a day number as it stands; text is parsed as a date. As
// with number(), false means that the error has been set.
bool dateArg(sqlite3_context *ctx, sqlite3_value *v, double *out)
{
    bool ok = true;
    const int t = sqlite3_value_type(v);
    *out = (t == SQLITE_INTEGER || t == SQLITE_FLOAT) ? sqlite3_value_double(v) : toVariant(v).toDate(&ok);
    if (!ok)
        sqlite3_result_error(ctx, kTypeMismatch, -1);
    return ok;
}

// Declares a function body with the usual Null rule: Null in, Null out.
#define JET_FN(name) void name(sqlite3_context *ctx, int argc, sqlite3_value **argv)
// The macro holds a return and uses ctx, argc and argv by name, so it belongs at the top of a
// JET_FN body, before an argument is read. Functions that give Null a meaning of their own, such
// as fnIIf, fnNz, fnIsNull and fnSwitch, leave it out.
#define NULL_IN_NULL_OUT                    \
    if (anyNull(argc, argv)) {              \
        sqlite3_result_null(ctx);           \
        return;                             \
    }

JET_FN(fnMid)
{
    NULL_IN_NULL_OUT
    double start = 0;
    // -1 stands for "no length given" and is what vb::Mid receives in the call with two arguments.
    double length = -1;
    if (!number(ctx, argv[1], &start) || (argc > 2 && !number(ctx, argv[2], &length)))
        return;
    // The test runs on the doubles, before they become int, so a start of 0.5 fails here instead
    // of turning into 0. A negative length fails only when the caller passed one, because -1 is
    // also the default.
    if (start < 1 || (argc > 2 && length < 0)) {
        sqlite3_result_error(ctx, "Invalid procedure call or argument.", -1);
        return;
    }
    setText(ctx, vb::Mid(textArg(argv[0]), int(start), argc > 2 ? int(length) : -1));
}

// Counts the UTF-16 units of the decoded text, not its bytes. A number is measured by its text
// form, so LEN(123) gives 3.
JET_FN(fnLen)
{
    NULL_IN_NULL_OUT
    sqlite3_result_int64(ctx, textArg(argv[0]).size());
}

// A text function of the runtime: F(text) or F(text, n).
template <QString (*F)(const QString &)>
JET_FN(fnText)
{
    NULL_IN_NULL_OUT
    setText(ctx, F(textArg(argv[0])));
}

// The runtime function is a template argument, so each use compiles to a plain function pointer
// that fits the table below and needs no user data.
template <QString (*F)(const QString &, int)>
JET_FN(fnTextCount)
{
    NULL_IN_NULL_OUT
    double n = 0;
    if (number(ctx, argv[1], &n))
        setText(ctx, F(textArg(argv[0]), int(n)));
}

// INSTR([start,] text, part [, compare]); text compare unless compare is 0.
JET_FN(fnInStr)
{
    NULL_IN_NULL_OUT
    double start = 1;
    int first = 0;
    // With three or more arguments the first is the start position, which moves the text and the
    // part up by one. INSTR(2, 'abcb', 'b') therefore reads argv[1] and argv[2], while
    // INSTR('abcb', 'b') reads argv[0] and argv[1].
    if (argc >= 3) {
        if (!number(ctx, argv[0], &start))
            return;
        first = 1;
    }
    double mode = vb::TextCompare;
    if (argc == 4 && !number(ctx, argv[3], &mode))
        return;
    // Positions count from 1.
    if (start < 1) {
        sqlite3_result_error(ctx, "Invalid procedure call or argument.", -1);
        return;
    }
    sqlite3_result_int(ctx, vb::InStr(int(start), textArg(argv[first]), textArg(argv[first + 1]),
                                      mode == 0 ? vb::BinaryCompare : vb::TextCompare));
}

JET_FN(fnNow)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    sqlite3_result_double(ctx, vb::Now());
}

JET_FN(fnDate)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    sqlite3_result_double(ctx, vb::Date());
}

JET_FN(fnTime)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    sqlite3_result_double(ctx, vb::Time());
}

// Part is one of the runtime's date functions, chosen in the table, so YEAR to SECOND share this
// body and its handling of Null and of bad dates.
template <int (*Part)(double)>
JET_FN(fnDatePart)
{
    NULL_IN_NULL_OUT
    double d = 0;
    if (dateArg(ctx, argv[0], &d))
        sqlite3_result_int(ctx, Part(d));
}

JET_FN(fnWeekday)
{
    NULL_IN_NULL_OUT
    double d = 0;
    double first = 1;
    // The && chain stops at the first argument that fails, so no result is set over the error.
    if (dateArg(ctx, argv[0], &d) && (argc < 2 || number(ctx, argv[1], &first)))
        sqlite3_result_int(ctx, vb::Weekday(d, int(first)));
}

JET_FN(fnDateSerial)
{
    NULL_IN_NULL_OUT
    double y = 0;
    double m = 0;
    double d = 0;
    if (!number(ctx, argv[0], &y) || !number(ctx, argv[1], &m) || !number(ctx, argv[2], &d))
        return;
    bool ok = true;
    const double day = vb::DateSerial(int(y), int(m), int(d), &ok);
    if (!ok)
        sqlite3_result_error(ctx, kTypeMismatch, -1);
    else
        sqlite3_result_double(ctx, day);
}

// Cuts the time of day off the day number: 45000.75 becomes 45000.
JET_FN(fnDateValue)
{
    NULL_IN_NULL_OUT
    double d = 0;
    if (dateArg(ctx, argv[0], &d))
        sqlite3_result_double(ctx, vb::Int(d));
}

// The arguments come as interval, count, date. The interval is passed on as text, and vb::DateAdd
// reports through ok what it cannot do.
JET_FN(fnDateAdd)
{
    NULL_IN_NULL_OUT
    double n = 0;
    double d = 0;
    if (!number(ctx, argv[1], &n) || !dateArg(ctx, argv[2], &d))
        return;
    bool ok = true;
    const double r = vb::DateAdd(textArg(argv[0]), n, d, &ok);
    if (!ok)
        sqlite3_result_error(ctx, "Invalid procedure call or argument.", -1);
    else
        sqlite3_result_double(ctx, r);
}

JET_FN(fnDateDiff)
{
    NULL_IN_NULL_OUT
    double a = 0;
    double b = 0;
    // First day of the week, used when the fourth argument is left out.
    double first = 1;
    if (!dateArg(ctx, argv[1], &a) || !dateArg(ctx, argv[2], &b) || (argc > 3 && !number(ctx, argv[3], &first)))
        return;
    bool ok = true;
    const qint64 r = vb::DateDiff(textArg(argv[0]), a, b, int(first), &ok);
    if (!ok)
        sqlite3_result_error(ctx, "Invalid procedure call or argument.", -1);
    else
        sqlite3_result_int64(ctx, r);
}

// Reads its argument as text and, unlike CDBL, has no path that ends in a type mismatch.
JET_FN(fnVal)
{
    NULL_IN_NULL_OUT
    setResult(ctx, vb::Variant(vb::Val(textArg(argv[0]))));
}

JET_FN(fnCStr)
{
    NULL_IN_NULL_OUT
    setText(ctx, toVariant(argv[0]).toString());
}

// CLng and CInt: the runtime's rounding; a value that is no number fails.
template <typename Whole, Whole (vb::Variant::*Convert)(bool *) const>
JET_FN(fnWhole)
{
    NULL_IN_NULL_OUT
    bool ok = true;
    // Convert is the member of vb::Variant named in the table: toLong for CLNG, toInt for CINT.
    // Whole is its result type, which sets the range of the answer.
    const Whole n = (toVariant(argv[0]).*Convert)(&ok);
    if (ok)
        sqlite3_result_int(ctx, n);
    else
        sqlite3_result_error(ctx, kTypeMismatch, -1);
}

JET_FN(fnCDbl)
{
    NULL_IN_NULL_OUT
    double d = 0;
    if (number(ctx, argv[0], &d))
        sqlite3_result_double(ctx, d);
}

JET_FN(fnCDate)
{
    NULL_IN_NULL_OUT
    double d = 0;
    if (dateArg(ctx, argv[0], &d))
        sqlite3_result_double(ctx, d);
}

JET_FN(fnInt)
{
    NULL_IN_NULL_OUT
    double d = 0;
    if (number(ctx, argv[0], &d))
        setResult(ctx, vb::Variant(vb::Int(d)));
}

JET_FN(fnFix)
{
    NULL_IN_NULL_OUT
    double d = 0;
    if (number(ctx, argv[0], &d))
        setResult(ctx, vb::Variant(vb::Fix(d)));
}

JET_FN(fnRound)
{
    NULL_IN_NULL_OUT
    double d = 0;
    double digits = 0;
    if (number(ctx, argv[0], &d) && (argc < 2 || number(ctx, argv[1], &digits)))
        sqlite3_result_double(ctx, vb::Round(d, int(digits)));
}

// SQLite has worked out both values before the call; this just picks one. A Null condition, or a
// text that cannot be read as a Boolean, selects the third argument and raises no error. A Null in
// the value not chosen must not affect the result, hence no general Null rule here.
JET_FN(fnIIf)
{
    Q_UNUSED(argc);
    bool ok = true;
    const bool cond = sqlite3_value_type(argv[0]) != SQLITE_NULL && toVariant(argv[0]).toBool(&ok) && ok;
    sqlite3_result_value(ctx, argv[cond ? 1 : 2]);
}

// Null is the case this function exists for. NZ(x) turns it into an empty text, NZ(x, y) into y,
// and anything else is handed back with its type unchanged.
JET_FN(fnNz)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

JET_FN(fnIsNull)
{
    Q_UNUSED(argc);
    sqlite3_result_int(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? -1 : 0);
}

JET_FN(fnFormat)
{
    // Null ends here only without a pattern. With one, vb::Format receives the Null and decides
    // what to make of it.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL && argc < 2) {
        sqlite3_result_null(ctx);
        return;
    }
    setText(ctx, vb::Format(toVariant(argv[0]), argc > 1 ? textArg(argv[1]) : QString()));
}

JET_FN(fnSpace)
{
    NULL_IN_NULL_OUT
    double n = 0;
    if (number(ctx, argv[0], &n))
        setText(ctx, vb::Space(int(n)));
}

// The second argument is a character code or a text whose first character counts: STRING(3, 65)
// gives "AAA" and STRING(3, 'xy') gives "xxx". An empty text leaves a null QChar.
JET_FN(fnString)
{
    NULL_IN_NULL_OUT
    double n = 0;
    if (!number(ctx, argv[0], &n))
        return;
    const int t = sqlite3_value_type(argv[1]);
    QChar c;
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        const QString s = vb::Chr(sqlite3_value_int(argv[1]));
        c = s.isEmpty() ? QChar() : s.at(0);
    } else {
        const QString s = textArg(argv[1]);
        c = s.isEmpty() ? QChar() : s.at(0);
    }
    setText(ctx, vb::String(int(n), c));
}

JET_FN(fnStr)
{
    NULL_IN_NULL_OUT
    double d = 0;
    if (number(ctx, argv[0], &d))
        setText(ctx, vb::Str(d));
}

// An empty text has no first character, so it is an error and not a code of 0.
JET_FN(fnAsc)
{
    NULL_IN_NULL_OUT
    const QString s = textArg(argv[0]);
    if (s.isEmpty())
        sqlite3_result_error(ctx, "Invalid procedure call or argument.", -1);
    else
        sqlite3_result_int(ctx, vb::Asc(s));
}

JET_FN(fnChr)
{
    NULL_IN_NULL_OUT
    setText(ctx, vb::Chr(sqlite3_value_int(argv[0])));
}

// SWITCH(cond1, value1, cond2, value2, ...): the value of the first true
// condition; Null when none is true.
JET_FN(fnSwitch)
{
    // SWITCH is registered for any number of arguments, so SQLite does not check the count. An odd
    // one would make the loop read past the last value.
    if (argc % 2 != 0) {
        sqlite3_result_error(ctx, "Wrong number of arguments used with function in query expression.", -1);
        return;
    }
    for (int i = 0; i < argc; i += 2) {
        bool ok = true;
        // A Null condition, or one that cannot be read as a Boolean, counts as not true, and the
        // search goes on with the next pair.
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL && toVariant(argv[i]).toBool(&ok) && ok) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    sqlite3_result_null(ctx);
}

// Registered under the name LIKE with two arguments, this replaces SQLite's own operator on the
// connection. The form with ESCAPE has three arguments and stays with SQLite. Gives 1 or 0, as
// SQLite's comparisons do.
JET_FN(fnLike)
{
    Q_UNUSED(argc);
    if (anyNull(2, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // like(pattern, text), as SQLite calls it for "text LIKE pattern".
    sqlite3_result_int(ctx, likeNoCase(textOf(argv[1]), textOf(argv[0])) ? 1 : 0);
}

// FIRST and LAST aggregates: the value of the first or last row of the group.
struct KeptValue {
    // An owned copy, null until the first row has been seen.
    sqlite3_value *value;
};

template <bool Last>
void stepKeep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // SQLite allocates this once per group and fills it with zeros, so value starts as null. A
    // null return means that memory ran out.
    auto *kept = static_cast<KeptValue *>(sqlite3_aggregate_context(ctx, sizeof(KeptValue)));
    if (!kept)
        return;
    // FIRST is done after one row. A Null in that row also becomes a value object, so later rows
    // do not replace it.
    if (kept->value && !Last)
        return;
    sqlite3_value_free(kept->value);
    // The arguments are valid only during this call, so keeping one needs a copy. The previous
    // copy is freed just above; freeing null does nothing.
    kept->value = sqlite3_value_dup(argv[0]);
}

void finalKeep(sqlite3_context *ctx)
{
    // Size 0 asks for the context without making one, so a group without rows gives a null pointer
    // here and the result is Null.
    auto *kept = static_cast<KeptValue *>(sqlite3_aggregate_context(ctx, 0));
    if (kept && kept->value) {
        sqlite3_result_value(ctx, kept->value);
        // sqlite3_result_value has made its own copy by now, so the kept one can go.
        sqlite3_value_free(kept->value);
    } else {
        sqlite3_result_null(ctx);
    }
}

// The texts come with lengths and are not zero-terminated. Indexes built with this collation store
// its order, so a change in compareNoCase would put existing indexes out of step with it.
int collateNoCase(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return compareNoCase(std::string_view(static_cast<const char *>(a), size_t(lengthA)),
                         std::string_view(static_cast<const char *>(b), size_t(lengthB)));
}

struct FunctionDef {
    const char *name;
    // Exact number of arguments; -1 accepts any number.
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    // Lets SQLite compute a call with constant arguments once and reuse the value. It has to stay
    // false for functions that read the clock.
    bool deterministic;
};

// SQLite finds a function by name and argument count together, so a name with an optional argument
// needs a row for each count. LEFT, RIGHT and ISNULL are reached through the quoted names that the
// rewriter writes. Names that SQLite also has, such as UPPER and TRIM, are replaced by the
// runtime's versions.
const FunctionDef kFunctions[] = {
    {"MID", 2, fnMid, true},         {"MID", 3, fnMid, true},
    {"LEN", 1, fnLen, true},
    {"LEFT", 2, fnTextCount<vb::Left>, true},
    {"RIGHT", 2, fnTextCount<vb::Right>, true},
    {"UCASE", 1, fnText<vb::UCase>, true},
    {"LCASE", 1, fnText<vb::LCase>, true},
    {"UPPER", 1, fnText<vb::UCase>, true},
    {"LOWER", 1, fnText<vb::LCase>, true},
    {"TRIM", 1, fnText<vb::Trim>, true},
    {"LTRIM", 1, fnText<vb::LTrim>, true},
    {"RTRIM", 1, fnText<vb::RTrim>, true},
    {"INSTR", 2, fnInStr, true},     {"INSTR", 3, fnInStr, true},
    {"INSTR", 4, fnInStr, true},     {"NOW", 0, fnNow, false},
    {"DATE", 0, fnDate, false},      {"TIME", 0, fnTime, false},
    {"YEAR", 1, fnDatePart<vb::Year>, true},
    {"MONTH", 1, fnDatePart<vb::Month>, true},
    {"DAY", 1, fnDatePart<vb::Day>, true},
    {"HOUR", 1, fnDatePart<vb::Hour>, true},
    {"MINUTE", 1, fnDatePart<vb::Minute>, true},
    {"SECOND", 1, fnDatePart<vb::Second>, true},
    {"WEEKDAY", 1, fnWeekday, true}, {"WEEKDAY", 2, fnWeekday, true},
    {"DATESERIAL", 3, fnDateSerial, true},
    {"DATEVALUE", 1, fnDateValue, true},
    {"DATEADD", 3, fnDateAdd, true}, {"DATEDIFF", 3, fnDateDiff, true},
    {"DATEDIFF", 4, fnDateDiff, true},
    {"VAL", 1, fnVal, true},         {"CSTR", 1, fnCStr, true},
    {"CLNG", 1, fnWhole<qint32, &vb::Variant::toLong>, true},
    {"CINT", 1, fnWhole<qint16, &vb::Variant::toInt>, true},
    {"CDBL", 1, fnCDbl, true},       {"CDATE", 1, fnCDate, true},
    {"INT", 1, fnInt, true},         {"FIX", 1, fnFix, true},
    {"ROUND", 1, fnRound, true},     {"ROUND", 2, fnRound, true},
    {"IIF", 3, fnIIf, true},         {"NZ", 1, fnNz, true},
    {"NZ", 2, fnNz, true},           {"ISNULL", 1, fnIsNull, true},
    {"FORMAT", 1, fnFormat, true},   {"FORMAT", 2, fnFormat, true},
    {"SPACE", 1, fnSpace, true},     {"STRING", 2, fnString, true},
    {"STR", 1, fnStr, true},         {"ASC", 1, fnAsc, true},
    {"CHR", 1, fnChr, true},         {"SWITCH", -1, fnSwitch, true},
    {"LIKE", 2, fnLike, true},
};

}  // namespace

// Functions and collations belong to one connection, so each new handle needs this call. It stops
// at the first failure and returns that code; what was registered before stays in place.
int registerJetExtensions(sqlite3 *handle)
{
    int rc = sqlite3_create_collation_v2(handle, kNoCaseCollation, SQLITE_UTF8, nullptr, collateNoCase, nullptr);
    for (const FunctionDef &f : kFunctions) {
        if (rc != SQLITE_OK)
            return rc;
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        rc = sqlite3_create_function_v2(handle, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
    // Aggregates take a step and a final function in place of the plain one. Which row counts as
    // first or last depends on the order in which SQLite visits the group.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(handle, "FIRST", 1, SQLITE_UTF8, nullptr, nullptr, stepKeep<false>,
                                        finalKeep, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(handle, "LAST", 1, SQLITE_UTF8, nullptr, nullptr, stepKeep<true>,
                                        finalKeep, nullptr);
    return rc;
}

}  // namespace db
