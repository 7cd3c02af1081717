#pragma once

// Recordset over rows that a source hands out one at a time: navigation,
// bookmarks, field access and the edit buffer.
//
// A keeping recordset (table, dynaset, snapshot) stores the first rows it
// reads, up to keptRowLimit() and while their values take less than
// heldByteLimit() bytes. Rows beyond those that have keys that are never
// renumbered (the row ids of a table that counts them up, or its INTEGER
// PRIMARY KEY, see setRowsHaveKeys) have their keys noted as they are read,
// and a row passed is read again by its key, with or without a wait; every
// other row a recordset reads is held: in memory up to heldByteLimit() bytes
// (the kept rows' included), past that in a file of its own in the temporary
// folder, which goes with the recordset. So no row is ever read again by its
// place: a walk, a count (moveLast) and a walk again give the rows of the
// open, each once and in order, whatever other connections save meanwhile. A
// streaming recordset (forward-only) keeps only the current row and cannot
// move back.
//
// While the program waits for a person a recordset lets go of its source
// (pauseSource) and still gives the rows it would have given, in their
// order: one whose rows have keys notes the keys of its rows and reads each
// one by its key afterwards, as it is then (a row removed meanwhile is a
// deleted row); any other reads the rest of its rows first and holds them.
// A move that cannot be answered after a wait (the temporary folder refused
// the rows) fails and says so, and a moveNext that fails there ends the walk
// (eof() true, the error kept). A row kept or held is checked after a wait
// before a move lands on it: one removed meanwhile is a deleted row.

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/Engine.h"

namespace db {

class HeldFile;

// Test seam: from now on a move onto row `row` (0-based) or later of any
// recordset fails with a read error and ends its walk, as a walk does whose
// rows cannot be read after a wait; -1 ends that.
void failWalksFromRow(qint64 row);

// Test seam: recordsets opened from now on keep `keptRows` rows and hold
// `heldBytes` bytes of values in memory, so that a short list goes past
// both; a negative value goes back to the engine's own.
void limitNewRecordsets(qint64 keptRows, qint64 heldBytes);

// Whether the error is that of rows the temporary folder refused to hold;
// then the folder and the system's reason.
bool heldRowsRefused(const DbError &error, QString *folder, QString *reason);

class RowRecordset : public Recordset {
public:
    // Rows a keeping recordset stores.
    static constexpr qint64 kKeptRows = 2000;
    // Bytes of values a recordset holds in memory, its kept rows included;
    // the rows past them are held in a temporary file.
    static constexpr qint64 kHeldBytes = qint64(32) << 20;

    RowRecordset(ErrorListPtr errors, int type, bool updatable, QList<FieldInfo> fields);
    ~RowRecordset() override;

    int type() const override { return m_type; }
    bool isOpen() const override { return m_open; }
    void close() override;
    bool updatable() const override { return m_updatable; }

    bool bof() const override;
    bool eof() const override;
    bool moveFirst() override;
    bool moveLast() override;
    bool moveNext() override;
    bool movePrevious() override;
    bool move(int rows) override;
    int recordCount() const override;
    int absolutePosition() const override;
    bool setAbsolutePosition(int position) override;
    Bookmark bookmark() const override;
    bool setBookmark(Bookmark mark) override;
    Bookmark lastModified() const override { return m_lastModified; }

    int fieldCount() const override { return shownFields(); }
    const FieldInfo &field(int index) const override;
    int fieldIndex(QStringView name) const override;
    const vb::Variant &value(int index) const override;
    bool setValue(int index, const vb::Variant &v) override;

    int editMode() const override { return m_editMode; }
    bool edit() override;
    bool addNew() override;
    bool update() override;
    bool cancelUpdate() override;
    bool deleteRecord() override;
    qint64 lastInsertId() const override { return m_lastInsertId; }
    bool walkFailed() const override;

