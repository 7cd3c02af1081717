/*
 * Keeps the process-wide list of table definitions, indexed by table number, and answers from it:
 * names, prefixes, searches, pick lists filtered by usage masks, and SQL texts with logical names
 * expanded to real ones. InitTabRegistry must size the list first, because the setters drop
 * numbers outside it. The field accessors read through entry, the setters write through
 * mutableEntry, which also marks the index of logical names as stale. ReplaceTabPlaceholders uses
 * that index when it is given no table numbers, and the index is rebuilt at that moment.
 * ScopedTabRegistry exchanges the whole list for another one for the length of a scope.
 */
#include "data/DBTOOLSRegistry.h"

#include "platform/grid/SpreadGrid.h"

#include <algorithm>
#include <array>

#include <QComboBox>
#include <QVarLengthArray>
#include <QListWidget>

#include "platform/ui/ListItemData.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/VBToolsText.h"

namespace DBTOOLS {

namespace {

QList<TabellenDef> g_tabs;
// These two numbers are plain memory for their setters and getters: they are not checked against
// the registry, and InitTabRegistry leaves them as they are.
qint16 g_aktTabNr = 0;
qint16 g_lastTabNr = 0;

// A number outside the list reads as a default-made entry, so the accessors need no range check of
// their own. The reference points into g_tabs and must not be kept across a change of the
// registry.
const TabellenDef &entry(qint16 nr)
{
    static const TabellenDef unregistered;
    return nr >= 0 && nr < g_tabs.size() ? g_tabs.at(nr) : unregistered;
}

// The logical names of the SQL tables, grouped by their case-folded first
// character, so that one pass over a statement finds the names it may hold.
// Rebuilt on first use after the registry changed.
struct IdNameIndex {
    struct Name {
        qint16 nr;
        QString id;
    };
    bool valid = false;
    QList<Name> names;                       // ascending table number
    std::array<QList<int>, 128> byFirstChar; // positions in names, by folded ASCII first character
    QList<int> otherFirstChar;               // names whose first character is no ASCII one
};
// One object is reused for every rebuild; its content may be read only while valid is set, which
// idIndex sees to.
IdNameIndex g_idIndex;

void invalidateIdIndex()
{
    g_idIndex.valid = false;
}

// Gives the slot for writing, or null for a number outside the list. Changes to single entries go
// through here, because a new IDName or IsSQLTable makes the index wrong. The index is marked
// stale before the caller writes, which is enough as long as no lookup happens between this call
// and the write.
TabellenDef *mutableEntry(qint16 nr)
{
    invalidateIdIndex();
    return nr >= 0 && nr < g_tabs.size() ? &g_tabs[nr] : nullptr;
}

// The character as case-insensitive comparisons see it.
char16_t foldedChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
    // Some characters outside ASCII fold into it: the Kelvin sign U+212A becomes "k". The result
    // can therefore be below 128 here too, and callers must test the folded character, not the
    // original.
    return char16_t(QChar::toCaseFolded(char32_t(u)));
}

const IdNameIndex &idIndex()
{
    IdNameIndex &index = g_idIndex;
    if (index.valid)
        return index;
    index.names.clear();
    // The lists still hold positions from the last build, which would point at wrong names or past
    // the end of the new list.
    for (QList<int> &list : index.byFirstChar)
        list.clear();
    index.otherFirstChar.clear();
    // Slot 0 is left out, as in the searches, where 0 means "not found".
    for (qint16 nr = 1; nr < g_tabs.size(); ++nr) {
        const TabellenDef &def = g_tabs.at(nr);
        if (!def.IsSQLTable || def.IDName.isEmpty())
            continue;
        // The lists by first character store this position in names, not the table number;
        // tablesNamedIn uses the same position for its found flags.
        const int at = int(index.names.size());
        index.names.append({nr, def.IDName});
        const char16_t first = foldedChar(def.IDName.at(0));
        if (first < 128 && !def.IDName.at(0).isSurrogate())
            index.byFirstChar[first].append(at);
        else
            index.otherFirstChar.append(at);
    }
    index.valid = true;
    return index;
}

// The SQL tables whose logical name occurs in the text without regard to
// case, in ascending number: the same as testing each name with contains(),
// in one pass over the text.
QList<qint16> tablesNamedIn(const QString &text)
{
    const IdNameIndex &index = idIndex();
    QVarLengthArray<bool, 64> found(index.names.size());
    std::fill(found.begin(), found.end(), false);
    bool any = false;
    const QStringView view(text);
    for (qsizetype i = 0; i < view.size(); ++i) {
        const char16_t c = foldedChar(view.at(i));
        // Names that start with such a character are not in byFirstChar; the loop over
        // otherFirstChar below looks for them separately.
        if (c >= 128)
            continue;
        for (int at : index.byFirstChar[c]) {
            if (found[at])
                continue;
            const QString &id = index.names.at(at).id;
            // The length must be tested first, because sliced may not reach past the end of the
            // text. With 5 characters left, a name of 8 is dismissed without a comparison.
            if (view.size() - i >= id.size() && view.sliced(i, id.size()).compare(id, Qt::CaseInsensitive) == 0)
                found[at] = any = true;
        }
    }
    for (int at : index.otherFirstChar) {
        if (text.contains(index.names.at(at).id, Qt::CaseInsensitive))
            found[at] = any = true;
    }
    QList<qint16> numbers;
    if (any) {
        // Walking the names in index order, not in the order of their hits, is what makes the
        // result ascending.
        for (qsizetype at = 0; at < index.names.size(); ++at)
            if (found[at])
                numbers.append(index.names.at(at).nr);
    }
    return numbers;
}

QString upperTrimmed(const QString &text)
{
    return vb::UCase(vb::Trim(text));
}

// Calls f(nr) for every registered number from 1 upward until it returns true;
// gives that number, else 0.
template <typename F>
qint16 firstTab(F &&f)
{
    for (qint16 nr = 1; nr < g_tabs.size(); ++nr)
        if (f(nr))
            return nr;
    return 0;
}

// The four replacements of one entry over an unquoted piece of text.
void expandEntry(QString &text, qint16 nr)
{
    const TabellenDef &def = entry(nr);
    const QString &id = def.IDName;
    // An entry without logical name has nothing to expand; replacing "" would
    // put the table name between every two characters.
    if (id.isEmpty() || !text.contains(id, Qt::CaseInsensitive))
        return;
    const QString table = GetTabName(nr);
    const QString prefix = GetTabPrefix(nr);
    const QString dot = QStringLiteral(".");
    // The order matters. Take the logical name Customer, table T_CUST and prefix CU_: "Customer.*"
    // becomes "T_CUST.*", "Customer.CU_NAME" and "Customer.NAME" both become "T_CUST.CU_NAME", and
    // a lone "Customer" becomes "T_CUST". If the general replacement with the dot ran first, it
    // would give "T_CUST.CU_*" and "T_CUST.CU_CU_NAME".
    text.replace(id + QStringLiteral(".*"), table + QStringLiteral(".*"), Qt::CaseInsensitive);
    if (!prefix.isEmpty())
        text.replace(id + dot + prefix, table + dot + prefix, Qt::CaseInsensitive);
    text.replace(id + dot, table + dot + prefix, Qt::CaseInsensitive);
    text.replace(id, table, Qt::CaseInsensitive);
}

// Applies f to every stretch of the text outside '...' and "..." literals; a
// doubled quote inside a literal simply closes and reopens it, which leaves
// the literal whole. An unclosed literal runs to the end of the text.
template <typename F>
QString outsideQuotes(const QString &text, F &&f)
{
    QString out;
    out.reserve(text.size() + 32);
    qsizetype start = 0;
    // Null while outside a literal, else the character that opened it. Only the same character
    // closes it, so the apostrophe in "it's" within double quotes is plain content.
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quote.isNull()) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                // For the text a 'b' c, f gets "a " here, the literal 'b' is copied unchanged with
                // both quotes, and " c" goes to f after the loop. f changes the piece in place and
                // may also get an empty one, as between the two quotes of a doubled quote.
                QString piece = text.mid(start, i - start);
                f(piece);
                out += piece;
                quote = c;
                start = i;
            }
        } else if (c == quote) {
            out += text.mid(start, i - start + 1);
            quote = QChar();
            start = i + 1;
        }
    }
    QString rest = text.mid(start);
    if (quote.isNull())
        f(rest);
    out += rest;
    return out;
}

