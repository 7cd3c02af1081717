#pragma once

// What one install run made, removed again unless the run succeeds. A path
// is recorded only when this run made it: a folder or file that was missing
// before the step and exists after it. A step never starts on a file that
// exists, so nothing that was there before the run is ever removed.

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

    // Makes the folder and its missing parents; each level made is recorded.
    // False with the system's reason in `why`.
    bool makePath(const QString &folder, QString *why = nullptr);

    // Runs `make`, which creates `file`. A file (or a link) of that name
    // refuses the step before `make` runs. Afterwards the file is recorded
    // when it exists, also after a failed `make`, so that what it left goes
    // too. False with the reason in `error` (a failed `make` gives its own).
    bool makeFile(const QString &file, const std::function<bool()> &make, QString *error);

    // makeFile for a database file: its journal and shared-memory companions
    // that did not exist before the step go with it.
    bool makeDatabase(const QString &file, const std::function<bool()> &make, QString *error);

    // Copies `source` to the new file `target`; `error` names the file that
    // failed: the source that cannot be read, or the target.
    bool copyFile(const QString &source, const QString &target, QString *error);

    // The run succeeded: nothing is removed.
    void keep() { m_keep = true; }

    // The companions of a database file, as suffixes of its name.
    static const QStringList &databaseCompanions();

private:
    bool make(const QString &file, const QStringList &companions, const std::function<bool()> &make, QString *error);

    QStringList m_dirs;
    QStringList m_files;
    bool m_keep = false;
};

// A file, folder or link of that path, a dangling link included.
bool pathTaken(const QString &path);

}  // namespace shell
