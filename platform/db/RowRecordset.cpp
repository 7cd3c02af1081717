#include "platform/db/RowRecordset.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>

#include "platform/db/FieldValues.h"

namespace db {

namespace {

const QString kSource = QStringLiteral("Recordset");

qint64 &walkFaultRow()
{
    static qint64 row = std::numeric_limits<qint64>::max();
    return row;
}

const QString &readOnlyText()
{
    static const QString text = QStringLiteral("Cannot update. Database or object is read-only.");
    return text;
}

const vb::Variant &emptyValue()
{
    static const vb::Variant empty;
    return empty;
}

const QString &heldRowsText()
{
    static const QString text = QStringLiteral(
        "The recordset cannot hold its rows: the temporary folder '%1' refused them (%2). Open the recordset again.");
    return text;
}

}  // namespace

bool heldRowsRefused(const DbError &error, QString *folder, QString *reason)
{
    static const QRegularExpression form([] {
        QStringList pieces = heldRowsText().split(QRegularExpression(QStringLiteral("%[12]")));
        for (QString &piece : pieces)
            piece = QRegularExpression::escape(piece);
        return QLatin1Char('^') + pieces.join(QStringLiteral("(.*)")) + QLatin1Char('$');
    }());
    if (error.number != err::InvalidOperation || error.source != kSource)
        return false;
    const QRegularExpressionMatch m = form.match(error.description);
    if (!m.hasMatch())
        return false;
    *folder = m.captured(1);
    *reason = m.captured(2);
    return true;
}

void failWalksFromRow(qint64 row)
{
    walkFaultRow() = row < 0 ? std::numeric_limits<qint64>::max() : row;
}

namespace {

qint64 &newKeptRows()
{
    static qint64 rows = RowRecordset::kKeptRows;
    return rows;
}

qint64 &newHeldBytes()
{
    static qint64 bytes = RowRecordset::kHeldBytes;
    return bytes;
}

}  // namespace

void limitNewRecordsets(qint64 keptRows, qint64 heldBytes)
{
    newKeptRows() = keptRows < 0 ? RowRecordset::kKeptRows : keptRows;
    newHeldBytes() = heldBytes < 0 ? RowRecordset::kHeldBytes : heldBytes;
}

// The bytes a row takes held: each value's type, a text's length and its
// UTF-16 units, a number.
qsizetype heldSize(const vb::Variant *row, size_t width)
{
    qsizetype size = qsizetype(width);
    for (size_t c = 0; c < width; ++c) {
        const vb::Variant &v = row[c];
        if (v.isString())
            size += qsizetype(sizeof(qint32)) + v.text().size() * 2;
        else if (!v.isEmpty() && !v.isNull())
            size += qsizetype(sizeof(double));
    }
    return size;
}

// Held rows, each written whole, found by its place: in memory up to a
// bound, past it at the end of a file of its own in the temporary folder
// (removed with it). Held as bytes, a row costs little more than its texts
// and no allocation of its own.
class HeldFile {
public:

    // Writes row `i` (the next one, or one held before, which then reads
    // as written); in memory while the rows there take at most
    // `memoryBound` bytes.
    bool put(qint64 i, const vb::Variant *row, size_t width, qint64 memoryBound)
    {
        const qsizetype size = heldSize(row, width);
        Place place{0, size, -1};
        if (m_inMemory + size <= memoryBound) {
            // Pieces that never move; a row is written straight into its place.
            if (m_chunks.empty() || m_chunkUsed + size > m_chunkSize) {
                const qsizetype chunkSize = std::max<qsizetype>(kChunk, size);
                Chunk chunk(allocateChunk(size_t(chunkSize)));
                if (!chunk) {
                    m_error = ENOMEM;
                    return false;
                }
                m_chunks.push_back(std::move(chunk));
                m_chunkSize = chunkSize;
                m_chunkUsed = 0;
            }
            serialize(row, width, m_chunks.back().get() + m_chunkUsed);
            place.chunk = qint32(m_chunks.size() - 1);
            place.at = m_chunkUsed;
            m_chunkUsed += size;
            m_inMemory += size;
        } else {
            if (!m_file.isOpen()) {
                m_file.setFileTemplate(folder() + QStringLiteral("/meravo-rows-XXXXXX"));
                errno = 0;
                if (!m_file.open()) {
                    m_why = m_file.errorString();
                    m_error = errno != 0 ? errno : folderRefusal(folder());
                    return false;
                }
            }
            errno = 0;
            if (!m_atEnd && !m_file.seek(m_end)) {
                m_error = errno != 0 ? errno : EIO;
                return false;
            }
            m_atEnd = true;
            m_buffer.resize(size);
            serialize(row, width, m_buffer.data());
            errno = 0;
            if (m_file.write(m_buffer) != size) {
                m_why = m_file.errorString();
                m_error = errno != 0 ? errno : EIO;
                return false;
            }
            place.at = m_end;
            m_end += size;
        }
        if (i == qint64(m_places.size()))
            m_places.push_back(place);
        else
            m_places[size_t(i)] = place;
        return true;
    }

