#pragma once

// The keys F3 and F4 of the rich-text boxes and the look-up of standard texts
// by code: F3 replaces the code in front of the cursor by the standard text
// with that code, F4 stamps the user's initials, the date and the time.

#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;
class SQLDefinition;

namespace richtext {
class RichTextBox;
}

namespace Edit {

inline constexpr int KeyF3 = 114;
inline constexpr int KeyF4 = 115;

// F3 and F4 on the box; other keys do nothing. Whether RTF is inserted follows
// the editor form's check box rtf. Returns whether the key was handled.
bool RTFKeyDown(richtext::RichTextBox *box, int keyCode, int shift);

// The standard text with the code (upper-cased): its RTFTEXT column (TEXT
// while the RTF texts are off) when asRtf, else TEXT; "" when none was chosen.
// The code only ever reaches the statement quoted.
QString LookupStdText(const QString &code, bool asRtf, QWidget *owner = nullptr,
                      QWidget *callBack = nullptr);

// The code F3 takes: the selection, else the last ten characters in front of
// the cursor behind their last blank; trimmed.
QString CodeBeforeCursor(richtext::RichTextBox *box);

// "initials date time", the stamp of F4.
QString DateStamp();

// The text column of the standard texts that searches and insertions read.
QString StdTextColumn(bool asRtf = true);

// The search list that picks one standard text from a statement. fastReturn:
// a single row is taken without showing the list. Returns the chosen record
// number, 0 for none. The default opens a modal search list; tests install
// their own.
struct StdTextPick {
    QWidget *owner = nullptr;
    QWidget *callBack = nullptr;
    bool fastReturn = true;
    bool multiChoice = false;
};
using StdTextPicker = std::function<qint32(SQLDefinition &statement, const StdTextPick &pick)>;
void SetStdTextPicker(StdTextPicker picker);  // an empty one restores the search list
qint32 PickStdText(SQLDefinition &statement, const StdTextPick &pick);

// Look-ups switch the search list to rows of fitting height and back.
class AutoRowHeight {
public:
    AutoRowHeight();
    ~AutoRowHeight();
    AutoRowHeight(const AutoRowHeight &) = delete;
    AutoRowHeight &operator=(const AutoRowHeight &) = delete;

private:
    bool m_saved;
};

// The statements of the look-up by code and of the editor's search grid.
void BuildStdTextByCode(SQLDefinition &statement, const QString &code, bool asRtf);
void BuildStdTextSearch(SQLDefinition &statement, const QString &typed);
// The stored text of one standard text, "~~~" read as "'".
QString ReadStdText(qint32 recid, bool asRtf);

}  // namespace Edit
