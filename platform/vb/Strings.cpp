#include "platform/vb/Strings.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>

namespace vb {

QString UCase(const QString &s)
{
    // QString::toUpper turns "ß" into "SS" and so changes the length.
    QString r = s;
    for (QChar &c : r) {
        if (c != QChar(0x00DF))
            c = c.toUpper();
    }
    return r;
}

QString LCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = c.toLower();
    return r;
}

QString LTrim(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString RTrim(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString Trim(const QString &s)
{
    return LTrim(RTrim(s));
}

QString Left(const QString &s, int n)
{
    return n <= 0 ? QString() : s.left(n);
}

QString Right(const QString &s, int n)
{
    return n <= 0 ? QString() : s.right(n);
}

QString Mid(const QString &s, int start, int length)
{
    if (start < 1)
        start = 1;
    if (start > s.size())
        return QString();
    return length < 0 ? s.mid(start - 1) : s.mid(start - 1, length);
}

QString Space(int n)
{
    return n <= 0 ? QString() : QString(n, QLatin1Char(' '));
}

QString String(int n, QChar c)
{
    return n <= 0 ? QString() : QString(n, c);
}

static Qt::CaseSensitivity cs(CompareMode mode)
{
    return mode == TextCompare ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

int InStr(int start, const QString &s, const QString &part, CompareMode mode)
{
    if (start < 1)
        start = 1;
    if (start > s.size() + 1)
        return 0;
    if (part.isEmpty())
        return start;
    const qsizetype p = s.indexOf(part, start - 1, cs(mode));
    return p < 0 ? 0 : int(p + 1);
}

int InStrRev(const QString &s, const QString &part, int start, CompareMode mode)
{
    if (start == -1)
        start = int(s.size());
    if (start > s.size() || start < 1)
        return 0;
    if (part.isEmpty())
        return start;
    const qsizetype from = start - int(part.size());
    if (from < 0)
        return 0;
    const qsizetype p = s.lastIndexOf(part, from, cs(mode));
    return p < 0 ? 0 : int(p + 1);
}

QString Replace(const QString &s, const QString &find, const QString &with, int start, int count,
                CompareMode mode)
{
    if (start < 1)
        start = 1;
    QString src = s.mid(start - 1);
    if (find.isEmpty() || count == 0)
        return src;
    QString out;
    out.reserve(src.size());
    qsizetype pos = 0;
    int done = 0;
    while (count < 0 || done < count) {
        const qsizetype hit = src.indexOf(find, pos, cs(mode));
        if (hit < 0)
            break;
        out += QStringView(src).mid(pos, hit - pos);
        out += with;
        pos = hit + find.size();
        ++done;
    }
    out += QStringView(src).mid(pos);
    return out;
}

int StrComp(const QString &a, const QString &b, CompareMode mode)
{
    const int c = mode == TextCompare ? QString::compare(a, b, Qt::CaseInsensitive) : QString::compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

double Val(const QString &s)
{
    // Blanks, tabs and line feeds are ignored anywhere, as the runtime does.
    QString t;
    t.reserve(s.size());
    for (QChar c : s) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            t += c;
    }
    if (t.size() >= 2 && t.at(0) == QLatin1Char('&')) {
        const QChar k = t.at(1).toUpper();
        int base = k == QLatin1Char('H') ? 16 : (k == QLatin1Char('O') ? 8 : 0);
        if (base) {
            qint64 v = 0;
            int i = 2;
            for (; i < t.size(); ++i) {
                const int d = QString(t.at(i)).toInt(nullptr, base);
                bool ok = false;
                QString(t.at(i)).toInt(&ok, base);
                if (!ok)
                    break;
                v = v * base + d;
            }
            return double(v);
        }
    }
    int i = 0;
    QString num;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        num += t.at(i++);
    bool digits = false;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
        num += t.at(i++);
        digits = true;
    }
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        num += t.at(i++);
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
            num += t.at(i++);
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E') ||
                         t.at(i) == QLatin1Char('d') || t.at(i) == QLatin1Char('D'))) {
        QString exp = QStringLiteral("e");
        int j = i + 1;
        if (j < t.size() && (t.at(j) == QLatin1Char('-') || t.at(j) == QLatin1Char('+')))
            exp += t.at(j++);
        bool expDigits = false;
        while (j < t.size() && t.at(j).isDigit() && t.at(j).unicode() < 128) {
            exp += t.at(j++);
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    return QLocale::c().toDouble(num);
}

double RoundHalfEven(double d)
{
    return std::nearbyint(d);  // default rounding mode is to nearest, ties to even
}

double Round(double d, int digits)
{
    const double f = std::pow(10.0, digits);
    return RoundHalfEven(d * f) / f;
}

QString NumberToText(double d, bool localeComma)
{
    if (d == 0)
        return QStringLiteral("0");
    QString r = QString::number(d, 'g', 15);
    if (r.contains(QLatin1Char('e'))) {
        // The runtime writes "1E+20" and "1E-07".
        const qsizetype e = r.indexOf(QLatin1Char('e'));
        QString mant = r.left(e);
        QString exp = r.mid(e + 1);
        QChar sign = exp.at(0);
        exp = exp.mid(1);
        while (exp.size() < 2)
            exp.prepend(QLatin1Char('0'));
        r = mant + QLatin1Char('E') + sign + exp;
    }
    if (localeComma)
        r.replace(QLatin1Char('.'), QLatin1Char(','));
    return r;
}

bool IsNumericText(const QString &s, double *value)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    double d = QLocale(QLocale::German).toDouble(t, &ok);
    if (!ok)
        d = QLocale::c().toDouble(t, &ok);
    if (ok && value)
        *value = d;
    return ok;
}

QByteArray toWindows1252(const QString &s)
{
    QStringEncoder enc("windows-1252");
    if (!enc.isValid())
        return s.toLatin1();
    return enc.encode(s);
}

QString fromWindows1252(const QByteArray &bytes)
{
    QStringDecoder dec("windows-1252");
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

int Asc(const QString &s)
{
    if (s.isEmpty())
        return 0;
    const QByteArray b = toWindows1252(s.left(1));
    return b.isEmpty() ? 0 : int(quint8(b.at(0)));
}

QString Chr(int code)
{
    return fromWindows1252(QByteArray(1, char(quint8(code & 0xFF))));
}

}  // namespace vb