    // Reads row `i` back; only its values from `first` on when given.
    bool get(qint64 i, vb::Variant *row, size_t width, size_t first = 0)
    {
        const Place place = m_places[size_t(i)];
        const char *p = nullptr;
        if (place.chunk >= 0) {
            p = m_chunks[size_t(place.chunk)].get() + place.at;
        } else {
            // Rows read in their order follow each other in the file.
            if ((m_atEnd || m_readAt != place.at) && !m_file.seek(place.at))
                return false;
            m_atEnd = false;
            m_buffer.resize(place.size);
            if (m_file.read(m_buffer.data(), place.size) != place.size)
                return false;
            m_readAt = place.at + place.size;
            p = m_buffer.constData();
        }
        for (size_t c = 0; c < width; ++c) {
            const auto type = vb::VarType(quint8(*p++));
            double d = 0;
            if (type == vb::VarType::String) {
                qint32 n = 0;
                std::memcpy(&n, p, sizeof n);
                p += sizeof n;
                if (c >= first)
                    row[c] = vb::Variant(QString(reinterpret_cast<const QChar *>(p), n));
                p += qsizetype(n) * 2;
                continue;
            }
            if (type != vb::VarType::Empty && type != vb::VarType::Null) {
                std::memcpy(&d, p, sizeof d);
                p += sizeof d;
            }
            if (c < first)
                continue;
            switch (type) {
            case vb::VarType::Null:
                row[c] = vb::Variant::null();
                break;
            case vb::VarType::Integer:
                row[c] = vb::Variant(qint16(d));
                break;
            case vb::VarType::Long:
                row[c] = vb::Variant(int(d));
                break;
            case vb::VarType::Double:
                row[c] = vb::Variant(d);
                break;
            case vb::VarType::Currency:
                row[c] = vb::Variant::currency(d);
                break;
            case vb::VarType::Date:
                row[c] = vb::Variant::date(d);
                break;
            case vb::VarType::Boolean:
                row[c] = vb::Variant(d != 0);
                break;
            case vb::VarType::Byte:
                row[c] = vb::Variant::byte(quint8(d));
                break;
            default:
                row[c] = vb::Variant();
                break;
            }
        }
        return true;
    }

    // Why the last write was refused, in the system's words, and its errno
    // (which the caller words in the program's language).
    QString why() const { return m_why.isEmpty() ? m_file.errorString() : m_why; }
    int error() const { return m_error != 0 ? m_error : EIO; }

