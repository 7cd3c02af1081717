/*
 * Reads and edits profile files made of "[section]" and "key=value" lines, keeping parsed files in
 * a cache shared by the process. Reads go through load(), which hands out a shared, unchanging
 * Parsed and reuses a cached one while the file's stamp is the same. The lines are the master
 * copy: an edit changes a copy of them, and save() writes them all back, so comments, blank lines
 * and unknown text outside the edited part survive. The section and key indexes are derived from
 * the lines by parseLines(). The mutex guards the cache map, not the parsed files.
 */
#include "platform/win/PrivateProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

#include <memory>
#include <sys/stat.h>

#include "platform/vb/Strings.h"
#include "platform/win/Paths.h"
#include "platform/win/WholeFile.h"

namespace win {

namespace {

// A section or key name that compares and hashes without regard to case, so
// that look-ups need no folded copy of the name.
struct Name {
    QString text;
    bool operator==(const Name &o) const { return text.compare(o.text, Qt::CaseInsensitive) == 0; }
};

// Has to fold case just as operator== ignores it: equal names must have equal hashes, or "Key"
// would not be found under "KEY".
size_t qHash(const Name &n, size_t seed = 0)
{
    size_t h = seed;
    for (QChar c : n.text)
        h = h * 31 + c.toCaseFolded().unicode();
    return h;
}

// The line is a 0-based index into the lines of the same Parsed and means nothing after a line was
// inserted or removed; writeStrings() therefore parses again after each change.
struct Entry {
    QString value;
    int line = 0;
};

// Covers the lines from `header` up to, but not including, `end`. For "[A]", "x=1", "[B]" section
// A has header 0 and end 2, section B header 2 and end 3.
struct Section {
    QString name;
    int header = 0;  // line of "[name]"
    int end = 0;     // line after the section's last line
    QHash<Name, Entry> entries;  // the first line of a key wins
    // The hash has no order of its own, so the keys are also listed here as the file spells and
    // orders them.
    QStringList keyOrder;
};

// One parsed file. Immutable once cached, so readers use it without the lock.
struct Parsed {
    // Held without their line ends; `crlf` and `bom` remember what save() needs to write the file
    // back in its own form.
    QStringList lines;
    bool crlf = false;
    bool bom = false;
    QList<Section> sections;
    QHash<Name, int> sectionIndex;  // the first section of a name wins
};

// Identifies one state of a file. The inode also shows a file that was replaced by another of the
// same size and time, and the default size of -1 matches no real file.
struct FileStamp {
    qint64 mtimeNs = 0;
    qint64 size = -1;
    quint64 inode = 0;
    bool operator==(const FileStamp &o) const = default;
};

// `encodedPath` names the file the stamp belongs to. It can differ from the key in the map, since
// a file found without regard to case is also cached under the name asked for.
struct CacheEntry {
    QByteArray encodedPath;
    FileStamp stamp;
    std::shared_ptr<const Parsed> parsed;
};

QMutex g_mutex;
QHash<QString, CacheEntry> g_cache;
constexpr int MaxCachedFiles = 64;

inline bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Takes off only spaces and tabs, fewer characters than QString::trimmed() would.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool statFile(const QByteArray &encodedPath, FileStamp *stamp)
{
    struct stat st;
    // A folder or device of that name counts as no file.
    if (::stat(encodedPath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Nanoseconds are kept so that two writes within one second can still be told apart.
    stamp->mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp->size = st.st_size;
    stamp->inode = st.st_ino;
    return true;
}

QString decode(const QByteArray &bytes, bool *bom)
{
    *bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = *bom ? bytes.mid(3) : bytes;
    // Stateless makes an incomplete sequence at the end of the data an error instead of input to
    // be continued later.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    // The choice holds for the whole file: a single invalid sequence makes all of it read as
    // Windows-1252. A lone byte E4 before an ASCII letter is such a case and then reads as "ä".
    if (!utf8.hasError())
        return text;
    return vb::fromWindows1252(body);
}

// "[name] rest" -> name; false for any other line.
bool sectionHeader(const QString &trimmed, QString *name)
{
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    // Text behind the bracket is ignored. Without a closing bracket the rest of the line is the
    // name, so "[abc" is read as section "abc".
    qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        close = trimmed.size();
    *name = trimBlanks(trimmed.mid(1, close - 1));
    return true;
}

// One pair of equal quote marks around the value, which the reader takes off.
bool enclosedInQuotes(const QString &v)
{
    // The length test keeps a single quote mark from counting as both ends of a pair.
    return v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front();
}

// "key = value" -> key, value; false for comments and lines without "=".
bool keyLine(const QString &trimmed, QString *key, QString *value)
{
    if (trimmed.startsWith(QLatin1Char(';')))
        return false;
    // The first "=" splits the line, so "a=b=c" gives key "a" with value "b=c". A line that starts
    // with "=" has no key and is skipped.
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = trimBlanks(trimmed.left(eq));
    if (key->isEmpty())
        return false;
    // Blanks go first and the quotes second, so blanks inside the quotes are kept. A ";" behind
    // the value is part of it: "k=1 ; x" reads as "1 ; x".
    QString v = trimBlanks(trimmed.mid(eq + 1));
    if (enclosedInQuotes(v))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

std::shared_ptr<Parsed> parseLines(QStringList lines, bool crlf, bool bom)
{
    auto p = std::make_shared<Parsed>();
    p->lines = std::move(lines);
    p->crlf = crlf;
    p->bom = bom;
    Section *current = nullptr;
    bool currentIsFirst = false;
    for (int i = 0; i < p->lines.size(); ++i) {
        const QString trimmed = trimBlanks(p->lines.at(i));
        QString name, value;
        if (sectionHeader(trimmed, &name)) {
            // Closes the previous section before the append below, which may move the list's
            // elements and leave `current` pointing at old storage until it is set again.
            if (current)
                current->end = i;
            p->sections.append(Section{name, i, i + 1, {}, {}});
            current = &p->sections.last();
            // A repeated section is still listed with its line range, which removeSection() needs,
            // but its keys are not indexed: look-ups see the first section of a name only.
            currentIsFirst = !p->sectionIndex.contains(Name{name});
            if (currentIsFirst)
                p->sectionIndex.insert(Name{name}, int(p->sections.size() - 1));
            continue;
        }
        // Also skips everything above the first header, where no section is open.
        if (!current || !currentIsFirst || !keyLine(trimmed, &name, &value))
            continue;
        // insert() would replace an earlier entry, so the test is what lets the first line of a
        // key win.
        if (!current->entries.contains(Name{name})) {
            current->entries.insert(Name{name}, Entry{value, i});
            current->keyOrder.append(name);
        }
    }
    if (current)
        current->end = int(p->lines.size());
    return p;
}

std::shared_ptr<Parsed> parseBytes(const QByteArray &bytes)
{
    bool bom = false;
    const QString text = decode(bytes, &bom);
    // One CR LF pair is enough, so a file with mixed line ends is written back with CR LF
    // throughout.
    const bool crlf = text.contains(QLatin1String("\r\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves an empty last part, which is no line of its own. As save() puts a
    // line end after every line, keeping it would add a blank line with each write. An empty file
    // ends up with no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return parseLines(std::move(lines), crlf, bom);
}

bool statFile(const QString &path, FileStamp *stamp)
{
    return statFile(QFile::encodeName(path), stamp);
}

// The native path of an existing profile file, or of the file to create.
QString locate(const QString &file, FileStamp *stamp, bool *exists)
{
    const QString path = profileFilePath(file);
    *exists = statFile(path, stamp);
    if (*exists)
        return path;
    // Listing folders costs more than one stat, so the search without regard to case runs only
    // after the exact name failed.
    const QString found = findPathNoCase(path);
    // An unchanged path was just looked up without success and needs no second look.
    if (found != path)
        *exists = statFile(found, stamp);
    return found;
}

// The parsed file (cached while unchanged); an empty file when it is missing.
std::shared_ptr<const Parsed> load(const QString &file, QString *path = nullptr)
{
    // The common case: a cached file, unchanged since it was read.
    const QString direct = profileFilePath(file);
    {
        QMutexLocker lock(&g_mutex);
        const auto it = g_cache.constFind(direct);
        if (it != g_cache.cend()) {
            // Copied under the lock so that the file can be examined without holding up other
            // threads. The copy shares ownership of the parsed file, which stays alive even if the
            // cache is cleared meanwhile.
            const CacheEntry entry = *it;
            lock.unlock();
            FileStamp now;
            if (statFile(entry.encodedPath, &now) && now == entry.stamp) {
                if (path)
                    *path = direct;
                return entry.parsed;
            }
        }
    }
    FileStamp stamp;
    bool exists = false;
    const QString native = locate(file, &stamp, &exists);
    if (path)
        *path = native;
    // A missing file reads as one without sections: readers get their defaults, and a write starts
    // from no lines.
    if (!exists) {
        static const auto empty = std::make_shared<const Parsed>();
        return empty;
    }
    {
        QMutexLocker lock(&g_mutex);
        // A second look, now under the name found on disk, for a file already cached under its
        // real spelling but asked for with another.
        const auto it = g_cache.constFind(native);
        if (it != g_cache.cend() && it->stamp == stamp)
            return it->parsed;
    }
    QFile f(native);
    if (!f.open(QIODevice::ReadOnly))
        return std::make_shared<const Parsed>();
    std::shared_ptr<const Parsed> parsed = parseBytes(f.readAll());
    f.close();
    // Taken after reading and compared with the stamp from before it. Were the file changed in
    // between, old content could be stored under a stamp that goes on looking current.
    FileStamp after;
    QMutexLocker lock(&g_mutex);
    // Cache only what was read from an unchanged file.
    if (statFile(native, &after) && after == stamp) {
        // The whole cache is dropped instead of picking a victim. Parsed files still in use live
        // on through their shared pointers.
        if (g_cache.size() >= MaxCachedFiles)
            g_cache.clear();
        const CacheEntry entry{QFile::encodeName(native), stamp, parsed};
        g_cache.insert(native, entry);
        // A name found without regard to case is found again at once.
        if (direct != native)
            g_cache.insert(direct, entry);
    }
    return parsed;
}

// The result points into `p`, so the caller must hold the parsed file for as long as it uses the
// entry. Null means that the section or the key is missing.
const Entry *findEntry(const Parsed &p, const QString &section, const QString &key)
{
    const auto s = p.sectionIndex.constFind(Name{trimBlanks(section)});
    if (s == p.sectionIndex.cend())
        return nullptr;
    const Section &sec = p.sections.at(*s);
    const auto e = sec.entries.constFind(Name{trimBlanks(key)});
    return e == sec.entries.cend() ? nullptr : &*e;
}

// Writes the lines in place of the file; the reason of a failure in `reason`.
bool save(const QString &native, const Parsed &old, QStringList lines, QString *reason = nullptr)
{
    const QFileInfo info(native);
    // A first setting may be written before its folder exists, so the folder is made on demand.
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        if (reason)
            *reason = QStringLiteral("Cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    // A file that did not exist comes with the defaults of Parsed and is written with LF and
    // without a byte order mark.
    const QString eol = old.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += eol;
    }
    // Output is UTF-8 whatever the file was read as, so a Windows-1252 file changes its encoding
    // with its first edit; decode() recognises the new form by itself.
    QByteArray bytes = text.toUtf8();
    if (old.bom)
        bytes.prepend("\xEF\xBB\xBF");

    // The cache is touched only after the write succeeded.
    if (!writeWholeFile(native, bytes, reason))
        return false;

    // Parsed from the very lines just written, which spares the next load() a read. The lines are
    // moved away here, so the text had to be built before.
    auto parsed = parseLines(std::move(lines), old.crlf, old.bom);
    const QByteArray encoded = QFile::encodeName(native);
    FileStamp stamp;
    // Without a stamp there is nothing to check the cached copy against, so it is not stored and
    // the next load() reads the file.
    const bool known = statFile(encoded, &stamp);
    QMutexLocker lock(&g_mutex);
    // The file itself and every name that was found to stand for it.
    for (auto it = g_cache.begin(); it != g_cache.end();) {
        if (it->encodedPath == encoded)
            it = g_cache.erase(it);
        else
            ++it;
    }
    if (known)
        g_cache.insert(native, CacheEntry{encoded, stamp, parsed});
    return true;
}

QString oneLine(QString s)
{
    // The pair goes first, so "a\r\nb" becomes "a b" with one blank and not two. A line break left
    // in a value would start a new line of the file, which could read as a key or a header.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

bool validSection(const QString &section)
{
    // The name must read back as written: sectionHeader() would stop at the first "]", and a line
    // break would split the header.
    return !trimBlanks(section).isEmpty() && !section.contains(QLatin1Char(']')) &&
           !section.contains(QLatin1Char('\n')) && !section.contains(QLatin1Char('\r'));
}

bool validKey(const QString &key)
{
    const QString k = trimBlanks(key);
    // Each test matches a rule of the parser: "=" would shorten the key, a leading "[" would make
    // the line a header and a leading ";" would make keyLine() skip it.
    return !k.isEmpty() && !k.contains(QLatin1Char('=')) && !k.startsWith(QLatin1Char('[')) &&
           !k.startsWith(QLatin1Char(';')) && !key.contains(QLatin1Char('\n')) && !key.contains(QLatin1Char('\r'));
}

}  // namespace

QString PrivateProfile::readString(const QString &file, const QString &section, const QString &key,
                                   const QString &defaultValue, int bufferSize)
{
    const auto parsed = load(file);
    const Entry *e = findEntry(*parsed, section, key);
    const QString &result = e ? e->value : defaultValue;
    // The size counts a terminating null as in the Windows call, so 5 allows four characters. Zero
    // or less means no limit, and the default value is cut the same way.
    if (bufferSize > 0 && result.size() > bufferSize - 1)
        return result.left(bufferSize - 1);
    return result;
}

qint32 PrivateProfile::readInt(const QString &file, const QString &section, const QString &key, qint32 defaultValue)
{
    const auto parsed = load(file);
    const Entry *e = findEntry(*parsed, section, key);
    // Only a missing key or an empty value gives the default. A value without leading digits gives
    // 0, so "abc" is 0 and "12abc" is 12.
    if (!e || e->value.isEmpty())
        return defaultValue;
    const QString &v = e->value;
    qsizetype i = 0;
    bool negative = false;
    if (v.at(0) == QLatin1Char('-') || v.at(0) == QLatin1Char('+')) {
        negative = v.at(0) == QLatin1Char('-');
        ++i;
    }
    // Wraps around like the platform's 32-bit conversion.
    quint32 n = 0;
    // Unsigned arithmetic has a defined overflow in C++, which signed has not: "4294967295" comes
    // out as -1.
    for (; i < v.size() && v.at(i) >= QLatin1Char('0') && v.at(i) <= QLatin1Char('9'); ++i)
        n = n * 10 + quint32(v.at(i).unicode() - '0');
    return qint32(negative ? 0u - n : n);
}

QString PrivateProfile::quotedValue(const QString &value)
{
    // The reader strips outer blanks and one pair of quotes, so a value that has either needs an
    // extra pair to survive. The value "a" with its quotes is stored as ""a"" and read back with
    // one pair left. writeStrings() does not do this by itself.
    if (trimBlanks(value) != value || enclosedInQuotes(value))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

bool PrivateProfile::writeString(const QString &file, const QString &section, const QString &key,
                                 const QString &value, QString *reason)
{
    return writeStrings(file, {{section, key, value}}, reason);
}

bool PrivateProfile::writeStrings(const QString &file, const QList<Value> &values, QString *reason)
{
    // All names are checked before anything is read or changed, so one bad name refuses the whole
    // batch.
    for (const Value &item : values) {
        if (!validSection(item.section) || !validKey(item.key)) {
            if (reason)
                *reason = QStringLiteral("No valid name: [%1] %2").arg(item.section, item.key);
            return false;
        }
    }
    QString native;
    const auto parsed = load(file, &native);
    std::shared_ptr<const Parsed> current = parsed;
    // A working copy, because the parsed file may be shared with the cache and other readers.
    QStringList lines = parsed->lines;
    bool changed = false;
    for (const Value &item : values) {
        const QString sectionName = trimBlanks(item.section);
        const QString keyName = trimBlanks(item.key);
        const QString v = oneLine(item.value);
        // Looked up in `current`, whose line numbers match `lines` at this point; `parsed` still
        // describes the file as it was loaded.
        const auto s = current->sectionIndex.constFind(Name{sectionName});
        if (s == current->sectionIndex.cend()) {
            // A new section goes to the end of the file, its header directly followed by the key.
            lines.append(QLatin1Char('[') + sectionName + QLatin1Char(']'));
            lines.append(keyName + QLatin1Char('=') + v);
        } else {
            const Section &sec = current->sections.at(*s);
            const auto e = sec.entries.constFind(Name{keyName});
            if (e != sec.entries.cend()) {
                // Keep the key as it is spelled in the file.
                const QString &line = lines.at(e->line);
                const QString stored = trimBlanks(line.left(line.indexOf(QLatin1Char('='))));
                // The line is rebuilt without blanks around "=", so "Key = 1" becomes "Key=1" and
                // counts as a change even when the value is the same.
                const QString replaced = stored + QLatin1Char('=') + v;
                // The same line again: nothing to write for this key.
                if (replaced == line)
                    continue;
                lines[e->line] = replaced;
            } else {
                // After the section's last non-blank line, so blank separators stay below.
                int at = sec.end;
                while (at > sec.header + 1 && trimBlanks(lines.at(at - 1)).isEmpty())
                    --at;
                lines.insert(at, keyName + QLatin1Char('=') + v);
            }
        }
        changed = true;
        // The next key is placed by the lines as they are now.
        current = parseLines(lines, parsed->crlf, parsed->bom);
    }
    // Every line as it was: the file is left as it is, unwritten.
    if (!changed)
        return true;
    // `parsed` only supplies the line ends and the byte order mark here; the content comes from
    // `lines`.
    return save(native, *parsed, std::move(lines), reason);
}

bool PrivateProfile::removeKey(const QString &file, const QString &section, const QString &key)
{
    QString native;
    const auto parsed = load(file, &native);
    const Entry *e = findEntry(*parsed, section, key);
    // A key that is not there counts as removed, and the file is not written.
    if (!e)
        return true;
    QStringList lines = parsed->lines;
    lines.removeAt(e->line);
    return save(native, *parsed, std::move(lines));
}

bool PrivateProfile::removeSection(const QString &file, const QString &section)
{
    QString native;
    const auto parsed = load(file, &native);
    const Name name{trimBlanks(section)};
    if (!parsed->sectionIndex.contains(name))
        return true;
    QStringList lines;
    int next = 0;
    // Goes through the list and not the index, so repeated sections of the name go as well;
    // otherwise the next one would become the first and its keys would show up. Comments inside a
    // removed section go with it, as its range runs to the next header.
    for (const Section &sec : parsed->sections) {
        if (!(Name{sec.name} == name))
            continue;
        for (int i = next; i < sec.header; ++i)
            lines.append(parsed->lines.at(i));
        next = sec.end;
    }
    for (int i = next; i < parsed->lines.size(); ++i)
        lines.append(parsed->lines.at(i));
    return save(native, *parsed, std::move(lines));
}

QStringList PrivateProfile::sectionNames(const QString &file)
{
    const auto parsed = load(file);
    QStringList names;
    for (const Section &sec : parsed->sections) {
        // The index holds the first section of each name, and no two sections share a header line,
        // so this lists each name once, in file order and in its first spelling.
        if (parsed->sections.at(parsed->sectionIndex.value(Name{sec.name})).header == sec.header)
            names.append(sec.name);
    }
    return names;
}

QStringList PrivateProfile::keyNames(const QString &file, const QString &section)
{
    const auto parsed = load(file);
    const auto s = parsed->sectionIndex.constFind(Name{trimBlanks(section)});
    // A missing section and one without keys both give an empty list.
    return s == parsed->sectionIndex.cend() ? QStringList() : parsed->sections.at(*s).keyOrder;
}

void PrivateProfile::clearCache()
{
    // Parsed files already handed out stay valid; the next load() of each file reads it from disk
    // again.
    QMutexLocker lock(&g_mutex);
    g_cache.clear();
}

}  // namespace win