    // Reads the rest of the source while the rows still fit the kept rows,
    // so that the source is released and the rows stay as they are. Returns
    // true when the source is done; a longer recordset stays open on its
    // source. The current row is kept either way (its values read whole).
    bool readKeptRows();
    bool sourceDone() const { return m_sourceDone; }
    // Ends the source's read while the program waits for a person, so that
    // it holds nothing of the database: a keeping recordset first reads the
    // rows it keeps; then one whose rows have keys notes the keys of the
    // rest, any other reads the rest into memory (see heldByteLimit()). The
    // source is not started again: the rows stay those of the open, in
    // their order. The current row, the position and an edit stay as they
    // are.
    void pauseSource();
    qint64 keptRowLimit() const { return m_limit; }
    // Why the rows are neither found again by their keys nor checked after
    // a wait (rows made of others, or a statement the source could not read
    // with its rows' keys); empty when they are. Such a recordset's walk of rows
    // made of other rows ends after a wait (setFailsAfterWait): its next move
    // fails with err::RowsUncheckedAfterWait (walkFailed()).
    QString uncheckedAfterWait() const;
    qint64 heldByteLimit() const { return m_heldLimit; }
    void setHeldByteLimit(qint64 bytes) { m_heldLimit = bytes; }

protected:
    // Reads the first row; subclasses call it once they can hand out rows.
    // False when reading failed.
    bool start();
    void setKeptRowLimit(qint64 rows) { m_limit = rows; }
    // The key a source gives finds its row again (fetchByKeys): only a key
    // that this row never loses (a row id counted up and never given again,
    // or a table's INTEGER PRIMARY KEY, under which the row is read again as
    // it now is).
    void setRowsHaveKeys(bool keys) { m_keyedRows = keys; }
    // Why a recordset that was to be updatable is not: the error a write
    // then fails with.
    void setReadOnlyWhy(int number, const QString &why)
    {
        m_readOnlyNumber = number;
        m_readOnlyWhy = why;
    }
    // Why the rows cannot be checked after a wait (see uncheckedAfterWait()).
    void setUncheckedWhy(const QString &why) { m_uncheckedWhy = why; }
    // Rows that may be wrong after a wait (made of other rows), and cannot
    // be checked then: the walk ends at its next move after a wait, with
    // err::RowsUncheckedAfterWait and the reason uncheckedAfterWait() gives.
    void setFailsAfterWait(bool fails) { m_failsAfterWait = fails; }
    // Keys read at once by fetchByKeys, at most.
    static constexpr qint64 kKeysPerRead = 256;
    // For a column whose type shows only in its values.
    void setFieldType(int index, int type) { m_fields[index].type = type; }
    // A value the source gives with each row after its fields, which is not
    // shown (what tells the row written is the row read); before start().
    // Its index is fieldCount() before the call.
    void addHiddenValue();
    // The current row's values, the hidden ones included (nullptr without one).
    const vb::Variant *currentRow() const;
    // Whether the program waited for a person (pauseSource) since the open.
    bool waited() const { return m_waited; }
    // After a wait: for each of `count` rows (their keys, and their values
    // with the hidden ones) whether it is still there (there[i] 1 or 0); only
    // the hidden values are read (those shown may be left empty). False
    // (with an error) when that cannot be read.
    virtual bool rowsCheckable() const { return false; }
    virtual bool stillThere(const qint64 *keys, const vb::Variant *const *rows, qint64 count, char *there);

    enum class Fetch { Row, End, Failed };
    // Fills `row` (fieldCount() values) and `key` (the row's key for writing
    // back, or 0) with the next row of the source. Writes nothing unless it
    // returns Row.
    virtual Fetch fetchRow(vb::Variant *row, qint64 *key) = 0;
    // Passes over the next row without converting it.
    virtual Fetch skipRow();
    // A source whose row can be read value by value lets a streaming
    // recordset convert only the values that are read: stepRow() moves to
    // the next row like fetchRow() but converts nothing, and readField()
    // converts one value of the row the source is on.
    virtual bool readsByField() const { return false; }
    virtual Fetch stepRow(qint64 *key);
    virtual void readField(int index, vb::Variant &out);
    // The keys of all the source's rows, in its order and as at its open
    // (while the source is not done), cheaper than stepping the source: those
    // of its first `count` rows are compared with `noted` (the keys read with
    // them), the others appended to `rest`. False when it cannot, or when the
    // first keys are others.
    virtual bool readAllKeys(const std::function<qint64(qint64)> &, qint64, std::deque<qint64> &) { return false; }
    // Called when the source has no more rows and when the recordset closes.
    virtual void releaseSource() {}
    // Reads the rows of `count` keys as they are now: row i into
    // rows[i * fieldCount() ...] with found[i] set, found[i] left 0 for a
    // key without a row. False (with an error) when reading failed.
    virtual bool fetchByKeys(const qint64 *keys, qint64 count, vb::Variant *rows, char *found);
    // Writing back. `values` holds the whole row and `changed` which fields
    // were set; on success `values` becomes the row as stored. For an insert
    // `key` receives the new row's key and `insertId` its id (0 when none).
    virtual bool writeInsert(std::vector<vb::Variant> &values, const std::vector<bool> &changed, qint64 *key,
                             qint64 *insertId);
    virtual bool writeUpdate(qint64 key, std::vector<vb::Variant> &values, const std::vector<bool> &changed);
    virtual bool writeDelete(qint64 key);
    // Before Edit: reads the row again. Returns false with an error when it
    // is gone; sets `changed` and fills `fresh` when it differs from `held`.
    // These hooks may read on in the source, so they get copies.
    virtual bool reread(qint64 key, const std::vector<vb::Variant> &held, std::vector<vb::Variant> &fresh,
                        bool *changed);
    // While writeUpdate or writeDelete runs after a wait: the row as the
    // Edit found it, or as shown, with its hidden values. The write goes
    // only into a row that is still that (another may have taken its key
    // meanwhile); else it is refused as the Edit's check refuses.
    const std::vector<vb::Variant> *expectedRow() const { return m_expected; }

