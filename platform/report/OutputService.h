#pragma once

// What the report engine asks of the user and the machine: the print-options
// dialog (target, printer, copies), the preview window and the list of
// printers. Tests install a scripted service, so no print waits on a window.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace report {

struct PrintChoice {
    QString target;   // "PRN" printer, "PRV" preview, "PDF" PDF file
    QString printer;  // printer name (target "PRN")
    int copies = 1;
    QStringList targets;  // the targets offered, in this order
};

// The print-options dialog, offering the choice's targets alone; the caller
// runs it and reads the choice back with `readOptionsChoice`.
QDialog *makeOptionsDialog(QWidget *owner, const QString &hint, const PrintChoice &choice, const QStringList &printers,
                           const QString &defaultPrinter);
void readOptionsChoice(const QDialog *dialog, PrintChoice &choice);

class OutputService {
public:
    virtual ~OutputService() = default;
    // True: the user starts the print with `choice`; false: cancelled.
    virtual bool optionsDialog(QWidget *owner, const QString &hint, PrintChoice &choice) = 0;
    // Shows the pages of the storage file; returns when the user closes it.
    virtual void showPreview(QWidget *owner, const QString &storageFile, const QString &title) = 0;
    virtual QStringList printers() = 0;
    virtual QString defaultPrinter() = 0;

    static OutputService &instance();         // a QtOutputService until another is installed
    static void install(OutputService *service);  // not owned; nullptr goes back to Qt
};

class QtOutputService : public OutputService {
public:
    bool optionsDialog(QWidget *owner, const QString &hint, PrintChoice &choice) override;
    void showPreview(QWidget *owner, const QString &storageFile, const QString &title) override;
    QStringList printers() override;
    QString defaultPrinter() override;
};

// For tests: answers the options dialog from a script (none scripted:
// reported through onUnscripted and cancelled), records each preview with
// the number of its pages, and offers the printers it is given.
class ScriptedOutputService : public OutputService {
public:
    struct Preview {
        QString file;
        int pages = 0;
    };
    bool optionsDialog(QWidget *owner, const QString &hint, PrintChoice &choice) override;
    void showPreview(QWidget *owner, const QString &storageFile, const QString &title) override;
    QStringList printers() override { return m_printers; }
    QString defaultPrinter() override { return m_printers.value(0); }

    void answerNext(bool start, const PrintChoice &choice = {}) { m_script.append({start, choice}); }
    void setPrinters(const QStringList &printers) { m_printers = printers; }
    const QList<Preview> &previews() const { return m_previews; }
    const QStringList &hints() const { return m_hints; }
    // The targets each dialog offered.
    const QList<QStringList> &offers() const { return m_offers; }
    int pendingAnswers() const { return int(m_script.size()); }
    void clear()
    {
        m_script.clear();
        m_previews.clear();
        m_hints.clear();
        m_offers.clear();
    }
    std::function<void()> onUnscripted;
    // Called while a preview is shown (a test may look at the pages).
    std::function<void(const QString &file)> onPreview;

private:
    QList<QPair<bool, PrintChoice>> m_script;
    QList<Preview> m_previews;
    QStringList m_printers;
    QStringList m_hints;
    QList<QStringList> m_offers;
};

}  // namespace report
