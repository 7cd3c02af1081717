/*
 * Handles the part of printing that faces the user: choosing target, printer and copies, showing
 * the preview and naming the printers. Callers go through OutputService::instance(), which gives
 * the installed service or else the Qt one. The Qt service fills a dialog from the PrintChoice it
 * is given and writes the answers back into it only when the user accepts. The scripted service
 * shows nothing: it takes prepared answers from a queue and records what it was asked.
 */
#include "platform/report/OutputService.h"

#include "platform/report/PageItems.h"
#include "platform/report/PreviewWindow.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace report {

namespace {
// Not owned; null means that the Qt service is used.
OutputService *g_service = nullptr;
}

// The Qt service is created on the first call and lives until the program ends, even while another
// one is installed.
OutputService &OutputService::instance()
{
    static QtOutputService qt;
    return g_service ? *g_service : qt;
}

// Only the pointer is stored, so the caller keeps the service alive as long as it is installed.
// Passing null brings the Qt service back.
void OutputService::install(OutputService *service)
{
    g_service = service;
}

// Builds the dialog without running it. The object names set here are how readOptionsChoice finds
// the fields, so both must change together. With a null owner the caller has to delete the dialog.
QDialog *makeOptionsDialog(QWidget *owner, const QString &hint, const PrintChoice &choice, const QStringList &printers,
                           const QString &defaultPrinter)
{
    auto *dlg = new QDialog(owner);
    dlg->setObjectName(QStringLiteral("PrintOptions"));
    dlg->setWindowTitle(QStringLiteral("Druckoptionen"));
    auto *layout = new QVBoxLayout(dlg);
    auto *hintLabel = new QLabel(hint, dlg);
    hintLabel->setWordWrap(true);
    layout->addWidget(hintLabel);
    auto *form = new QFormLayout;
    auto *target = new QComboBox(dlg);
    target->setObjectName(QStringLiteral("Ziel"));
    const QList<QPair<QString, QString>> names = {{QStringLiteral("PRN"), QStringLiteral("Drucker")},
                                                  {QStringLiteral("PRV"), QStringLiteral("Vorschau")},
                                                  {QStringLiteral("PDF"), QStringLiteral("PDF-Datei")}};
    // An empty list of targets means no restriction, so the three are all offered.
    for (const auto &[code, name] : names)
        if (choice.targets.isEmpty() || choice.targets.contains(code))
            target->addItem(name, code);
    // findData gives -1 for a target that is not offered, and the first entry is taken instead:
    // with only PDF allowed and PRN preset, PDF is selected.
    target->setCurrentIndex(qMax(0, target->findData(choice.target)));
    auto *printer = new QComboBox(dlg);
    printer->setObjectName(QStringLiteral("Drucker"));
    printer->addItems(printers);
    printer->setCurrentText(choice.printer.isEmpty() ? defaultPrinter : choice.printer);
    auto *copies = new QSpinBox(dlg);
    copies->setObjectName(QStringLiteral("Exemplare"));
    copies->setRange(1, 99);
    copies->setValue(qMax(1, choice.copies));
    form->addRow(QStringLiteral("Ausgabe auf:"), target);
    form->addRow(QStringLiteral("Drucker:"), printer);
    form->addRow(QStringLiteral("Exemplare:"), copies);
    layout->addLayout(form);
    // The printer only matters for the printer.
    const auto printerUsed = [target, printer] { printer->setEnabled(target->currentData() == QLatin1String("PRN")); };
    QObject::connect(target, &QComboBox::currentIndexChanged, dlg, printerUsed);
    // The signal comes only on a later change, so the first state has to be set by hand.
    printerUsed();
    auto *buttons = new QDialogButtonBox(dlg);
    buttons->addButton(QStringLiteral("Starten"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    layout->addWidget(buttons);
    return dlg;
}

// The dialog must come from makeOptionsDialog, as the fields are used without checking that they
// were found. The target is read as its code, such as "PRV", not as the label shown.
void readOptionsChoice(const QDialog *dialog, PrintChoice &choice)
{
    choice.target = dialog->findChild<QComboBox *>(QStringLiteral("Ziel"))->currentData().toString();
    choice.printer = dialog->findChild<QComboBox *>(QStringLiteral("Drucker"))->currentText();
    choice.copies = dialog->findChild<QSpinBox *>(QStringLiteral("Exemplare"))->value();
}

bool QtOutputService::optionsDialog(QWidget *owner, const QString &hint, PrintChoice &choice)
{
    // The pointer deletes the dialog on both ways out; otherwise it would stay with its owner
    // after each print.
    std::unique_ptr<QDialog> dlg(makeOptionsDialog(owner, hint, choice, printers(), defaultPrinter()));
    if (dlg->exec() != QDialog::Accepted)
        return false;
    readOptionsChoice(dlg.get(), choice);
    return true;
}

void QtOutputService::showPreview(QWidget *owner, const QString &storageFile, const QString &title)
{
    {
        // The inner block ends the window's life before the memory is given back; without it the
        // pages would still be held at that point.
        PreviewWindow window(owner, storageFile, title);
        window.exec();
    }
#ifdef __GLIBC__
    // The pages shown are gone with the window; the memory they took goes
    // back to the system, not only to the heap.
    malloc_trim(0);
#endif
}

QStringList QtOutputService::printers()
{
    return QPrinterInfo::availablePrinterNames();
}

QString QtOutputService::defaultPrinter()
{
    return QPrinterInfo::defaultPrinterName();
}

// The hint and the offered targets are recorded first, so a call without a prepared answer shows
// up as well.
bool ScriptedOutputService::optionsDialog(QWidget *, const QString &hint, PrintChoice &choice)
{
    m_hints.append(hint);
    m_offers.append(choice.targets);
    // A used-up script counts as a cancel, after onUnscripted has had its chance to report it.
    if (m_script.isEmpty()) {
        if (onUnscripted)
            onUnscripted();
        return false;
    }
    const auto next = m_script.takeFirst();
    // An empty target or printer in the script keeps the preset, but the copies are taken over
    // regardless: preset PRV with 2 copies and an answer with no target and 1 copy gives PRV with
    // 1. A refusal leaves the choice alone.
    if (next.first) {
        if (!next.second.target.isEmpty())
            choice.target = next.second.target;
        if (!next.second.printer.isEmpty())
            choice.printer = next.second.printer;
        choice.copies = next.second.copies;
    }
    return next.first;
}

void ScriptedOutputService::showPreview(QWidget *, const QString &storageFile, const QString &)
{
    // The pages are counted before onPreview runs, so the record does not depend on what the hook
    // does with the file.
    m_previews.append({storageFile, storagePageCount(storageFile)});
    if (onPreview)
        onPreview(storageFile);
}

}  // namespace report
