#pragma once

// Opens a document with the desktop's program for it (the shell's "open"
// verb), behind one service that tests replace so no browser starts.

#include <QString>
#include <QStringList>

namespace ui {

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // True when the desktop accepted the file.
    virtual bool open(const QString &path);

    static DocumentOpener &instance();
    static void install(DocumentOpener *opener);  // not owned; nullptr restores the real one
};

// Records the files asked for and answers with `result`.
class RecordingDocumentOpener : public DocumentOpener {
public:
    bool open(const QString &path) override
    {
        opened.append(path);
        return result;
    }
    QStringList opened;
    bool result = true;
};

}  // namespace ui