    // Why nothing can be made in `at` when the failed call left no errno.
    static int folderRefusal(const QString &at)
    {
        const QByteArray name = QFile::encodeName(at);
        struct stat st = {};
        if (::stat(name.constData(), &st) != 0)
            return errno;
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
        struct statvfs fs = {};
        if (::statvfs(name.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
            return EROFS;
        if (::access(name.constData(), W_OK | X_OK) != 0)
            return errno;
        return EIO;
    }

    // The temporary folder; a TMPDIR naming no folder leaves Qt without one
    // (an empty path, which would put the file in the root folder): then
    // the system's own.
    static QString folder()
    {
        const QString temp = QDir::tempPath();
        return temp.isEmpty() ? QStringLiteral("/tmp") : temp;
    }

private:
    // At `at` of piece `chunk` in memory, or of the file (chunk -1).
    struct Place {
        qint64 at;
        qsizetype size;
        qint32 chunk;
    };
    // Pieces of whole huge pages where the system gives them on request:
    // a long walk then faults once per piece rather than once per page.
    static constexpr qsizetype kChunk = qsizetype(2) << 20;
    struct FreeChunk {
        void operator()(char *p) const { std::free(p); }
    };
    using Chunk = std::unique_ptr<char[], FreeChunk>;
    static char *allocateChunk(size_t size)
    {
        void *p = nullptr;
        if (posix_memalign(&p, size_t(kChunk), size) != 0)
            return nullptr;
#ifdef MADV_HUGEPAGE
        madvise(p, size, MADV_HUGEPAGE);
#endif
        return static_cast<char *>(p);
    }
    // Each value: its type, then a text's length and UTF-16 units or a number.
    static void serialize(const vb::Variant *row, size_t width, char *p)
    {
        for (size_t c = 0; c < width; ++c) {
            const vb::Variant &v = row[c];
            *p++ = char(v.type());
            if (v.isString()) {
                const qint32 n = qint32(v.text().size());
                std::memcpy(p, &n, sizeof n);
                p += sizeof n;
                std::memcpy(p, v.text().utf16(), size_t(n) * 2);
                p += qsizetype(n) * 2;
            } else if (!v.isEmpty() && !v.isNull()) {
                const double d = v.number();
                std::memcpy(p, &d, sizeof d);
                p += sizeof d;
            }
        }
    }
    qint64 m_inMemory = 0;
    std::vector<Chunk> m_chunks;
    qsizetype m_chunkSize = 0;
    qsizetype m_chunkUsed = 0;
    QTemporaryFile m_file;
    std::deque<Place> m_places;
    QByteArray m_buffer;
    qint64 m_end = 0;
    QString m_why;
    int m_error = 0;
    qint64 m_readAt = -1;
    bool m_atEnd = true;
};

RowRecordset::RowRecordset(ErrorListPtr errors, int type, bool updatable, QList<FieldInfo> fields)
    : Recordset(std::move(errors)), m_type(type),
      m_updatable(updatable && type != dbOpenSnapshot && type != dbOpenForwardOnly), m_fields(std::move(fields)),
      m_limit(type == dbOpenForwardOnly ? 0 : newKeptRows()), m_heldLimit(newHeldBytes())
{
    m_current.resize(size_t(m_fields.size()));
}

RowRecordset::~RowRecordset() = default;

void RowRecordset::addHiddenValue()
{
    FieldInfo hidden;
    m_fields.append(hidden);
    ++m_hidden;
    m_current.resize(size_t(m_fields.size()));
}

const vb::Variant *RowRecordset::currentRow() const
{
    return current() ? rowData(m_pos) : nullptr;
}

QString RowRecordset::uncheckedAfterWait() const
{
    if (m_keyedRows || rowsCheckable())
        return QString();
    return m_uncheckedWhy.isEmpty() ? QStringLiteral("its source cannot check its rows") : m_uncheckedWhy;
}

bool RowRecordset::stillThere(const qint64 *, const vb::Variant *const *, qint64 count, char *there)
{
    std::fill_n(there, count, char(1));
    return true;
}

void RowRecordset::markDeleted(qint64 row)
{
    if (isDeleted(row))
        return;
    if (qint64(m_deleted.size()) <= row)
        m_deleted.resize(size_t(row) + 1, false);
    m_deleted[size_t(row)] = true;
    ++m_deletedCount;
}

// A row kept or held from before a wait may have been removed meanwhile:
// such rows are checked once after each wait, a block of them at a time in
// the direction of the move, and marked deleted when gone. False when that
// could not be read.
bool RowRecordset::checkStillThere(qint64 row)
{
    if (!m_waited || !rowsCheckable() || isDeleted(row) || checkedSinceWait(row))
        return true;
    const bool kept = row < m_kept;
    const qint64 low = kept ? 0 : m_aheadFirst;
    const qint64 high = kept ? m_kept : m_aheadFirst + m_aheadRows;
    const qint64 size = m_checkSize;
    m_checkSize = std::min(2 * m_checkSize, kKeysPerRead);
    const qint64 first = row >= m_pos ? row : std::max(low, row - size + 1);
    const qint64 last = std::min(first + size, high);
    // Rows checked since the wait (a move back over them) are not read again.
    std::vector<qint64> which;
    for (qint64 r = first; r < last; ++r)
        if (!checkedSinceWait(r) && !isDeleted(r))
            which.push_back(r);
    const qint64 n = qint64(which.size());
    std::vector<qint64> keys(size_t(n), 0);
    std::vector<const vb::Variant *> rows(size_t(n), nullptr);
    std::vector<char> there(size_t(n), 1);
    // Of rows held in the file the check needs only the values not shown
    // (an identity, a join's row ids).
    const size_t w = size_t(width());
    std::vector<vb::Variant> fromFile;
    for (qint64 i = 0; i < n; ++i) {
        const qint64 r = which[size_t(i)];
        keys[size_t(i)] = keyOf(r);
        const bool elsewhere = inFile(r) && r != m_currentRow;
        rows[size_t(i)] = elsewhere ? nullptr : rowData(r);
        if (elsewhere) {
            if (fromFile.empty())
                fromFile.resize(size_t(n) * w);
            if (!m_file->get(r - m_aheadFirst, fromFile.data() + size_t(i) * w, w, size_t(shownFields()))) {
                failNotHeld(r);
                return false;
            }
            rows[size_t(i)] = fromFile.data() + size_t(i) * w;
        }
    }
    if (!stillThere(keys.data(), rows.data(), n, there.data()))
        return false;
    if (qint64(m_checked.size()) < last)
        m_checked.resize(size_t(last), false);
    for (qint64 i = 0; i < n; ++i) {
        m_checked[size_t(which[size_t(i)])] = true;
        if (!there[size_t(i)])
            markDeleted(which[size_t(i)]);
    }
    return true;
}

void RowRecordset::failWith(int number, const QString &text) const
{
    errorList().set(number, text, kSource);
}

void RowRecordset::failNoCurrent() const
{
    failWith(err::NoCurrentRecord, QStringLiteral("No current record."));
}

void RowRecordset::failReadOnly() const
{
    if (m_readOnlyNumber != 0)
        failWith(m_readOnlyNumber, m_readOnlyWhy);
    else
        failWith(err::ReadOnly, readOnlyText());
}

bool RowRecordset::start()
{
    if (load(0))
        m_pos = 0;
    else
        m_pos = knownRows();
    return errorList().isEmpty();
}

void RowRecordset::close()
{
    if (!m_open)
        return;
    readUnread();
    endSource();
    m_open = false;
    m_editMode = dbEditNone;
    m_cells = {};
    m_keys = {};
    m_added = {};
    m_addedKeys = {};
    m_deleted = {};
    m_rowKeys = {};
    m_blockKeys = {};
    m_block = {};
    m_blockRows = 0;
    m_aheadKeys = {};
    m_aheadRows = 0;
    m_file.reset();
}

void RowRecordset::endSource()
{
    if (!m_sourceDone) {
        m_sourceDone = true;
        releaseSource();
    }
}

RowRecordset::Fetch RowRecordset::skipRow()
{
    std::vector<vb::Variant> scratch(size_t(m_fields.size()));
    qint64 key = 0;
    return fetchRow(scratch.data(), &key);
}

RowRecordset::Fetch RowRecordset::stepRow(qint64 *key)
{
    return fetchRow(m_current.data(), key);
}

void RowRecordset::readField(int, vb::Variant &) {}

void RowRecordset::readUnread() const
{
    if (m_unreadCount == 0)
        return;
    m_unreadCount = 0;
    auto *self = const_cast<RowRecordset *>(this);
    for (size_t i = 0; i < m_unread.size(); ++i) {
        if (m_unread[i]) {
            m_unread[i] = false;
            self->readField(int(i), m_current[i]);
        }
    }
}

bool RowRecordset::fetchByKeys(const qint64 *, qint64, vb::Variant *, char *)
{
    failWith(err::NotSupported, QStringLiteral("Operation is not supported for this type of object."));
    return false;
}

qint64 RowRecordset::knownRows() const
{
    return (endKnown() ? m_total : m_seen) + qint64(m_addedKeys.size());
}

// Reads the source's next row: into the kept rows while they have room,
// else into the current row (`convert`) or past it.
bool RowRecordset::advance(bool convert, bool byField)
{
    if (m_sourceDone)
        return false;
    const qint64 row = m_cursor;
    qint64 key = 0;
    Fetch f;
    byField = byField && convert && !keeping() && readsByField();
    // Only a step that replaces the current row may leave its values
    // unread: the source keeps them only while it stays on their row.
    if (!byField)
        readUnread();
    if (byField) {
        f = stepRow(&key);
        if (f == Fetch::Row) {
            m_currentRow = row;
            m_currentKey = key;
            // (A streaming recordset does not read its rows again.)
            noteKey(row, key);
            m_unread.assign(size_t(width()), true);
            m_unreadCount = width();
        } else if (m_unreadCount > 0) {
            // The source has left the row whose values were not all read.
            m_unreadCount = 0;
            m_currentRow = -1;
        }
    } else if (row == m_kept && row < m_limit) {
        const size_t w = size_t(width());
        m_cells.resize((size_t(m_kept) + 1) * w);
        f = fetchRow(m_cells.data() + size_t(m_kept) * w, &key);
        if (f == Fetch::Row) {
            m_keys.push_back(key);
            ++m_kept;
            // Kept rows count towards the bytes held in memory: past the
            // bound the rows after them are held in the file (or read again
            // by their keys), however few were kept.
            m_keptBytes += heldSize(m_cells.data() + size_t(row) * w, w);
            if (m_keptBytes >= m_heldLimit)
                m_limit = m_kept;
        } else {
            m_cells.resize(size_t(m_kept) * w);
        }
    } else if (holdsEveryRow()) {
        if (row == m_currentRow)
            m_currentRow = -1;
        f = holdNext();
    } else if (convert) {
        f = fetchRow(m_current.data(), &key);
        if (f == Fetch::Row) {
            m_currentRow = row;
            m_currentKey = key;
            noteKey(row, key);
        }
    } else {
        // A row passed over still needs its key: it may be read by it later.
        f = m_keyedRows ? stepRow(&key) : skipRow();
        if (f == Fetch::Row)
            noteKey(row, key);
        if (f == Fetch::Row && row == m_currentRow)
            m_currentRow = -1;
    }
    if (f != Fetch::Row) {
        if (f == Fetch::End || !endKnown())
            m_total = row;
        endSource();
        return false;
    }
    ++m_cursor;
    m_seen = std::max(m_seen, m_cursor);
    return true;
}

void RowRecordset::noteKey(qint64 row, qint64 key)
{
    // A kept row's key is kept with it. A streaming recordset never goes
    // back to a row it has read: the keys of its first rows only tell that
    // the keys read at a wait (readAllKeys) come in the same order.
    if (!m_keyedRows || row < m_limit || (!keeping() && row >= kKeysCompared))
        return;
    const size_t i = size_t(row - m_limit);
    if (i < m_rowKeys.size())
        m_rowKeys[i] = key;
    else if (i == m_rowKeys.size())
        m_rowKeys.push_back(key);
}

void RowRecordset::pauseSource()
{
    if (!m_open)
        return;
    m_waited = true;
    ++m_waits;
    // Rows that cannot be checked are not walked on after the wait (enter()).
    if (m_failsAfterWait && m_uncheckedWait.isEmpty())
        m_uncheckedWait = uncheckedAfterWait();
    // Rows read by key are read again after the wait, as they are then;
    // rows kept or held are checked again.
    m_blockRows = 0;
    m_checked.clear();
    // The first block after a wait: a few more rows than were moved onto
    // between the last two waits (rows read past the next wait are read
    // again after it).
    m_blockSize = std::clamp(m_takenSinceWait + m_takenSinceWait / 64 + 1, kFirstBlock, kKeysPerRead);
    m_checkSize = m_blockSize;
    m_takenSinceWait = 0;
    if (m_sourceDone) {
        // Moving back to a row not kept reads it by its key, not by its place.
        if (m_keyedRows && endKnown() && notedKeys() == m_total)
            m_byKey = true;
        // So does a move onto the row current now: it may be gone after the wait.
        m_staleRow = m_byKey && m_currentRow >= m_limit && m_currentRow < m_total ? m_currentRow : -1;
        // A row neither kept nor held is never read again by its place: the
        // rows there may be others by now.
        m_letGo = true;
        return;
    }
    readUnread();
    if (readKeptRows() || m_sourceDone) {
        pauseSource();
        return;
    }
    if (!m_keyedRows || !noteRestKeys())
        readRest();
    endSource();
    m_letGo = true;
    m_staleRow = m_byKey && m_currentRow >= m_limit && m_currentRow < m_total ? m_currentRow : -1;
}

// The source is on row m_cursor; the keys of the rows from there to its end.
bool RowRecordset::noteRestKeys()
{
    // (A streaming recordset's keys of the rows it has read are not known.)
    const size_t before = size_t(std::max<qint64>(m_cursor - m_limit, 0));
    m_rowKeys.resize(before);
    // The keys alone, where they come as those of the rows read so far;
    // read again from the first row, so only while those are few.
    const bool same =
        m_cursor >= m_limit && m_cursor <= (keeping() ? 2 * m_limit : kKeysCompared) && notedKeys() >= m_cursor &&
        readAllKeys(
            [this](qint64 row) { return row < m_limit ? m_keys[size_t(row)] : m_rowKeys[size_t(row - m_limit)]; },
            m_cursor, m_rowKeys);
    if (!same)
        m_rowKeys.resize(before);
    while (!same) {
        qint64 key = 0;
        const Fetch f = stepRow(&key);
        if (f == Fetch::Row) {
            m_rowKeys.push_back(key);
            continue;
        }
        if (f == Fetch::Failed) {
            // Nothing more is read from the source: the rows after it cannot be known.
            m_rowKeys.resize(before);
            return true;
        }
        break;
    }
    if (m_currentRow >= m_cursor)
        m_currentRow = -1;
    m_cursor = notedKeys();
    m_total = m_cursor;
    m_seen = std::max(m_seen, m_cursor);
    m_byKey = true;
    return true;
}


RowRecordset::Fetch RowRecordset::holdNext()
{
    const size_t w = size_t(width());
    if (m_aheadRows == 0 || m_aheadFirst + m_aheadRows != m_cursor) {
        m_aheadKeys.clear();
        m_aheadFirst = m_cursor;
        m_aheadRows = 0;
        m_file.reset();
    }
    if (!m_file)
        m_file = std::make_unique<HeldFile>();
    qint64 key = 0;
    m_spare.resize(w);
    Fetch f = fetchRow(m_spare.data(), &key);
    if (f == Fetch::Row && !m_file->put(m_aheadRows, m_spare.data(), w, heldInMemory())) {
        refuseHold(m_cursor);
        f = Fetch::Failed;
    }
    // A keeping recordset's row just read stays at hand as its current
    // row, so that a walk does not read it back.
    if (f == Fetch::Row && keeping()) {
        readUnread();
        std::swap(m_spare, m_current);
        m_currentRow = m_cursor;
        m_currentKey = key;
    }
    if (f == Fetch::Failed && errorList().isEmpty())
        failNotHeld(m_cursor);
    if (f == Fetch::Row) {
        m_aheadKeys.push_back(key);
        ++m_aheadRows;
    }
    return f;
}

RowRecordset::Fetch RowRecordset::readRest()
{
    while (true) {
        const Fetch f = holdNext();
        if (f != Fetch::Row) {
            // After a failure the rows past are not known: a move onto them fails.
            if (f == Fetch::End)
                m_total = m_cursor;
            return f;
        }
        ++m_cursor;
        m_seen = std::max(m_seen, m_cursor);
    }
}

bool RowRecordset::loadHeld(qint64 row)
{
    if (!inFile(row) || row == m_currentRow)
        return true;
    const size_t w = size_t(width());
    if (!m_file->get(row - m_aheadFirst, m_current.data(), w)) {
        m_currentRow = -1;
        failNotHeld(row);
        return false;
    }
    m_currentRow = row;
    m_currentKey = m_aheadKeys[size_t(row - m_aheadFirst)];
    return true;
}

bool RowRecordset::keepWritten(qint64 row)
{
    if (!inFile(row) || row != m_currentRow)
        return true;
    if (m_file->put(row - m_aheadFirst, m_current.data(), size_t(width()), heldInMemory()))
        return true;
    refuseHold(row);
    return false;
}

// Rows that cannot be held are rows that cannot be walked: the walk ends with
// the reason, for good, never as if the rows were all.
void RowRecordset::refuseHold(qint64 row)
{
    failNotHeld(row);
    m_refused = errorList().items();
}

namespace {
void tellErrors(ErrorList &errors, const QList<DbError> &items)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        i == 0 ? errors.set(items[i]) : errors.add(items[i]);
}
}  // namespace

void RowRecordset::failNotHeld(qint64) const
{
    if (m_file)
        errorList().set(DbError{err::InvalidOperation, heldRowsText().arg(HeldFile::folder(), m_file->why()), kSource,
                                m_file->error()});
    else
        failWith(err::InvalidOperation,
                 QStringLiteral("The recordset cannot go back to this row after the program waited: it does not "
                                "hold the row. Open the recordset again."));
}

namespace {
constexpr char kTaken = 2;
}

// Reads a row not kept by its key: a block of rows from it on (up to it when
// moving back), so that a walk reads few blocks; the first block after a
// wait is small, as the program may wait again soon.
bool RowRecordset::loadByKey(qint64 row)
{
    const size_t w = size_t(width());
    if (row == m_staleRow) {
        m_staleRow = -1;
        m_blockRows = 0;
    }
    // A row of the block is moved out once; a second time it is read again.
    if (row >= m_blockFirst && row < m_blockFirst + m_blockRows && m_blockFound[size_t(row - m_blockFirst)] == kTaken)
        m_blockRows = 0;
    if (row < m_blockFirst || row >= m_blockFirst + m_blockRows) {
        const qint64 size = m_blockSize;
        m_blockSize = std::min(2 * m_blockSize, kKeysPerRead);
        qint64 first = row;
        if (m_blockRows > 0 && row < m_blockFirst)
            first = std::max({m_kept, row - size + 1, qint64(0)});
        const qint64 n = std::min(size, notedKeys() - first);
        m_blockRows = 0;
        m_block.resize(size_t(n) * w);
        m_blockFound.assign(size_t(n), 0);
        m_blockKeys.resize(size_t(n));
        std::copy_n(m_rowKeys.begin() + std::ptrdiff_t(first - m_limit), n, m_blockKeys.begin());
        if (!fetchByKeys(m_blockKeys.data(), n, m_block.data(), m_blockFound.data()))
            return false;
        m_blockFirst = first;
        m_blockRows = n;
    }
    const size_t i = size_t(row - m_blockFirst);
    // Removed meanwhile: a deleted row, which moves pass over.
    if (!m_blockFound[i]) {
        markDeleted(row);
        return true;
    }
    std::move(m_block.begin() + std::ptrdiff_t(i * w), m_block.begin() + std::ptrdiff_t((i + 1) * w),
              m_current.begin());
    m_blockFound[i] = kTaken;
    ++m_takenSinceWait;
    m_currentRow = row;
    m_currentKey = m_blockKeys[i];
    return true;
}

// Makes the data of `row` available; false when there is no such row (the
// error list tells a failure from the end).
bool RowRecordset::load(qint64 row)
{
    if (row < 0)
        return false;
    // Rows kept or held are checked after a wait a block at a time, sized
    // as the blocks read by key are: by the rows moved onto between waits.
    if (row < m_kept) {
        m_takenSinceWait += m_waited ? 1 : 0;
        return checkStillThere(row);
    }
    if (held(row)) {
        m_takenSinceWait += m_waited ? 1 : 0;
        return loadHeld(row) && checkStillThere(row);
    }
    if (row == m_currentRow && row != m_staleRow)
        return true;
    if (endKnown() && row >= m_total)
        return row < knownRows();
    if (m_byKey)
        return loadByKey(row);
    // A row passed is read again by its key, never by its place: the rows
    // there may be others by now.
    if (row < m_cursor && m_keyedRows && keeping() && row < notedKeys())
        return loadByKey(row);
    if (m_letGo || row < m_cursor) {
        failNotHeld(row);
        return false;
    }
    while (m_cursor <= row) {
        if (!advance(m_cursor == row, true))
            return false;
    }
    return row < m_kept || row == m_currentRow || held(row);
}

const vb::Variant *RowRecordset::rowData(qint64 row) const
{
    return const_cast<RowRecordset *>(this)->rowData(row);
}

vb::Variant *RowRecordset::rowData(qint64 row)
{
    const size_t w = size_t(width());
    if (row >= 0 && row < m_kept)
        return m_cells.data() + size_t(row) * w;
    if (row >= 0 && row == m_currentRow)
        return m_current.data();
    if (held(row)) {
        // A row held in the file is read back when asked for.
        return loadHeld(row) ? m_current.data() : nullptr;
    }
    if (endKnown() && row >= m_total && row < knownRows())
        return m_added.data() + size_t(row - m_total) * w;
    return nullptr;
}

qint64 RowRecordset::keyOf(qint64 row) const
{
    if (row < m_kept)
        return m_keys[size_t(row)];
    if (row == m_currentRow)
        return m_currentKey;
    if (held(row))
        return m_aheadKeys[size_t(row - m_aheadFirst)];
    return m_addedKeys[size_t(row - m_total)];
}

bool RowRecordset::current() const
{
    return m_pos >= 0 && m_pos < knownRows() && rowData(m_pos) != nullptr;
}

bool RowRecordset::checkOpen() const
{
    if (m_open)
        return true;
    failWith(err::ObjectInvalid, QStringLiteral("Object invalid or no longer set."));
    return false;
}

bool RowRecordset::checkCurrent() const
{
    if (!checkOpen())
        return false;
    if (!current()) {
        failNoCurrent();
        return false;
    }
    if (isDeleted(m_pos)) {
        failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
        return false;
    }
    return true;
}

bool RowRecordset::enter() const
{
    errorList().clear();
    if (m_open && m_refused.isEmpty() && !m_uncheckedWait.isEmpty()) {
        m_refused = {DbError{err::RowsUncheckedAfterWait,
                             QStringLiteral("The recordset cannot go on after the program waited: its rows cannot "
                                            "be checked for changes made meanwhile: %1. Open the recordset again.")
                                 .arg(m_uncheckedWait),
                             kSource}};
    }
    if (m_open && !m_refused.isEmpty()) {
        // The walk is over, both ways, as after a move that failed.
        tellErrors(errorList(), m_refused);
        m_ended = true;
        return false;
    }
    return checkOpen();
}

// Edit, AddNew and Delete: an open, updatable recordset, and for Edit and
// Delete a current row.
bool RowRecordset::enterChange(bool needsRow)
{
    if (!enter())
        return false;
    if (!m_updatable) {
        failReadOnly();
        return false;
    }
    if (!needsRow)
        return true;
    m_editMode = dbEditNone;
    return checkCurrent();
}

bool RowRecordset::checkBackward() const
{
    if (keeping())
        return true;
    failWith(err::NotSupported, QStringLiteral("Operation is not supported for this type of object."));
    return false;
}

bool RowRecordset::bof() const
{
    return m_pos < 0 || (m_ended && !m_refused.isEmpty()) || (endKnown() && knownRows() == 0);
}

bool RowRecordset::eof() const
{
    return m_ended || (endKnown() && m_pos >= knownRows());
}

void RowRecordset::moveTo(qint64 row)
{
    m_editMode = dbEditNone;  // moving drops a pending edit, as the engine does
    m_pos = row;
    m_ended = false;
}

bool RowRecordset::moveNext()
{
    if (!enter())
        return false;
    if (eof()) {
        failNoCurrent();
        return false;
    }
    qint64 target = m_pos + 1;
    while (true) {
        if (target >= walkFaultRow())
            failWith(err::ReadLocked, QStringLiteral("Could not read; currently locked by another user."));
        if (!errorList().isEmpty() || !load(target)) {
            if (!errorList().isEmpty()) {
                // The rows cannot be read on: the walk ends there, with the
                // error, and never as if it were done.
                moveTo(std::max(target, knownRows()));
                m_ended = true;
                m_endError = errorList().items();
                return false;
            }
            moveTo(knownRows());
            return true;
        }
        if (!isDeleted(target))
            break;
        ++target;
    }
    moveTo(target);
    return true;
}

bool RowRecordset::walkFailed() const
{
    if (!m_refused.isEmpty()) {
        tellErrors(errorList(), m_refused);
        return true;
    }
    if (!m_ended)
        return false;
    tellErrors(errorList(), m_endError);
    return true;
}

bool RowRecordset::movePrevious()
{
    if (!enter() || !checkBackward())
        return false;
    if (bof()) {
        failNoCurrent();
        return false;
    }
    const qint64 target = loadPresent(m_pos - 1, -1);
    if (target < 0 && !errorList().isEmpty())
        return false;
    moveTo(std::max<qint64>(target, -1));
    return true;
}

// A row read again after a wait may turn out removed meanwhile: the move
// goes on to the next row that is still there.
qint64 RowRecordset::loadPresent(qint64 row, int step)
{
    for (; row >= 0; row += step) {
        if (isDeleted(row))
            continue;
        if (!load(row))
            return -1;
        if (!isDeleted(row))
            return row;
    }
    return -1;
}

bool RowRecordset::moveFirst()
{
    if (!enter())
        return false;
    if (!keeping() && !(current() && m_pos == 0))
        return checkBackward();
    for (qint64 row = 0; load(row); ++row) {
        if (!isDeleted(row)) {
            moveTo(row);
            return true;
        }
    }
    if (errorList().isEmpty())
        failNoCurrent();
    return false;
}

bool RowRecordset::moveLast()
{
    if (!enter())
        return false;
    // Every row is converted on the way, so the last one is at hand.
    while (advance(true)) {
    }
    if (!errorList().isEmpty())
        return false;
    if (m_letGo && !endKnown()) {
        failNotHeld(m_aheadFirst + m_aheadRows);
        return false;
    }
    const qint64 row = loadPresent(knownRows() - 1, -1);
    if (row < 0) {
        if (errorList().isEmpty())
            failNoCurrent();
        return false;
    }
    moveTo(row);
    return true;
}

bool RowRecordset::move(int rows)
{
    if (!enter())
        return false;
    if (rows == 0)
        return checkCurrent();
    if (rows < 0 && !checkBackward())
        return false;
    if ((rows > 0 && eof()) || (rows < 0 && bof())) {
        failNoCurrent();
        return false;
    }
    for (int i = 0; i < std::abs(rows) && !(rows > 0 ? eof() : bof()); ++i) {
        if (!(rows > 0 ? moveNext() : movePrevious()))
            return false;
    }
    return true;
}

int RowRecordset::recordCount() const
{
    return int((endKnown() ? m_total : m_seen) + qint64(m_addedKeys.size()) - m_deletedCount);
}

int RowRecordset::absolutePosition() const
{
    if (!current() || isDeleted(m_pos))
        return -1;
    if (m_deletedCount == 0)
        return int(m_pos);
    qint64 n = 0;
    for (qint64 row = 0; row < m_pos; ++row)
        n += isDeleted(row) ? 0 : 1;
    return int(n);
}

bool RowRecordset::setAbsolutePosition(int position)
{
    if (!enter() || !checkBackward())
        return false;
    qint64 seen = -1;
    for (qint64 row = 0; position >= 0 && load(row); ++row) {
        if (!isDeleted(row) && ++seen == position) {
            moveTo(row);
            return true;
        }
    }
    if (errorList().isEmpty())
        failWith(err::InvalidArgument, QStringLiteral("Invalid argument."));
    return false;
}

Bookmark RowRecordset::bookmark() const
{
    errorList().clear();
    if (!checkCurrent() || !checkBackward())
        return kNoBookmark;
    return m_pos;
}

bool RowRecordset::setBookmark(Bookmark mark)
{
    if (!enter() || !checkBackward())
        return false;
    if (mark < 0 || mark >= knownRows()) {
        failWith(err::InvalidArgument, QStringLiteral("Not a valid bookmark."));
        return false;
    }
    if (isDeleted(mark)) {
        failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
        return false;
    }
    if (!load(mark))
        return false;
    if (isDeleted(mark)) {  // found removed when read again
        failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
        return false;
    }
    moveTo(mark);
    return true;
}

bool RowRecordset::readKeptRows()
{
    readUnread();
    while (keeping() && !m_sourceDone && m_cursor < m_limit) {
        if (!advance(false))
            break;
    }
    return m_sourceDone;
}

const FieldInfo &RowRecordset::field(int index) const
{
    if (index < 0 || index >= shownFields()) {
        static const FieldInfo none;
        failWith(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
        return none;
    }
    return m_fields[index];
}

namespace {

// Field names are compared without regard to case on every value read by
// name; ASCII letters, the common case, are folded here and only other
// characters go through the full comparison.
bool sameFieldName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype k = 0; k < a.size(); ++k) {
        const char16_t x = a[k].unicode(), y = b[k].unicode();
        if (x == y)
            continue;
        if (x >= 128 || y >= 128)
            return a.mid(k).compare(b.mid(k), Qt::CaseInsensitive) == 0;
        const char16_t lx = (x >= u'A' && x <= u'Z') ? char16_t(x + 32) : x;
        const char16_t ly = (y >= u'A' && y <= u'Z') ? char16_t(y + 32) : y;
        if (lx != ly)
            return false;
    }
    return true;
}

}  // namespace

int RowRecordset::fieldIndex(QStringView name) const
{
    // Literals lie close together: the address is mixed before it picks a slot.
    const quint64 mixed = quint64(quintptr(name.data())) * 0x9E3779B97F4A7C15ull;
    NameHint &hint = m_nameHints[size_t(mixed >> (64 - NameHintBits))];
    if (hint.name == name.data() && hint.index >= 0 && sameFieldName(m_fields[hint.index].name, name))
        return hint.index;
    const qsizetype n = shownFields();
    for (qsizetype i = 0; i < n; ++i)
        if (sameFieldName(m_fields[i].name, name)) {
            hint = {name.data(), int(i)};
            return int(i);
        }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? fieldIndex(name.mid(dot + 1)) : -1;
}

const vb::Variant &RowRecordset::value(int index) const
{
    // Read for every field of every row: a row kept, held in memory or
    // current is found here without a call; everything else goes the long way.
    if (m_open && index >= 0 && index < shownFields() && m_editMode == dbEditNone && m_deletedCount == 0 &&
        m_pos >= 0) {
        const size_t at = size_t(index);
        if (m_pos < m_kept)
            return m_cells[size_t(m_pos) * m_fields.size() + at];
        if (m_pos == m_currentRow) {
            // A streamed row's value is converted when first read.
            if (m_unreadCount > 0 && m_unread[at]) {
                m_unread[at] = false;
                --m_unreadCount;
                const_cast<RowRecordset *>(this)->readField(index, m_current[at]);
            }
            return m_current[at];
        }
    }
    return valueOfRow(index);
}

const vb::Variant &RowRecordset::valueOfRow(int index) const
{
    // A closed recordset keeps no row: nothing of one read before is handed out.
    if (!checkOpen())
        return emptyValue();
    if (index < 0 || index >= shownFields()) {
        failWith(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
        return emptyValue();
    }
    if (m_editMode != dbEditNone)
        return m_edit[size_t(index)];
    const vb::Variant *data = m_pos >= 0 && m_pos < knownRows() ? rowData(m_pos) : nullptr;
    if (!data || isDeleted(m_pos)) {
        checkCurrent();
        return emptyValue();
    }
    if (m_unreadCount > 0 && data == m_current.data() && m_unread[size_t(index)]) {
        m_unread[size_t(index)] = false;
        --m_unreadCount;
        const_cast<RowRecordset *>(this)->readField(index, m_current[size_t(index)]);
    }
    return data[index];
}

bool RowRecordset::setValue(int index, const vb::Variant &v)
{
    if (!enter())
        return false;
    if (index < 0 || index >= shownFields()) {
        failWith(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
        return false;
    }
    if (m_editMode == dbEditNone) {
        failWith(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
        return false;
    }
    DbError e;
    if (!coerceToField(m_fields[index], v, &m_edit[size_t(index)], &e)) {
        errorList().set(e);
        return false;
    }
    m_changed[size_t(index)] = true;
    return true;
}

bool RowRecordset::edit()
{
    if (!enterChange(true))
        return false;
    const qint64 row = m_pos;
    const vb::Variant *data = rowData(row);
    std::vector<vb::Variant> held(data, data + m_fields.size());
    std::vector<vb::Variant> fresh;
    bool changed = false;
    if (!reread(keyOf(row), held, fresh, &changed))
        return false;
    if (changed) {
        std::move(fresh.begin(), fresh.end(), rowData(row));
        if (!keepWritten(row))
            return false;
        failWith(err::DataChanged,
                 QStringLiteral("Data has changed; operation stopped. The record was changed by another user "
                                "since it was read."));
        return false;
    }
    m_editFound = held;
    m_editWaits = m_waits;
    m_edit = std::move(held);
    m_changed.assign(size_t(m_fields.size()), false);
    m_editRow = row;
    m_editMode = dbEditInProgress;
    return true;
}

bool RowRecordset::addNew()
{
    if (!enterChange(false))
        return false;
    m_edit.assign(size_t(m_fields.size()), vb::Variant::null());
    m_changed.assign(size_t(m_fields.size()), false);
    m_editMode = dbEditAdd;
    return true;
}

bool RowRecordset::cancelUpdate()
{
    if (!enter())
        return false;
    if (m_editMode == dbEditNone) {
        failWith(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
        return false;
    }
    m_editMode = dbEditNone;
    return true;
}

bool RowRecordset::update()
{
    if (!enter())
        return false;
    if (m_editMode == dbEditNone) {
        failWith(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
        return false;
    }
    if (m_editMode == dbEditInProgress) {
        if (std::find(m_changed.begin(), m_changed.end(), true) != m_changed.end()) {
            // After a wait the row is checked again: its key may name another row by now.
            m_expected = m_waits != m_editWaits ? &m_editFound : nullptr;
            const bool written = writeUpdate(keyOf(m_editRow), m_edit, m_changed);
            m_expected = nullptr;
            if (!written)
                return false;
            // The rows read ahead by key stay: the row written was taken
            // out of its block, which reads it again if it is asked for.
            if (vb::Variant *data = rowData(m_editRow))
                std::move(m_edit.begin(), m_edit.end(), data);
            if (!keepWritten(m_editRow))
                return false;
        }
        m_editMode = dbEditNone;
        m_lastModified = m_editRow;
        return true;
    }
    // New rows come after every row of the source.
    while (advance(false)) {
    }
    if (!errorList().isEmpty())
        return false;
    qint64 key = 0;
    qint64 insertId = 0;
    if (!writeInsert(m_edit, m_changed, &key, &insertId))
        return false;
    const bool atEnd = m_pos >= knownRows();
    m_added.insert(m_added.end(), std::make_move_iterator(m_edit.begin()), std::make_move_iterator(m_edit.end()));
    m_addedKeys.push_back(key);
    m_lastModified = knownRows() - 1;
    if (atEnd)
        m_pos = knownRows();
    m_lastInsertId = insertId;
    m_editMode = dbEditNone;
    return true;
}

bool RowRecordset::deleteRecord()
{
    if (!enterChange(true))
        return false;
    std::vector<vb::Variant> shown;
    if (m_waited) {
        const vb::Variant *data = rowData(m_pos);
        shown.assign(data, data + width());
        m_expected = &shown;
    }
    const bool deleted = writeDelete(keyOf(m_pos));
    m_expected = nullptr;
    if (!deleted)
        return false;
    markDeleted(m_pos);
    return true;
}

bool RowRecordset::writeInsert(std::vector<vb::Variant> &, const std::vector<bool> &, qint64 *, qint64 *)
{
    failReadOnly();
    return false;
}

bool RowRecordset::writeUpdate(qint64, std::vector<vb::Variant> &, const std::vector<bool> &)
{
    failReadOnly();
    return false;
}

bool RowRecordset::writeDelete(qint64)
{
    failReadOnly();
    return false;
}

bool RowRecordset::reread(qint64, const std::vector<vb::Variant> &, std::vector<vb::Variant> &, bool *changed)
{
    *changed = false;
    return true;
}

}  // namespace db