bool masksMatch(qint16 nr, const QString &mask)
{
    return VBTools::BitStringIntersects(entry(nr).UsageMask, mask);
}

// A text is taken as the table name just as it stands; other values are read as a table number and
// looked up. With the lead "seq_", the number of a table named ORDERS gives "seq_ORDERS".
QString namePlusTable(const QString &lead, const vb::Variant &table)
{
    return lead + (table.isString() ? table.text() : GetTabName(qint16(table.toLong())));
}

}  // namespace

// ---- Set-up and storage ----

void InitTabRegistry(qint16 n)
{
    // n is the highest usable number, so the list gets n + 1 slots including slot 0; a negative n
    // leaves it empty. Earlier entries are discarded.
    g_tabs = QList<TabellenDef>(qMax<qint16>(n, -1) + 1);
    invalidateIdIndex();
}

void SetTabDefinition(qint16 nr, TabellenDef &record)
{
    if (TabellenDef *def = mutableEntry(nr))
        *def = record;
    // The caller's record is emptied even when the number was outside the list and nothing was
    // stored.
    record = TabellenDef();
}

// Positions count from 1 at the left, and those outside the mask are ignored: {2, 4} gives "0101"
// followed by zeros up to UsageMaskLength.
QString MakeFlagString(const QList<int> &positions)
{
    QString mask(UsageMaskLength, QLatin1Char('0'));
    for (int p : positions)
        if (p >= 1 && p <= UsageMaskLength)
            mask[p - 1] = QLatin1Char('1');
    return mask;
}