    void failWith(int number, const QString &text) const;
    void failReadOnly() const;
    void failNoCurrent() const;

private:
    bool keeping() const { return m_type != dbOpenForwardOnly; }
    // (Not virtual: asked on every value read.)
    int shownFields() const { return int(m_fields.size()) - m_hidden; }
    qint64 width() const { return qint64(m_fields.size()); }
    // Rows known so far (source rows read or counted, plus added rows).
    qint64 knownRows() const;
    bool endKnown() const { return m_total >= 0; }
    // `byField`: a streamed row may leave its values to be read as needed.
    bool advance(bool convert, bool byField = false);
    // Converts the values of the current streamed row not read yet, while
    // the source is still on that row.
    void readUnread() const;
    bool load(qint64 row);
    bool isDeleted(qint64 row) const { return row < qint64(m_deleted.size()) && m_deleted[size_t(row)]; }
    const vb::Variant *rowData(qint64 row) const;
    vb::Variant *rowData(qint64 row);
    qint64 keyOf(qint64 row) const;
    // value() past its common cases.
    const vb::Variant &valueOfRow(int index) const;
    bool current() const;
    bool checkCurrent() const;
    bool checkOpen() const;
    bool enter() const;
    bool enterChange(bool needsRow);
    bool checkBackward() const;
    void moveTo(qint64 row);
    void endSource();
    // Keys of the rows read so far past the kept ones (a source with keys).
    void noteKey(qint64 row, qint64 key);
    qint64 notedKeys() const { return m_limit + qint64(m_rowKeys.size()); }
    // Before letting go of the source: the keys, or the values, of the rows
    // not read yet.
    bool noteRestKeys();
    // Every row read is held (see above): a keeping recordset whose rows
    // have no lasting keys.
    bool holdsEveryRow() const { return keeping() && !m_keyedRows; }
    // Reads the source's next row (row m_cursor) into the held rows.
    Fetch holdNext();
    // Reads the rest of the source into the held rows.
    Fetch readRest();
    // A held row not in memory becomes the current row.
    bool loadHeld(qint64 row);
    // A held row whose values were changed is held so.
    bool keepWritten(qint64 row);
    bool inFile(qint64 row) const { return held(row); }
    void markDeleted(qint64 row);
    bool checkStillThere(qint64 row);
    bool checkedSinceWait(qint64 row) const { return row < qint64(m_checked.size()) && m_checked[size_t(row)]; }
    bool held(qint64 row) const { return row >= m_aheadFirst && row < m_aheadFirst + m_aheadRows; }
    // Loads `row`, or the nearest row before it (`step` -1) or after it (+1)
    // that is still there; -1 when none is (the error list tells a failure).
    qint64 loadPresent(qint64 row, int step);
    bool loadByKey(qint64 row);
    void failNotHeld(qint64 row) const;
    // The rows could not be held: every move from now on fails, with why.
    void refuseHold(qint64 row);

    int m_type;
    bool m_updatable;
    bool m_open = true;
    QList<FieldInfo> m_fields;
    // Values are read by the same few names row after row: the field last
    // found for a name's text is tried first (and checked) before the search.
    struct NameHint {
        const QChar *name = nullptr;
        int index = -1;
    };
    static constexpr int NameHintBits = 5;
    mutable std::array<NameHint, 1 << NameHintBits> m_nameHints{};
    qint64 m_limit;

