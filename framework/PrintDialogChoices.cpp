/*
 * Reads and sets the controls of the print dialog by their object names, so callers need not know
 * the dialog's class. The dialog comes from gaugeOwner().
 */
#include "framework/HtmlExport.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QWidget>

#include "framework/MeravoBAS.h"
#include "util/VBToolsForms.h"

namespace framework {

// Without a dialog, or without a button of that name, nothing happens.
void PrintDialogChoices::setOption(const QString &controlName, bool on)
{
    if (QWidget *dialog = gaugeOwner())
        if (auto *button = dialog->findChild<QAbstractButton *>(controlName))
            button->setChecked(on);
}

QString PrintDialogChoices::selectedItems(const QString &listName) const
{
    // A missing dialog or list gives an empty string, the same as for callers that find nothing
    // chosen.
    QWidget *dialog = gaugeOwner();
    auto *list = dialog ? dialog->findChild<QListWidget *>(listName) : nullptr;
    return list ? VBTools::GetSelectedItemData(list, 1000) : QString();
}

QString PrintDialogChoices::allItems(const QString &listName) const
{
    QWidget *dialog = gaugeOwner();
    auto *list = dialog ? dialog->findChild<QListWidget *>(listName) : nullptr;
    return list ? MeravoBAS::GetListeItemDataAlle(list, 1000) : QString();
}

}  // namespace framework