void SetTabCaption(qint16 nr, const QString &caption)
{
    if (TabellenDef *def = mutableEntry(nr))
        def->Caption = caption;
}

// The result is 0 whether or not the number exists, so it tells nothing about success.
qint16 SetTabNameAndPrefix(qint16 nr, const QString &name, const QString &prefix)
{
    if (TabellenDef *def = mutableEntry(nr)) {
        def->TabName = upperTrimmed(name);
        def->Prefix = upperTrimmed(prefix);
    }
    return 0;
}

// ---- Field accessors ----

QString GetTabName(qint16 nr) { return upperTrimmed(entry(nr).TabName); }
// Trimmed and upper-cased on reading as well, because SetTabDefinition stores the texts as given.
QString GetTabPrefix(qint16 nr) { return upperTrimmed(entry(nr).Prefix); }
QString GetTabIDName(qint16 nr) { return entry(nr).IDName; }
QString GetTabCaption(qint16 nr) { return entry(nr).Caption; }
QString GetTabKurzCode(qint16 nr) { return nr <= 0 ? QString() : entry(nr).KurzCode; }
QString GetTabLayoutCode(qint16 nr) { return entry(nr).KurzCode + QStringLiteral("0000"); }
QString GetSpaltenListe(qint16 nr) { return entry(nr).SpaltenListe; }

QString GetSpaltenItem(qint16 nr, int n)
{
    return LanguageBas::GetListItem(vb::Variant(entry(nr).SpaltenListe), n);
}

bool IsSQLTable(qint16 nr) { return entry(nr).IsSQLTable; }
bool HasAutoRecid(qint16 nr) { return entry(nr).AutoRecid; }
qint16 GetTabExtNr(qint16 nr) { return entry(nr).ExtNr; }
qint16 GetTabFlags(qint16 nr) { return entry(nr).TabFlags; }
// A copy: changes to it reach the registry only through SetTabDefinition.
TabellenDef GetTabDefinition(qint16 nr) { return entry(nr); }
// The highest valid number, not the count of tables; -1 while the list is empty.
qint16 GetTabUpperBound() { return qint16(g_tabs.size() - 1); }
qint16 GetMaxTabNr() { return GetTabUpperBound(); }

// ---- Searches ----

qint16 FindTabByName(const QString &name)
{
    // Only trimmed, so case counts: "orders" does not find an entry stored as "ORDERS".
    // FindTabByNameNoCase does.
    const QString wanted = vb::Trim(name);
    return firstTab([&](qint16 nr) { return entry(nr).TabName == wanted; });
}

qint16 FindTabByNameNoCase(const QString &name)
{
    const QString wanted = upperTrimmed(name);
    // Without this test an empty name would match the first entry that has no table name.
    if (wanted.isEmpty())
        return 0;
    return firstTab([&](qint16 nr) { return vb::UCase(entry(nr).TabName) == wanted; });
}