    // Rows 0 .. m_kept-1, row-major, with their keys.
    std::vector<vb::Variant> m_cells;
    std::vector<qint64> m_keys;
    qint64 m_kept = 0;
    // The row at m_currentRow when it is not kept; of a row read by field,
    // the values not converted yet are marked in m_unread.
    mutable std::vector<vb::Variant> m_current;
    mutable std::vector<bool> m_unread;
    mutable qsizetype m_unreadCount = 0;
    qint64 m_currentKey = 0;
    qint64 m_currentRow = -1;
    // The current row as it was at a wait, read again by its key before a
    // move lands on it (-1: none).
    qint64 m_staleRow = -1;
    // Rows added by this recordset, after every row of the source.
    std::vector<vb::Variant> m_added;
    std::vector<qint64> m_addedKeys;

    qint64 m_cursor = 0;      // the row the source hands out next
    qint64 m_total = -1;      // rows of the source, once its end was reached
    qint64 m_seen = 0;        // most rows read so far
    bool m_sourceDone = false;
    // The source's read ended while the program waited (pauseSource): no
    // row is read from it again.
    bool m_letGo = false;
    // A move on failed: the walk has ended, with this error.
    mutable bool m_ended = false;
    QList<DbError> m_endError;
    // A row could not be held (see refuseHold), or the rows cannot be
    // checked after a wait (see m_uncheckedWait): the error every move gives.
    mutable QList<DbError> m_refused;
    // The program waited while the rows could not be checked afterwards
    // (uncheckedAfterWait()): the walk does not go on with rows that may be
    // wrong; the next move ends it with this reason.
    QString m_uncheckedWait;
    bool m_failsAfterWait = false;

    // A source with keys: the key of each row read past the kept ones (row
    // m_limit + i), and once the source was let go, every row's (m_byKey),
    // the rows not kept being read by key, a block of them at a time. Noted
    // in pieces, so that noting never copies the keys noted before.
    bool m_keyedRows = false;
    bool m_byKey = false;
    std::deque<qint64> m_rowKeys;
    QString m_uncheckedWhy;
    int m_readOnlyNumber = 0;
    QString m_readOnlyWhy;
    std::vector<qint64> m_blockKeys;
    std::vector<vb::Variant> m_block;
    std::vector<char> m_blockFound;
    qint64 m_blockFirst = 0;
    qint64 m_blockRows = 0;
    // Rows of the next block: few after a wait (about as many as were read
    // between the last two), more as the walk goes on. Each block is a read
    // of the database of its own, whose locks cost more than converting a
    // few rows that are not asked for before the next wait.
    qint64 m_blockSize = kFirstBlock;
    // Rows moved onto since the last wait (read by key, kept or held).
    qint64 m_takenSinceWait = 0;
    // Rows kept or held that were checked since the last wait, and the
    // rows of the next check.
    std::vector<bool> m_checked;
    qint64 m_checkSize = kFirstBlock;
    static constexpr qint64 kFirstBlock = 16;
    // Rows whose keys are compared with those read at a wait, at most.
    static constexpr qint64 kKeysCompared = 2 * kKeptRows;

    // Rows held: m_aheadFirst .. + m_aheadRows, with their keys, their
    // values in m_file (in memory up to m_heldLimit bytes).
    qint64 m_heldLimit = kHeldBytes;
    // Bytes of the kept rows' values, which count towards the bound.
    qint64 m_keptBytes = 0;
    qint64 heldInMemory() const { return std::max<qint64>(m_heldLimit - m_keptBytes, 0); }
    std::vector<qint64> m_aheadKeys;
    qint64 m_aheadFirst = 0;
    qint64 m_aheadRows = 0;
    std::unique_ptr<HeldFile> m_file;
    std::vector<vb::Variant> m_spare;
    std::vector<bool> m_deleted;
    qint64 m_deletedCount = 0;
    qint64 m_pos = -1;        // current row; -1 before the first, knownRows() after the last

    int m_editMode = dbEditNone;
    std::vector<vb::Variant> m_edit;
    std::vector<bool> m_changed;
    qint64 m_editRow = -1;
    Bookmark m_lastModified = kNoBookmark;
    qint64 m_lastInsertId = 0;
    // Values of a row after its fields, not shown (addHiddenValue).
    int m_hidden = 0;
    bool m_waited = false;
    // Waits so far, and at the Edit under way.
    qint64 m_waits = 0;
    qint64 m_editWaits = 0;
    std::vector<vb::Variant> m_editFound;
    const std::vector<vb::Variant> *m_expected = nullptr;
};

}  // namespace db
