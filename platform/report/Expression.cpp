/*
 * Turns the text of a formula into a tree of nodes and evaluates that tree against values looked
 * up by name. Expression::parse runs Parser, which pulls one token at a time from Lexer and
 * appends each node to a flat vector after its operands, so nodes refer to each other by index. A
 * failed step returns false or -1 up the call chain, with a German message in the error string.
 * eval walks the tree from m_root through evalNode, handing down the lookup and the page number,
 * while the conversions of Value decide how texts, numbers and booleans mix. Without a successful
 * parse, eval gives an empty text.
 */
#include "platform/report/Expression.h"

#include <QDate>
#include <QLocale>
#include <cmath>

namespace report {

// Gives the text that joining, text comparison and the text functions work with. Numbers come out
// with a decimal point, whatever the locale.
QString Value::toText() const
{
    switch (kind) {
    case Kind::Number: {
        // Whole numbers below 1e15 go through qint64, so they print without exponent or decimals:
        // 1200000 gives "1200000". The size check keeps the cast within the range of qint64.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
        return QString::number(number, 'g', 15);
    }
    case Kind::Boolean:
        return boolean ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return text;
    }
}

// Reads any value as a number without reporting failure: True counts as 1, and a text that is no
// number counts as 0, so "abc" * 2 gives 0.
double Value::toNumber() const
{
    switch (kind) {
    case Kind::Number:
        return number;
    case Kind::Boolean:
        return boolean ? 1 : 0;
    default: {
        bool ok = false;
        double v = text.trimmed().toDouble(&ok);
        // Second try with decimal commas turned into points: "12,5" fails above and is read here
        // as 12.5. A text such as "1.234,5" becomes "1.234.5", fails again and ends as 0.
        if (!ok)
            v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
        return ok ? v : 0;
    }
    }
}

// Decides conditions for NOT, AND, OR and IF. A text is true when it reads T or True in any letter
// case or is a number other than zero, so "t" and "2" are true while "0", "ja" and an empty text
// are false.
bool Value::truth() const
{
    switch (kind) {
    case Kind::Boolean:
        return boolean;
    case Kind::Number:
        return number != 0;
    default: {
        const QString t = text.trimmed();
        return t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0
               || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || (t.toDouble() != 0);
    }
    }
}

// One step of a parsed formula. `literal` counts only for Literal nodes, and `args` holds the
// operands as indexes into the vector the node itself lives in, so a node has no meaning apart
// from that vector.
struct Expression::Node {
    enum class Op { Literal, Name, Unary, Binary, Call };
    Op op = Op::Literal;
    Value literal;
    QString name;     // name or function (upper case) or operator
    std::vector<int> args;
};

namespace {

// One token with its text stripped of quotes or square brackets. Parentheses and commas are known
// by their type alone and leave the text empty.
struct Token {
    enum class T { End, String, Number, Ident, Bracket, Op, LParen, RParen, Comma };
    T type = T::End;
    QString text;
};

// Cuts the formula into tokens on demand, with m_i at the first character not yet read. It keeps
// its own QString, so the caller's text need not outlive it.
class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}
    // Reads the next token into `t`. The end of the text is not an error: it returns true with
    // type End, and does so again on further calls. False means that `error` holds the reason.
    bool next(Token &t, QString &error)
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        t = Token();
        if (m_i >= m_s.size())
            return true;
        const QChar c = m_s[m_i];
        // A text runs to the very next quote, with no escape for a quote inside it: "a""b" gives
        // the two texts a and b, which the parser then rejects.
        if (c == QLatin1Char('"')) {
            const int end = m_s.indexOf(QLatin1Char('"'), m_i + 1);
            if (end < 0) {
                error = QStringLiteral("fehlendes \" am Ende eines Textes");
                return false;
            }
            t = {Token::T::String, m_s.mid(m_i + 1, end - m_i - 1)};
            m_i = end + 1;
            return true;
        }
        // Square brackets allow names that a plain identifier cannot hold, such as ones with
        // spaces or a hyphen. The content is always a name, so [True] or [and] is not taken as a
        // keyword.
        if (c == QLatin1Char('[')) {
            const int end = m_s.indexOf(QLatin1Char(']'), m_i + 1);
            if (end < 0) {
                error = QStringLiteral("fehlendes ] nach einem Namen");
                return false;
            }
            t = {Token::T::Bracket, m_s.mid(m_i + 1, end - m_i - 1).trimmed()};
            m_i = end + 1;
            return true;
        }
        if (c.isDigit()) {
            int j = m_i;
            // Takes digits and points greedily without checking the form. "1.2.3" is one token
            // here, and Parser::primary turns it down when the conversion fails.
            while (j < m_s.size() && (m_s[j].isDigit() || m_s[j] == QLatin1Char('.')))
                ++j;
            t = {Token::T::Number, m_s.mid(m_i, j - m_i)};
            m_i = j;
            return true;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = m_i;
            // Points and $ belong to a name after its first character, so a dotted name is one
            // token and STR$ keeps its ending. A hyphen does not: a-b is a subtraction.
            while (j < m_s.size()
                   && (m_s[j].isLetterOrNumber() || m_s[j] == QLatin1Char('_') || m_s[j] == QLatin1Char('.')
                       || m_s[j] == QLatin1Char('$')))
                ++j;
            t = {Token::T::Ident, m_s.mid(m_i, j - m_i)};
            m_i = j;
            return true;
        }
        m_i++;
        switch (c.unicode()) {
        case '(':
            t.type = Token::T::LParen;
            return true;
        case ')':
            t.type = Token::T::RParen;
            return true;
        case ',':
            t.type = Token::T::Comma;
            return true;
        case '+':
        case '-':
        case '*':
        case '/':
        case '=':
            t = {Token::T::Op, QString(c)};
            return true;
        case '<':
        case '>':
            // m_i already stands behind `c`, so this looks one character ahead for <=, >= and <>.
            // The two characters must touch, as "< =" gives two separate operators.
            if (m_i < m_s.size() && (m_s[m_i] == QLatin1Char('=') || (c == QLatin1Char('<') && m_s[m_i] == QLatin1Char('>')))) {
                t = {Token::T::Op, QString(c) + m_s[m_i]};
                ++m_i;
            } else {
                t = {Token::T::Op, QString(c)};
            }
            return true;
        default:
            error = QStringLiteral("unerwartetes Zeichen '%1'").arg(c);
            return false;
        }
    }

