#pragma once

// The disinfectant import: a delimited text file whose INI-format head names
// an import description (which item of a line goes into which column of the
// disinfectant catalogue). Each line adds a disinfectant or updates the ones
// of the same designation; lines not taken over go to "error.txt" in the
// database folder, which is opened for the user at the end.
//
// Faults of the file's structure are found before anything is written and
// import nothing. A line with a bad value fails alone. Every line is written
// in a transaction of its own, never while a question is shown.

#include <QString>
#include <QtGlobal>

class QWidget;
class ReadStream;

namespace Import {

// The main window's command: the file dialog, then the import.
void ImportDesinfektionsmittel();
// The import of a chosen file (every step after the file dialog).
void ImportiereDatei(const QString &file);
// Shows the question modal over the owner; the answer number (0 when closed).
int FrageImportAlle(QWidget *owner, const QString &question, const QString &allCaption,
                    const QString &noAllCaption);
// Reads the key's item number from the current description and, when it is
// not 0, stores key and column in that entry of the column map.
void LeseImportFeld(const QString &key, const QString &column);
// Updates every disinfectant with the designation from the line's mapped
// items; True on success or when the line holds no mapped value.
bool AktualisiereDesinfektionsmittel(const QString &designation, const ReadStream &line);
// Empties the third text of every column-map entry (nothing reads it).
void LeereImportZusatz();

// The column map: entry n (1 to 20) holds the key and the column that item n
// fills; an empty column when the item is not imported.
struct ImportFeld {
    QString key;
    QString column;
    QString extra;
};
const ImportFeld &ImportFeldAt(int item);

// What the last import did (for the caller and tests).
struct ImportSummary {
    int counted = 0;       // lines counted as imported
    int inserted = 0;
    int updated = 0;
    int logged = 0;        // lines written to the error log
    bool cancelled = false;
    bool structureFault = false;
};
const ImportSummary &LastImport();

// The error log of the database folder.
QString ErrorLogFile();

}  // namespace Import
