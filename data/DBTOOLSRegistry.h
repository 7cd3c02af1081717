#pragma once

// The table registry: table numbers 1..400 mapped to their TabellenDef, filled
// once at start-up (DataInitialize::InitTabellen) and read-only afterwards;
// beside it the current and the last insert table number. The registry also
// expands the logical table names of hand-written SQL texts.

#include <functional>
#include <initializer_list>

#include <QList>
#include <QString>
#include <QtGlobal>

#include "data/TabellenDef.h"
#include "platform/vb/Variant.h"

class QComboBox;
class QListWidget;

namespace grid {
class SpreadGrid;
}

namespace DBTOOLS {

inline constexpr int UsageMaskLength = 250;

// ---- Set-up and storage ----

// Dimensions the registry to indices 0..n and discards every record.
void InitTabRegistry(qint16 n);
// Stores a copy of the record at nr, then clears the caller's record so that
// the next registration starts from a clean one. A number outside the
// registry is ignored.
void SetTabDefinition(qint16 nr, TabellenDef &record);
// 250 characters, character i (1-based) "1" when i is in the list; numbers
// outside 1..250 are ignored, duplicates harmless.
QString MakeFlagString(const QList<int> &positions);
inline QString MakeFlagString(std::initializer_list<int> positions)
{
    return MakeFlagString(QList<int>(positions));
}
void SetTabCaption(qint16 nr, const QString &caption);
// Stores name and prefix trimmed and upper-cased; returns 0.
qint16 SetTabNameAndPrefix(qint16 nr, const QString &name, const QString &prefix);

// ---- Field accessors (a number outside the registry reads as unregistered) ----

QString GetTabName(qint16 nr);    // trimmed, upper-cased
QString GetTabPrefix(qint16 nr);  // trimmed, upper-cased
QString GetTabIDName(qint16 nr);  // as stored
QString GetTabCaption(qint16 nr);
QString GetTabKurzCode(qint16 nr);    // "" for nr <= 0
QString GetTabLayoutCode(qint16 nr);  // KurzCode + "0000"
QString GetSpaltenListe(qint16 nr);
// The n-th (1-based, at most 50) sort order of the entry's list; "" when missing.
QString GetSpaltenItem(qint16 nr, int n);
bool IsSQLTable(qint16 nr);
bool HasAutoRecid(qint16 nr);
qint16 GetTabExtNr(qint16 nr);
qint16 GetTabFlags(qint16 nr);
// The whole registered record (a copy); an empty one outside the registry.
TabellenDef GetTabDefinition(qint16 nr);
// The highest index of the registry (400 after start-up).
qint16 GetTabUpperBound();
qint16 GetMaxTabNr();

// ---- Searches: the first number from 1 upward that matches, 0 when none ----

qint16 FindTabByName(const QString &name);        // trimmed name, case counts
qint16 FindTabByNameNoCase(const QString &name);  // "" gives 0
qint16 FindTabByIDName(const QString &name);      // without regard to case; "" gives 0
qint16 FindTabByExtNr(qint16 n);                  // n <= 0 gives 0

// ---- Mask tests and lists ----

bool TabHasFlag(qint16 nr, const QString &mask);
// For 1 <= nr < upper bound the entry's mask is tested, for any other number
// the default mask {2, 4}.
bool TabHasFlagOrDefault(const QString &mask, qint16 nr);
// Whether the entry is offered in a list for the two masks: its mask matches
// both and its caption is not blank. A blank mask2 offers nothing.
bool TabIsListed(qint16 nr, const QString &mask, const QString &mask2);

// Receives one list item: the trimmed caption and the table number as item data.
using TabListSink = std::function<void(const QString &caption, qint16 nr)>;
// Adds every listed entry in ascending number; the list is not cleared first.
void FillTabList(const TabListSink &add, const QString &mask, const QString &mask2);
void FillTabList(QListWidget *list, const QString &mask, const QString &mask2);
void FillTabList(QComboBox *list, const QString &mask, const QString &mask2);
// Makes cell (col, row) a combo cell and appends every listed caption to its
// item list.
void FillTabComboCell(grid::SpreadGrid *grid, int col, int row, const QString &mask, const QString &mask2);
// When entry nr is listed: writes nr and its caption into columns 1 and 2 of
// the first row and makes the caption cell the active one.
void FillTabGridRow(grid::SpreadGrid *grid, const QString &mask, qint16 nr, const QString &mask2);
// The number of the n-th (1-based) listed entry; 0 when there are fewer.
qint16 GetNthTabByFlags(int n, const QString &mask, const QString &mask2);
// Numbers of the entries with a caption whose mask covers the given one, from
// index 0; a single Empty element when none qualifies.
QList<vb::Variant> GetTabsWithAllFlags(const QString &mask);

// ---- SQL texts ----

// Expands logical table names: for nr1 (and nr2, nr3 when > 0) when nr1 is
// not 0, else for every SQL table. Per entry, without regard to case:
// "ID.*" -> "TAB.*", "ID.PRE_" -> "TAB.PRE_", "ID." -> "TAB.PRE_", "ID" -> "TAB".
// Quoted text ('...' and "...") is left exactly as written, so a value that
// happens to contain a logical name is stored as typed.
QString ReplaceTabPlaceholders(const QString &text, qint16 nr1 = 0, qint16 nr2 = 0, qint16 nr3 = 0);
// The tables a statement refers to: element 0 is 0 (unused), elements 1..n
// the numbers found. Without nr1 (0) every SQL table is tested, else nr1 and
// the further numbers above 0.
QList<qint16> GetTabsInSQL(const QString &text, qint16 nr1 = 0, qint16 nr2 = 0, qint16 nr3 = 0);
// "seq_"/"trg_" + the table name of a number, or + the text itself.
QString GetSequenceName(const vb::Variant &table);
QString GetTriggerName(const vb::Variant &table);

// ---- A second registry ----

// Puts another registry in place of the one in use for the life of the guard
// (statements built meanwhile expand that registry's names); the registry in
// use before comes back on every way out. The other registry keeps what was
// registered into it while it was in place.
class ScopedTabRegistry {
public:
    explicit ScopedTabRegistry(QList<TabellenDef> &other);
    ~ScopedTabRegistry();
    ScopedTabRegistry(const ScopedTabRegistry &) = delete;
    ScopedTabRegistry &operator=(const ScopedTabRegistry &) = delete;

private:
    QList<TabellenDef> &m_other;
    qint16 m_aktTabNr;
    qint16 m_lastTabNr;
};

// ---- Current and last insert table number ----

void SetAktTabNr(qint16 nr);
qint16 GetAktTabNr();
void SetLastTabNr(qint16 nr);
qint16 GetLastTabNr();

}  // namespace DBTOOLS
