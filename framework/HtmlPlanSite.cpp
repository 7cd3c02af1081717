/*
 * Builds the folder, page, PDF and anchor names of the plan site from kind names, record numbers
 * and designations, as plain string work that touches no disk. One table of kinds feeds the
 * lookups: a name is matched to its 1-based number, which then selects folder and letter, and an
 * unknown name gives 0 and from it empty strings. Area and group pages have a short form made of
 * padded numbers and a long form made of cleaned designations.
 */
#include "framework/HtmlPlanSite.h"

namespace HtmlPlanSite {

namespace {
struct Kind {
    QString name;
    QString prefix;
};

const QList<Kind> &kinds()
{
    // The position counts: entry i is kind i + 1, so reordering the table changes what KindNumber
    // returns. Five kinds share the letter s, so area 12 is s0012.htm for each of them and only
    // the folder tells their pages apart.
    static const QList<Kind> k = {
        {QStringLiteral("Hygieneplan"), QStringLiteral("s")},       {QStringLiteral("Desinfektionsplan"), QStringLiteral("s")},
        {QStringLiteral("Pflegestandard"), QStringLiteral("p")},    {QStringLiteral("Merkblaetter"), QStringLiteral("m")},
        {QStringLiteral("Hautschutzplan"), QStringLiteral("s")},    {QStringLiteral("Aushängeplan"), QStringLiteral("s")},
        {QStringLiteral("Aufbereitung"), QStringLiteral("s")},
    };
    return k;
}
}  // namespace

const QStringList &KindNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const Kind &k : kinds())
            n << k.name;
        return n;
    }();
    return names;
}

int KindNumber(const QString &kindName)
{
    const QString wanted = kindName.trimmed();
    for (int i = 0; i < kinds().size(); ++i)
        if (kinds()[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

QString KindFolder(const QString &kindName)
{
    const int n = KindNumber(kindName);
    return n ? kinds()[n - 1].name.toLower() : QString();
}

QString PagePrefix(const QString &kindName)
{
    const int n = KindNumber(kindName);
    return n ? kinds()[n - 1].prefix : QString();
}

QString PageBase(const QString &kindName)
{
    const int n = KindNumber(kindName);
    return n ? KindFolder(kindName) + QLatin1Char('/') + PagePrefix(kindName) : QString();
}

QString CleanName(const QString &designation)
{
    static const QString invalid = QStringLiteral("\\/:*?\"<>,|");
    QString out;
    out.reserve(designation.size());
    for (const QChar c : designation)
        if (!invalid.contains(c))
            out += c;
    // Trimmed after the filter, since a removed character can leave a space at the end: "Bad /"
    // becomes "bad".
    return out.trimmed().toLower();
}

QString Digits(qint64 number, int digits)
{
    const bool negative = number < 0;
    // Pads but never cuts: 12 with 4 digits gives 0012, 12345 stays 12345, and -7 gives -0007
    // because the sign is added after the padding.
    QString s = QString::number(negative ? -number : number).rightJustified(digits, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + s : s;
}

QString KindPage(int kindNumber)
{
    return QStringLiteral("0000") + QString::number(kindNumber) + QStringLiteral(".htm");
}

QString AreaPage(const QString &kindName, qint32 areaId)
{
    return PagePrefix(kindName) + Digits(areaId, 4) + QStringLiteral(".htm");
}

QString AreaPageLong(const QString &areaName)
{
    return CleanName(areaName) + QStringLiteral(".htm");
}

QString AreaGroupPage(const QString &kindName, qint32 areaId, qint32 groupId)
{
    return PagePrefix(kindName) + Digits(areaId, 4) + QLatin1Char('g') + Digits(groupId, 3) + QStringLiteral(".htm");
}

QString AreaGroupPageLong(const QString &areaName, const QString &groupName)
{
    return CleanName(areaName) + QLatin1Char('-') + CleanName(groupName) + QStringLiteral(".htm");
}

QString ProductPage(qint32 productId)
{
    return QStringLiteral("pro") + QString::number(productId) + QStringLiteral(".htm");
}

QString PdfBaseName(const QString &title, qint32 areaId, qint32 groupId, bool withGroup, bool longNames,
                    const QString &areaName, const QString &groupName)
{
    QString name;
    if (longNames) {
        name = title + QLatin1Char('-') + CleanName(areaName);
        if (withGroup)
            name += QLatin1Char('-') + CleanName(groupName);
    } else {
        // Title Hygieneplan, area 12 and group 5 give Hyg-S0012-G0005, which CleanName below turns
        // into hyg-s0012-g0005.
        name = title.left(3) + QStringLiteral("-S") + Digits(areaId, 4);
        if (withGroup)
            name += QStringLiteral("-G") + Digits(groupId, 4);
    }
    return CleanName(name);
}

QString PdfLink(const QString &baseName)
{
    return QStringLiteral("../") + PdfFolder + QLatin1Char('/') + baseName.toLower() + QStringLiteral(".pdf");
}

QString LineAnchor(qint32 planId)
{
    return Digits(planId, 6);
}

QString SectionAnchor(const QString &areaName, const QString &groupName)
{
    QString s = QString(areaName).remove(QLatin1Char(' ')) + QString(groupName).remove(QLatin1Char(' '));
    // Lowering first lets the one replacement catch a capital Ä as well: "Ärzte Zimmer" with group
    // "Bad" becomes aerztezimmerbad.
    s = s.toLower();
    s.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    return s;
}

}  // namespace HtmlPlanSite