private:
    QString m_s;
    int m_i = 0;
};

}  // namespace

// Recursive descent parser with one token of lookahead in m_tok. Each level calls the next tighter
// one: OR, AND, NOT, comparison, sum, product, minus sign, primary. A level returns the index of
// its node or -1, and on return m_tok is the first token it did not use. Nodes and names go
// straight into the caller's containers, which can hold leftovers after a failure.
class Parser {
public:
    Parser(const QString &s, std::vector<Expression::Node> &nodes, QStringList &names)
        : m_lex(s), m_nodes(nodes), m_names(names)
    {
    }
    bool run(int &root, QString &error)
    {
        if (!advance(error))
            return false;
        if (m_tok.type == Token::T::End) {
            // A blank formula is valid and becomes an empty text literal, which
            // Expression::isEmpty recognises.
            root = literal(Value::ofText(QString()));
            return true;
        }
        root = orExpr(error);
        if (root < 0)
            return false;
        // The levels above stop at the first token they cannot use, so a leftover token means the
        // formula is wrong: "1 2" ends here with '2' unexpected.
        if (m_tok.type != Token::T::End) {
            error = QStringLiteral("unerwartetes '%1'").arg(m_tok.text.isEmpty() ? QStringLiteral(")") : m_tok.text);
            return false;
        }
        return true;
    }

private:
    using Node = Expression::Node;
    bool advance(QString &error) { return m_lex.next(m_tok, error); }
    bool isWord(const char *w) const
    {
        return m_tok.type == Token::T::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    // Appends a node and returns its index. Appending may move the whole vector, so keep indexes
    // across calls, not references or pointers to nodes.
    int add(Node n)
    {
        m_nodes.push_back(std::move(n));
        return int(m_nodes.size()) - 1;
    }
    int literal(const Value &v)
    {
        Node n;
        n.literal = v;
        return add(n);
    }
    int binary(const QString &op, int a, int b)
    {
        Node n;
        n.op = Node::Op::Binary;
        n.name = op;
        n.args = {a, b};
        return add(n);
    }
    int orExpr(QString &e)
    {
        int a = andExpr(e);
        while (a >= 0 && isWord("or")) {
            if (!advance(e))
                return -1;
            const int b = andExpr(e);
            if (b < 0)
                return -1;
            // The result so far becomes the left operand, which makes chains group from the left.
            // The loops for AND, sums and products do the same: 10 - 4 - 3 is (10 - 4) - 3 = 3.
            a = binary(QStringLiteral("OR"), a, b);
        }
        return a;
    }
    int andExpr(QString &e)
    {
        int a = notExpr(e);
        while (a >= 0 && isWord("and")) {
            if (!advance(e))
                return -1;
            const int b = notExpr(e);
            if (b < 0)
                return -1;
            a = binary(QStringLiteral("AND"), a, b);
        }
        return a;
    }
    // NOT stands above the comparison, so NOT a = b means NOT (a = b). Calling itself allows NOT
    // NOT a.
    int notExpr(QString &e)
    {
        if (isWord("not")) {
            if (!advance(e))
                return -1;
            const int a = notExpr(e);
            if (a < 0)
                return -1;
            Node n;
            n.op = Node::Op::Unary;
            n.name = QStringLiteral("NOT");
            n.args = {a};
            return add(n);
        }
        return compare(e);
    }
    int compare(QString &e)
    {
        int a = sum(e);
        if (a < 0)
            return -1;
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        // An `if`, not a loop: comparisons do not chain. In a = b = c the second "=" stays in
        // m_tok and is reported by the caller as unexpected.
        if (m_tok.type == Token::T::Op && ops.contains(m_tok.text)) {
            const QString op = m_tok.text;
            if (!advance(e))
                return -1;
            const int b = sum(e);
            if (b < 0)
                return -1;
            a = binary(op, a, b);
        }
        return a;
    }
    int sum(QString &e)
    {
        int a = product(e);
        while (a >= 0 && m_tok.type == Token::T::Op && (m_tok.text == QLatin1String("+") || m_tok.text == QLatin1String("-"))) {
            const QString op = m_tok.text;
            if (!advance(e))
                return -1;
            const int b = product(e);
            if (b < 0)
                return -1;
            a = binary(op, a, b);
        }
        return a;
    }
    int product(QString &e)
    {
        int a = unary(e);
        while (a >= 0 && m_tok.type == Token::T::Op && (m_tok.text == QLatin1String("*") || m_tok.text == QLatin1String("/"))) {
            const QString op = m_tok.text;
            if (!advance(e))
                return -1;
            const int b = unary(e);
            if (b < 0)
                return -1;
            a = binary(op, a, b);
        }
        return a;
    }
    // The minus sign binds tighter than * and /, so -2 * 3 is (-2) * 3. It may also follow an
    // operator, as in 4 - -1.
    int unary(QString &e)
    {
        if (m_tok.type == Token::T::Op && m_tok.text == QLatin1String("-")) {
            if (!advance(e))
                return -1;
            const int a = unary(e);
            if (a < 0)
                return -1;
            Node n;
            n.op = Node::Op::Unary;
            n.name = QStringLiteral("NEG");
            n.args = {a};
            return add(n);
        }
        return primary(e);
    }
    // Adds a node that reads a name and records the name once for the caller, ignoring letter
    // case. The list keeps the first spelling, while each node keeps its own, so the lookup may be
    // asked for both "Ort" and "ORT".
    int name(const QString &n)
    {
        bool known = false;
        for (const QString &k : m_names)
            if (k.compare(n, Qt::CaseInsensitive) == 0)
                known = true;
        if (!known)
            m_names.append(n);
        Node node;
        node.op = Node::Op::Name;
        node.name = n;
        return add(node);
    }
    int primary(QString &e)
    {
        // A copy, because advance() overwrites m_tok while the text of this token is still needed.
        const Token t = m_tok;
        switch (t.type) {
        case Token::T::String:
            if (!advance(e))
                return -1;
            return literal(Value::ofText(t.text));
        case Token::T::Number: {
            if (!advance(e))
                return -1;
            bool ok = false;
            const double v = t.text.toDouble(&ok);
            if (!ok) {
                e = QStringLiteral("ungültige Zahl %1").arg(t.text);
                return -1;
            }
            return literal(Value::ofNumber(v));
        }
        case Token::T::Bracket:
            if (!advance(e))
                return -1;
            if (t.text.isEmpty()) {
                e = QStringLiteral("leerer Name in []");
                return -1;
            }
            return name(t.text);
        case Token::T::LParen: {
            if (!advance(e))
                return -1;
            // Parentheses restart at the loosest level and add no node of their own; the grouping
            // survives only in the shape of the tree.
            const int a = orExpr(e);
            if (a < 0)
                return -1;
            if (m_tok.type != Token::T::RParen) {
                e = QStringLiteral("fehlende )");
                return -1;
            }
            if (!advance(e))
                return -1;
            return a;
        }
        case Token::T::Ident: {
            if (!advance(e))
                return -1;
            if (t.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return literal(Value::ofBool(true));
            if (t.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return literal(Value::ofBool(false));
            // Only an opening parenthesis makes an identifier a function: PAGE() is the page
            // number, while PAGE alone is looked up as a name.
            if (m_tok.type != Token::T::LParen)
                return name(t.text);
            return call(t.text, e);
        }
        default:
            e = m_tok.type == Token::T::End ? QStringLiteral("unvollständiger Ausdruck")
                                            : QStringLiteral("unerwartetes '%1'").arg(m_tok.text);
            return -1;
        }
    }
    // Parses a function call, with m_tok on the opening parenthesis. Unknown functions and wrong
    // argument counts fail here, so evalNode can use the arguments without checking how many there
    // are.
    int call(const QString &fn, QString &e)
    {
        // Function names in upper case with their exact argument counts. A new function needs an
        // entry here and a branch in evalNode, which otherwise returns a default Value for it.
        static const QList<QPair<QString, int>> functions = {
            {"PAGE", 0}, {"STR$", 1}, {"UPPER$", 1}, {"LOWER$", 1}, {"TRIM$", 1}, {"LEN", 1},
            {"LEFT$", 2}, {"EMPTY", 1}, {"IF", 3}, {"COND", 3}, {"DATE$", 0}};
        const QString upper = fn.toUpper();
        int arity = -1;
        for (const auto &f : functions)
            if (f.first == upper)
                arity = f.second;
        if (arity < 0) {
            e = QStringLiteral("unbekannte Funktion %1").arg(fn);
            return -1;
        }
        if (!advance(e))  // (
            return -1;
        Node n;
        n.op = Node::Op::Call;
        // COND is stored as IF, so evalNode knows only the one name.
        n.name = upper == QLatin1String("COND") ? QStringLiteral("IF") : upper;
        if (m_tok.type != Token::T::RParen) {
            for (;;) {
                const int a = orExpr(e);
                if (a < 0)
                    return -1;
                n.args.push_back(a);
                if (m_tok.type == Token::T::Comma) {
                    if (!advance(e))
                        return -1;
                    continue;
                }
                break;
            }
        }
        if (m_tok.type != Token::T::RParen) {
            e = QStringLiteral("fehlende ) nach %1").arg(fn);
            return -1;
        }
        if (!advance(e))
            return -1;
        // Checked once the whole call is read, so the message about the count appears only for an
        // otherwise well-formed call, such as LEFT$("abc").
        if (int(n.args.size()) != arity) {
            e = QStringLiteral("%1 erwartet %2 Argument(e)").arg(fn).arg(arity);
            return -1;
        }
        return add(n);
    }

    Lexer m_lex;
    Token m_tok;
    std::vector<Node> &m_nodes;
    QStringList &m_names;
};

// These are defaulted here and not in the header because the vector of nodes needs the complete
// Node type, which is defined in this file.
Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

// Replaces whatever was parsed before, also when the new text fails. `error` may be null and is
// written only on failure.
bool Expression::parse(const QString &text, QString *error)
{
    m_nodes.clear();
    m_names.clear();
    m_root = -1;
    QString e;
    Parser p(text, m_nodes, m_names);
    if (!p.run(m_root, e)) {
        if (error)
            *error = e;
        // The parser may have added nodes and names before it failed, and m_root can be a valid
        // index when only a trailing token was wrong. Clearing all three makes a failed formula
        // evaluate as empty.
        m_nodes.clear();
        m_names.clear();
        m_root = -1;
        return false;
    }
    return true;
}

// True for a formula that failed, was never parsed or is just an empty text, including one written
// as "". A name whose value happens to be empty does not count.
bool Expression::isEmpty() const
{
    return m_root < 0 || (m_nodes[m_root].op == Node::Op::Literal && m_nodes[m_root].literal.kind == Value::Kind::Text
                          && m_nodes[m_root].literal.text.isEmpty());
}

// Gives the name when the formula is nothing but that name, also in parentheses; for anything
// larger, such as Name + "", the result is empty.
QString Expression::singleName() const
{
    return m_root >= 0 && m_nodes[m_root].op == Node::Op::Name ? m_nodes[m_root].name : QString();
}

namespace {

// Computes node `i` by evaluating its operands recursively. Operands are evaluated only when `arg`
// is called, which lets AND, OR and IF skip what they do not need.
Value evalNode(const std::vector<Expression::Node> &nodes, int i, const Expression::Lookup &lookup, int page)
{
    using Op = Expression::Node::Op;
    const Expression::Node &n = nodes[i];
    auto arg = [&](int k) { return evalNode(nodes, n.args[k], lookup, page); };
    switch (n.op) {
    case Op::Literal:
        return n.literal;
    case Op::Name: {
        // A missing lookup function or an unknown name gives an empty text, so evaluation goes on
        // without an error.
        const Value *v = lookup ? lookup(n.name) : nullptr;
        return v ? *v : Value::ofText(QString());
    }
    case Op::Unary: {
        const Value a = arg(0);
        if (n.name == QLatin1String("NOT"))
            return Value::ofBool(!a.truth());
        return Value::ofNumber(-a.toNumber());
    }
    case Op::Binary: {
        // The right side is evaluated only if the left one is true, and for OR only if it is
        // false, so the lookup may not be asked for each name in the formula.
        if (n.name == QLatin1String("AND"))
            return Value::ofBool(arg(0).truth() && arg(1).truth());
        if (n.name == QLatin1String("OR"))
            return Value::ofBool(arg(0).truth() || arg(1).truth());
        const Value a = arg(0), b = arg(1);
        // Decides between adding and joining for "+": both sides must be numbers or booleans to be
        // added. 1 + 2 is 3, True + 1 is 2, but "1" + 2 joins to "12". The other arithmetic
        // operators convert both sides to numbers in any case.
        const bool numbers = (a.kind == Value::Kind::Number || a.kind == Value::Kind::Boolean)
                             && (b.kind == Value::Kind::Number || b.kind == Value::Kind::Boolean);
        const QString &op = n.name;
        if (op == QLatin1String("+")) {
            if (numbers)
                return Value::ofNumber(a.toNumber() + b.toNumber());
            return Value::ofText(a.toText() + b.toText());
        }
        if (op == QLatin1String("-"))
            return Value::ofNumber(a.toNumber() - b.toNumber());
        if (op == QLatin1String("*"))
            return Value::ofNumber(a.toNumber() * b.toNumber());
        if (op == QLatin1String("/")) {
            // Division by zero gives 0, so no infinity reaches the page. The same holds for a
            // divisor text that is no number, since it reads as 0.
            const double d = b.toNumber();
            return Value::ofNumber(d == 0 ? 0 : a.toNumber() / d);
        }
        // Comparisons: numbers when either side is a number, else texts.
        const bool numeric = a.kind == Value::Kind::Number || b.kind == Value::Kind::Number;
        int c = 0;
        // A boolean on either side comes before the number rule and compares truth values, so 5 =
        // True holds. With a number and no boolean, 5 = "5,0" holds as numbers. Two texts compare
        // by character code and case, so "10" < "9" is true.
        if (a.kind == Value::Kind::Boolean || b.kind == Value::Kind::Boolean)
            c = int(a.truth()) - int(b.truth());
        else if (numeric) {
            const double x = a.toNumber(), y = b.toNumber();
            c = x < y ? -1 : x > y ? 1 : 0;
        } else {
            c = QString::compare(a.toText(), b.toText());
        }
        if (op == QLatin1String("="))
            return Value::ofBool(c == 0);
        if (op == QLatin1String("<>"))
            return Value::ofBool(c != 0);
        if (op == QLatin1String("<"))
            return Value::ofBool(c < 0);
        if (op == QLatin1String(">"))
            return Value::ofBool(c > 0);
        if (op == QLatin1String("<="))
            return Value::ofBool(c <= 0);
        return Value::ofBool(c >= 0);
    }
    case Op::Call: {
        const QString &f = n.name;
        // PAGE and DATE$ have no arguments and must be handled before arg(0) is read below.
        if (f == QLatin1String("PAGE"))
            return Value::ofNumber(page);
        if (f == QLatin1String("DATE$"))
            return Value::ofText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        // Only the chosen branch is evaluated. This too has to come before the shared arg(0)
        // below, which would evaluate the condition a second time.
        if (f == QLatin1String("IF"))
            return arg(0).truth() ? arg(1) : arg(2);
        const Value a = arg(0);
        if (f == QLatin1String("STR$"))
            return Value::ofText(a.kind == Value::Kind::Number ? a.toText() : a.toText());
        if (f == QLatin1String("UPPER$"))
            return Value::ofText(a.toText().toUpper());
        if (f == QLatin1String("LOWER$"))
            return Value::ofText(a.toText().toLower());
        if (f == QLatin1String("TRIM$"))
            return Value::ofText(a.toText().trimmed());
        // Counts the characters of the value's text form, so LEN(12.50) is 4, from "12.5".
        if (f == QLatin1String("LEN"))
            return Value::ofNumber(a.toText().size());
        if (f == QLatin1String("EMPTY"))
            return Value::ofBool(a.toText().trimmed().isEmpty());
        // The count is cut to a whole number and held at 0 or more, because QString::left returns
        // the whole text for a negative count. LEFT$("Berlin", 2.9) gives "Be", and a count of -1
        // gives an empty text.
        if (f == QLatin1String("LEFT$"))
            return Value::ofText(a.toText().left(qMax(0, int(arg(1).toNumber()))));
        return Value();
    }
    }
    return Value();
}

}  // namespace

// Leaves the parsed formula unchanged, so one parse serves many evaluations with other values.
// `page` is what PAGE() returns.
Value Expression::eval(const Lookup &lookup, int page) const
{
    if (m_root < 0)
        return Value::ofText(QString());
    return evalNode(m_nodes, m_root, lookup, page);
}

}  // namespace report
