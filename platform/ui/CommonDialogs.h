#pragma once

// The common dialogs (open, save, colour, font, printer, help, folder
// browser) go through one DialogService, so that tests answer them from a
// script and never wait on a window. `CommonDialog` is the dialog control that
// a form owns: properties set before a Show call, results read after it.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QWidget;

namespace ui {

enum class DialogKind { Open = 1, Save = 2, Color = 3, Font = 4, Printer = 5, Help = 6, Folder = 7 };

// Flags of the file dialogs, as the control takes them.
inline constexpr int OfnReadOnly = 0x1, OfnOverwritePrompt = 0x2, OfnHideReadOnly = 0x4, OfnNoChangeDir = 0x8,
                     OfnAllowMultiselect = 0x200, OfnPathMustExist = 0x800, OfnFileMustExist = 0x1000,
                     OfnCreatePrompt = 0x2000;

struct DialogRequest {
    DialogKind kind = DialogKind::Open;
    QString title;
    QString folder;    // start folder
    QString fileName;  // proposed file (open, save); help file (help)
    QString filter;    // "description|pattern|description|pattern", patterns separated by ";"
    int filterIndex = 1;
    int flags = 0;
    bool includeFiles = false;  // folder browser: files can be chosen too
    QColor color;
    QFont font;
    QWidget *owner = nullptr;
};

struct DialogAnswer {
    bool accepted = false;
    QStringList fileNames;  // open, save: the chosen files; folder: the chosen folder
    int filterIndex = 1;
    QColor color;
    QFont font;
    QString printerName;
    // Printer: the file chosen with "In PDF-Datei drucken"; empty for a printer.
    QString outputFile;
    int copies = 1;

    static DialogAnswer cancel() { return {}; }
    static DialogAnswer file(const QString &path);
    static DialogAnswer files(const QStringList &paths);
    static DialogAnswer folder(const QString &path);
    static DialogAnswer chosenColor(const QColor &color);
    static DialogAnswer chosenFont(const QFont &font);
    static DialogAnswer printer(const QString &name, int copies = 1);
    static DialogAnswer printToFile(const QString &file, int copies = 1);
    static DialogAnswer ok();
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual DialogAnswer run(const DialogRequest &request) = 0;

    // The service in use; a QtDialogService until another one is installed.
    static DialogService &instance();
    static void install(DialogService *service);  // not owned; nullptr goes back to Qt
};

// A family name without the foundry that the toolkit appends when several
// foundries give a family ("C059 [UKWN]" is "C059").
QString PlainFamily(const QString &family);
// The installed families by their plain names, sorted, each once: a stored
// name then means the same on another machine.
QStringList FontFamilies();
// Selects `family` in a box filled with FontFamilies(). A family not installed
// here is added in its sorted place under its own name, drawn in the font that
// stands in for it. The index shown; -1 for a blank name.
int ShowFontFamily(QComboBox *box, const QString &family);

// The real dialogs, on QFileDialog, QColorDialog, QFontDialog and QPrintDialog.
class QtDialogService : public DialogService {
public:
    DialogAnswer run(const DialogRequest &request) override;
};

// A scripted service for tests: each dialog takes the next scripted answer;
// a dialog with none left is reported through `onUnscripted` (a test main
// wires it to a test failure) and cancelled.
class ScriptedDialogService : public DialogService {
public:
    DialogAnswer run(const DialogRequest &request) override;

    void answerNext(const DialogAnswer &answer) { m_script.append(answer); }
    const QList<DialogRequest> &shown() const { return m_shown; }
    int pendingAnswers() const { return int(m_script.size()); }
    void clear()
    {
        m_shown.clear();
        m_script.clear();
    }

    std::function<void(const DialogRequest &request)> onUnscripted;

private:
    QList<DialogAnswer> m_script;
    QList<DialogRequest> m_shown;
};

// "desc|*.a;*.b|desc2|*.c" -> "desc (*.a *.b)", "desc2 (*.c)"; an odd last
// part counts as a pattern of its own.
QStringList qtNameFilters(const QString &filter);

// The dialog control. A Show call returns the error it raises: 0, or
// CancelErrorNumber when the user cancelled while CancelError is on; the same
// number stays in `Error` until the next call.
class CommonDialog {
public:
    static constexpr int CancelErrorNumber = 32755;
    static constexpr int InvalidPropertyValue = 380;

    QString FileName;   // in: proposed file; out: the chosen file (the first of several)
    QString FileTitle;  // out: the chosen file's name without folder
    QStringList FileNames;  // out: every chosen file (multiple selection)
    QString InitDir;
    bool CancelError = false;
    QString DialogTitle;
    QString Filter;
    int FilterIndex = 1;
    int Flags = 0;
    // Colour as the classic runtime keeps it: red + green * 256 + blue * 65536.
    qint32 Color = 0;
    QString FontName;
    double FontSize = 0;
    bool FontBold = false, FontItalic = false, FontUnderline = false, FontStrikethru = false;
    QString PrinterName;
    int Copies = 1;
    QString HelpFile;
    QWidget *Owner = nullptr;

    int ShowOpen() { return show(DialogKind::Open); }
    int ShowSave() { return show(DialogKind::Save); }
    int ShowColor() { return show(DialogKind::Color); }
    int ShowFont() { return show(DialogKind::Font); }
    int ShowPrinter() { return show(DialogKind::Printer); }
    int ShowHelp() { return show(DialogKind::Help); }

    // Setting the action runs the dialog of that number (1 open ... 6 help);
    // 0 does nothing; any other number is error 380.
    int setAction(int action);
    int Action() const { return m_action; }

    int Error() const { return m_error; }
    // Whether the last Show call ended without a choice.
    bool Cancelled() const { return m_cancelled; }

private:
    int show(DialogKind kind);

    int m_action = 0;
    int m_error = 0;
    bool m_cancelled = false;
};

}  // namespace ui
