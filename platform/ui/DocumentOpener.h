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
    // Hands the file to the launcher; true when the launcher started.
    // `failed` runs when the document cannot be shown: at once when the
    // launcher cannot start, later from the event loop when it ends with a
    // failure. The launcher is watched, never waited for: one that stays
    // until its viewer closes blocks nothing.
    virtual bool open(const QString &path, std::function<void()> failed = {});
    // Launchers started here that have not ended yet.
    int running() const { return *m_running; }

    static DocumentOpener &instance();
    static void install(DocumentOpener *opener);  // not owned; nullptr restores the real one

private:
    QString m_launcher;
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
};

// Records the files asked for and answers with `result`; a false result
// reports the failure as the real opener does for a launcher that cannot start.
class RecordingDocumentOpener : public DocumentOpener {
public:
    bool open(const QString &path, std::function<void()> failed = {}) override
    {
        opened.append(path);
        if (!result && failed)
            failed();
        return result;
    }
    QStringList opened;
    bool result = true;
};

}  // namespace ui
