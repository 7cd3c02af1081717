#pragma once

// Opens a document with the desktop's program for it (the shell's "open"
// verb), behind one service that tests replace so no browser starts.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ui {

class DocumentOpener {
public:
    // `launcher` is the desktop's program that opens a document by its URL.
    explicit DocumentOpener(QString launcher = QStringLiteral("xdg-open"));
    virtual ~DocumentOpener() = default;
    // Runs with the reason the document was not shown: the last line the
    // launcher wrote with how it ended (its whole output goes to standard
    // error), or how it ended, or why it could not start.
    using Failed = std::function<void(const QString &reason)>;
    // Hands the file to the launcher; true when the launcher started.
    // `failed` runs when the document cannot be shown: at once when the
    // launcher cannot start, later from the event loop when it ends with a
    // failure. The launcher is watched, never waited for: one that stays
    // until its viewer closes blocks nothing.
    virtual bool open(const QString &path, Failed failed = {});
    // Launchers started here that have not ended yet.
    int running() const { return *m_running; }

    static DocumentOpener &instance();
    static void install(DocumentOpener *opener);  // not owned; nullptr restores the real one

private:
    QString m_launcher;
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
};

// Records the files asked for and answers with `result`; a false result
// reports the failure, with `reason`, as the real opener does for a launcher
// that cannot start.
class RecordingDocumentOpener : public DocumentOpener {
public:
    bool open(const QString &path, Failed failed = {}) override
    {
        opened.append(path);
        if (!result && failed)
            failed(reason);
        return result;
    }
    QStringList opened;
    bool result = true;
    QString reason = QStringLiteral("xdg-open: no method available for opening the file");
};

}  // namespace ui
