/*
 * Lets the user pick or type a template name and passes the result to two controls of the caller,
 * so the dialog's result code is not needed. The constructor builds the widgets, fills the list
 * and restores the saved position. A list entry travels through the text box before OK reads it
 * from there, so a typed name and a picked one take the same path. Both buttons end in done(),
 * which stores the position, and m_answered keeps a settled outcome from being overwritten by a
 * later close.
 */
#include "html/SaveAs.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace {

const int TemplateFolder = 10;

}  // namespace

// Both pointers may be null, and the code checks them before each write. The dialog does not
// delete them.
SaveAs::SaveAs(QWidget *owner, grid::SpreadGrid *nameCell, ui::HiddenCheckBox *cancelled)
    : QDialog(owner), m_nameCell(nameCell), m_cancelled(cancelled)
{
    setObjectName(QStringLiteral("SaveAs"));
    setProperty("Tag", QStringLiteral("SAVEAS"));
    setWindowTitle(QStringLiteral("Speicher Vorlage unter ..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    filetxt = new QLineEdit(this);
    filetxt->setObjectName(QStringLiteral("filetxt"));
    filetxt->setFrame(false);
    filetxt->setMaxLength(200);
    filetxt->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    Command2 = new QPushButton(QStringLiteral("Abbrechen"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // With auto-default off, this button does not take over the default role from OK when it gets
    // the focus.
    Command2->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(File1, 1);
    layout->addWidget(filetxt);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    resize(330, 300);
    connect(File1, &QListWidget::itemClicked, this, [this] { File1_Click(); });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { File1_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    fillList();
    filetxt->clear();
    VBTools::RestoreFormPosition(this, true);
}

QString SaveAs::templatePattern()
{
    // Mode 1 lists "*.mh4"; another value, such as 3, lists "*.mv4".
    return VBTools::GetGlobalValue(VBTools::GVFormModus).toLong() == 1 ? QStringLiteral("*.mh4")
                                                                     : QStringLiteral("*.mv4");
}

void SaveAs::fillList()
{
    File1->clear();
    const QString folder = util::ShellServices::instance().folder(TemplateFolder);
    // QDir takes an empty path for the current directory, so without this return the list would
    // show unrelated files.
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    dir.refresh();
    // The pattern matches without regard to case, as the templates are found.
    const QStringList names = dir.entryList({templatePattern()}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    File1->addItems(names);
}

void SaveAs::File1_Click()
{
    if (QListWidgetItem *item = File1->currentItem())
        filetxt->setText(item->text());
}

void SaveAs::File1_DblClick()
{
    // The clicked entry is copied first because Command1_Click() reads the text box, which may
    // still hold other text.
    File1_Click();
    Command1_Click();
}

void SaveAs::Command1_Click()
{
    QString name = filetxt->text();
    if (!name.endsWith(QStringLiteral(".mv4"), Qt::CaseInsensitive))
        name += QStringLiteral(".mv4");
    if (m_nameCell)
        m_nameCell->setCellText(1, 1, name);
    if (m_cancelled)
        m_cancelled->setValue(0);
    // From here on reject() and closeEvent() leave the 0 in the check box alone.
    m_answered = true;
    accept();
}

void SaveAs::Command2_Click()
{
    reject();
}

void SaveAs::reject()
{
    // Esc, "Abbrechen" and the close box all hand back no name.
    if (!m_answered && m_cancelled)
        m_cancelled->setValue(1);
    m_answered = true;
    QDialog::reject();
}

void SaveAs::done(int result)
{
    // Accepting and rejecting both come through here, and the position is taken before the base
    // class hides the dialog.
    VBTools::SaveFormPosition(this);
    QDialog::done(result);
}

void SaveAs::closeEvent(QCloseEvent *event)
{
    if (!m_answered && m_cancelled)
        m_cancelled->setValue(1);
    QDialog::closeEvent(event);
}

bool SaveAs::eventFilter(QObject *watched, QEvent *event)
{
    // Selecting the old text lets typing replace it. The event is not consumed and goes on to the
    // base class.
    if (watched == filetxt && VBTools::EnteredControl(event))
        VBTools::SelectAllText(filetxt);
    return QDialog::eventFilter(watched, event);
}
