#pragma once

// What one install run made, removed again unless the run succeeds. A path
// is recorded only when this run made it: a folder or file that was missing
// before the step and exists after it. A step never starts on a file that
// exists, so nothing that was there before the run is ever removed.
//
// Once the run's record is open, each path made inside the installation is
// written to it twice: a "making" line before it is made, then a line with
// what identifies it (device, inode, birth time where the file system keeps
// one), synced before the file gets its content. Once the run has written a
// copy or a database for the last time, a "filled" line holds its size,
// modification and change time and a SHA-256 of its content: the file is the
// run's only while all of them are. A copy or database is filled under a name
// of the run's own and moved into place without replacing anything; a
// "placed" line before the move proves its content at either name. A copy's
// line names its source: a copy stopped while being filled is the run's
// while it holds its source's bytes, all or the first ones. A run
// killed anywhere leaves a record that proves what it made, and the way out
// removes only that.

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

class InstallUndo {
public:
    InstallUndo() = default;
    // Unless kept: closes the program's database (a database the run made
    // may be open) and removes the files, then the folders, last made first.
    ~InstallUndo();
    InstallUndo(const InstallUndo &) = delete;
    InstallUndo &operator=(const InstallUndo &) = delete;

    // Makes the record `record` of the run in `folder` (which must exist),
    // with `text` first; the folders made inside `folder` so far are its
    // first entries. `ownerOnly` for a record that holds a password.
    bool openRecord(const QString &record, const QString &folder, const QString &text, bool ownerOnly, QString *error);

    // Makes the folder and its missing parents; each level made is recorded.
    // False with the system's reason in `why`.
    bool makePath(const QString &folder, QString *why = nullptr);

    // Runs `make`, which creates `file`. A file (or a link) of that name
    // refuses the step before `make` runs. Afterwards the file is recorded
    // when it exists, also after a failed `make`, so that what it left goes
    // too. False with the reason in `error` (a failed `make` gives its own).
    bool makeFile(const QString &file, const std::function<bool()> &make, QString *error);

    // For a database file: made as an empty database of the engine under
    // the run's own name for it (makingName), and recorded, before `fill`
    // opens it there, fills it and closes it. Once its companions are gone
    // it is moved to `file`, never over anything, and recorded under that
    // name, filled. Its journal and shared-memory companions that did not
    // exist before the step go with it.
    bool makeDatabase(const QString &file, const std::function<bool(const QString &at)> &fill, QString *error);

    // The name a database file is made and filled under before it is
    // renamed into place.
    static QString makingName(const QString &file);

    // The run's last write to the copy or database `file` is done: its
    // size, times and content go to the record.
    bool noteFilled(const QString &file, QString *error);

    // Copies `source` to the new file `target`, filled under the run's own
    // name for it and moved into place; `error` names the file that failed:
    // the source that cannot be read, or the target.
    bool copyFile(const QString &source, const QString &target, QString *error);

    // Told after the empty file of a copy or a database is made and
    // recorded, before it is filled (a test stops the run there).
    void onEmptyFileMade(std::function<void(const QString &)> told) { m_emptyFileMade = std::move(told); }
    // Told after a folder or file is made, before its line is written.
    void onUnrecorded(std::function<void(const QString &)> told) { m_unrecorded = std::move(told); }
    // Instants inside the making of a copy or database (a test stops the run
    // there): its content written, its mode set, linked at its name while
    // still at the run's own (where a rename without replacing is refused),
    // moved into place before its line.
    enum class Moment { CopyWritten, ModeSet, Linked, Moved };
    void onMoment(std::function<void(Moment, const QString &)> told) { m_moment = std::move(told); }

    // The run succeeded: nothing is removed.
    void keep() { m_keep = true; }

    // The companions of a database file, as suffixes of its name.
    static const QStringList &databaseCompanions();

private:
    // Writes entries of one path to the record, each a kind and its
    // fields, and syncs it; entries before the record is open wait for it.
    bool note(const QString &kind, const QString &fields, const QString &path, QString *error);
    bool note(const QList<std::pair<QString, QString>> &lines, const QString &path, QString *error);
    void unrecorded(const QString &path)
    {
        if (m_unrecorded)
            m_unrecorded(path);
    }
    void moment(Moment m, const QString &path)
    {
        if (m_moment)
            m_moment(m, path);
    }
    // Moves the filled file `making` to `file`, never over anything: its
    // content proof is recorded first, good at either name, then its line
    // under `file` as `kind`, with the database's `companions`.
    bool place(const QString &making, const QString &file, const QString &kind, const QString &companions,
               QString *error);

    QStringList m_dirs;
    QStringList m_files;
    bool m_keep = false;
    int m_record = -1;
    QString m_root;
    qint32 m_entries = 0;
    QList<QStringList> m_waiting;
    std::function<void(const QString &)> m_emptyFileMade;
    std::function<void(const QString &)> m_unrecorded;
    std::function<void(Moment, const QString &)> m_moment;
};

// A file, folder or link of that path, a dangling link included.
bool pathTaken(const QString &path);

// What the record of an interrupted run in `folder` proves, path by path:
// nothing is resolved through a link, and a path holds the run's file or
// folder only when it is the very one recorded.
struct RecordReading {
    QStringList proven;   // the run's files and folders that are there, inside the folder
    QStringList stopped;  // made by the run as it stopped, still empty, so removed with the rest
    QStringList kept;     // other things at recorded paths, each with why it is kept
    QStringList refused;  // entries that prove nothing, each with why
    QStringList removed;  // with remove: what was removed, the record last but one, the folder last
};

// Reads the record `record` in `folder`. With `remove`, removes each proven
// file, then each proven folder that is empty (last made first), then the
// record, and the folder itself when the run made it and it is empty. A path
// the run was making when it stopped is removed while it is an empty file
// or folder. False with the reason in `error` when something proven could
// not be removed (the record then stays), or when the record is far larger
// than any run writes (then nothing is removed).
bool readRecord(const QString &folder, const QString &record, bool remove, RecordReading &reading, QString *error);

}  // namespace shell