qint16 FindTabByIDName(const QString &name)
{
    if (vb::Trim(name).isEmpty())
        return 0;
    const QString wanted = vb::UCase(name);
    return firstTab([&](qint16 nr) { return vb::UCase(entry(nr).IDName) == wanted; });
}

qint16 FindTabByExtNr(qint16 n)
{
    if (n <= 0)
        return 0;
    return firstTab([&](qint16 nr) { return entry(nr).ExtNr == n; });
}

// ---- Mask tests and lists ----

bool TabHasFlag(qint16 nr, const QString &mask)
{
    return masksMatch(nr, mask);
}

bool TabHasFlagOrDefault(const QString &mask, qint16 nr)
{
    if (nr > 0 && nr < GetTabUpperBound())
        return masksMatch(nr, mask);
    return VBTools::BitStringIntersects(MakeFlagString({2, 4}), mask);
}

bool TabIsListed(qint16 nr, const QString &mask, const QString &mask2)
{
    // An entry without caption has nothing to show in a list, and a blank mask2 lists nothing at
    // all. Otherwise the entry must pass both masks.
    if (vb::Trim(mask2).isEmpty() || vb::Trim(entry(nr).Caption).isEmpty())
        return false;
    return masksMatch(nr, mask) && masksMatch(nr, mask2);
}

// The other overloads and FillTabComboCell run through this loop, so they show the same tables in
// ascending number. Nothing is cleared first: the overloads for widgets add to what the list
// already holds.
void FillTabList(const TabListSink &add, const QString &mask, const QString &mask2)
{
    for (qint16 nr = 1; nr < g_tabs.size(); ++nr)
        if (TabIsListed(nr, mask, mask2))
            add(vb::Trim(entry(nr).Caption), nr);
}

void FillTabList(QListWidget *list, const QString &mask, const QString &mask2)
{
    if (!list)
        return;
    FillTabList(
        [list](const QString &caption, qint16 nr) {
            // Constructing the item with the list as parent inserts it and gives the list
            // ownership, so it is not deleted here.
            auto *item = new QListWidgetItem(caption, list);
            ui::setItemData(item, nr);
        },
        mask, mask2);
}

void FillTabList(QComboBox *list, const QString &mask, const QString &mask2)
{
    if (!list)
        return;
    FillTabList([list](const QString &caption, qint16 nr) { list->addItem(caption, qint32(nr)); }, mask, mask2);
}

void FillTabComboCell(grid::SpreadGrid *grid, int col, int row, const QString &mask, const QString &mask2)
{
    if (!grid)
        return;
    const bool block = grid->BlockMode();
    // Block mode is switched off so that the settings below apply to the one cell, and the
    // caller's mode is put back at the end. Col and Row stay on this cell.
    grid->setBlockMode(false);
    grid->setCol(col);
    grid->setRow(row);
    grid->setCellType(grid::CellTypeComboBox);
    grid->setTypeComboBoxIndex(-1);
    // The cell takes only the captions, not the numbers. GetNthTabByFlags with the same masks
    // leads from a position back to the table number.
    FillTabList([grid](const QString &caption, qint16) { grid->setTypeComboBoxString(caption); }, mask, mask2);
    grid->setBlockMode(block);
}

void FillTabGridRow(grid::SpreadGrid *grid, const QString &mask, qint16 nr, const QString &mask2)
{
    if (!grid || !TabIsListed(nr, mask, mask2))
        return;
    const bool redraw = grid->Redraw();
    grid->setRedraw(false);
    const bool block = grid->BlockMode();
    grid->setBlockMode(true);
    grid->setCol(1);
    grid->setRow(1);
    grid->setCol2(2);
    grid->setRow2(1);
    // The tab separates the two cells of the block in row 1: the number goes to column 1, the
    // caption to column 2.
    grid->setClip(QString::number(nr) + QLatin1Char('\t') + vb::Trim(entry(nr).Caption));
    grid->setBlockMode(block);
    grid->setRedraw(redraw);
    grid->SetActiveCell(2, 1);
}

qint16 GetNthTabByFlags(int n, const QString &mask, const QString &mask2)
{
    int seen = 0;
    // seen grows only for listed tables, since && stops before it otherwise. If tables 2, 5 and 9
    // are listed, n = 2 gives 5; n = 4 or n = 0 gives 0.
    return firstTab([&](qint16 nr) { return TabIsListed(nr, mask, mask2) && ++seen == n; });
}

QList<vb::Variant> GetTabsWithAllFlags(const QString &mask)
{
    QList<vb::Variant> found;
    for (qint16 nr = 1; nr < g_tabs.size(); ++nr)
        if (!vb::Trim(entry(nr).Caption).isEmpty() && VBTools::BitStringCovers(mask, entry(nr).UsageMask))
            found.append(vb::Variant(nr));
    // The result is never an empty list: without a match it holds one Empty element, which callers
    // must tell from a table number.
    if (found.isEmpty())
        found.append(vb::Variant());
    return found;
}

// ---- SQL texts ----

QString ReplaceTabPlaceholders(const QString &text, qint16 nr1, qint16 nr2, qint16 nr3)
{
    QList<qint16> numbers;
    // nr2 and nr3 count only beside a nonzero nr1. Numbers given here are expanded whether or not
    // IsSQLTable is set, while the search over the whole registry finds SQL tables only.
    if (nr1 != 0) {
        numbers.append(nr1);
        if (nr2 > 0)
            numbers.append(nr2);
        if (nr3 > 0)
            numbers.append(nr3);
        // Nothing changes unless one of the names occurs in the text as given.
        const bool named = std::any_of(numbers.cbegin(), numbers.cend(), [&](qint16 nr) {
            const QString &id = entry(nr).IDName;
            return !id.isEmpty() && text.contains(id, Qt::CaseInsensitive);
        });
        if (!named)
            return text;
    } else {
        // Statements name a few tables, the registry holds dozens.
        numbers = tablesNamedIn(text);
    }
    if (numbers.isEmpty())
        return text;
    return outsideQuotes(text, [&](QString &piece) {
        for (qint16 nr : numbers)
            expandEntry(piece, nr);
    });
}

QList<qint16> GetTabsInSQL(const QString &text, qint16 nr1, qint16 nr2, qint16 nr3)
{
    const QString upper = vb::UCase(text);
    const QString dot = QStringLiteral(".");
    auto named = [&](qint16 nr) {
        const TabellenDef &def = entry(nr);
        const QString table = GetTabName(nr);
        return (!def.IDName.isEmpty() && upper.contains(def.IDName + dot)) ||
               (!table.isEmpty() && upper.contains(table + dot + GetTabPrefix(nr)));
    };
    // The first element is always 0 and the tables found follow it: {0, 3, 7} means tables 3 and
    // 7, and a list of size 1 means none.
    QList<qint16> found{0};
    if (nr1 == 0) {
        for (qint16 nr = 1; nr < g_tabs.size(); ++nr)
            if (g_tabs.at(nr).IsSQLTable && named(nr))
                found.append(nr);
        return found;
    }
    // The given order is kept and a number passed twice is reported twice.
    for (qint16 nr : {nr1, nr2, nr3})
        if (nr != 0 && named(nr))
            found.append(nr);
    return found;
}

QString GetSequenceName(const vb::Variant &table)
{
    return namePlusTable(QStringLiteral("seq_"), table);
}

QString GetTriggerName(const vb::Variant &table)
{
    return namePlusTable(QStringLiteral("trg_"), table);
}

// ---- Current and last insert table number ----

void SetAktTabNr(qint16 nr) { g_aktTabNr = nr; }
qint16 GetAktTabNr() { return g_aktTabNr; }
void SetLastTabNr(qint16 nr) { g_lastTabNr = nr; }
qint16 GetLastTabNr() { return g_lastTabNr; }

// The lists are swapped, not copied, so other holds the regular registry during the scope and must
// outlive this object. The current and last table numbers are saved but keep their values on
// entry.
ScopedTabRegistry::ScopedTabRegistry(QList<TabellenDef> &other)
    : m_other(other), m_aktTabNr(g_aktTabNr), m_lastTabNr(g_lastTabNr)
{
    g_tabs.swap(m_other);
    invalidateIdIndex();
}

// The second swap returns the regular registry and leaves changes made during the scope in the
// caller's list. Nested scopes must end in reverse order, or the lists come back in the wrong
// places.
ScopedTabRegistry::~ScopedTabRegistry()
{
    g_tabs.swap(m_other);
    invalidateIdIndex();
    g_aktTabNr = m_aktTabNr;
    g_lastTabNr = m_lastTabNr;
}

}  // namespace DBTOOLS
