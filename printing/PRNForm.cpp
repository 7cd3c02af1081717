/*
 * A modal dialog that lets the user choose a topic, a layout file for it and a sort order, and
 * leaves the choice in the shared job state of PRNTOOLS. Selection drives it: a new topic row runs
 * FillLayoutList, which searches the layout folders and selects the first hit, and that in turn
 * runs LayoutClicked for description and sketch. OkClicked stores the result or, in design mode,
 * deletes a layout. Signals are blocked while the lists are refilled, so these steps do not run on
 * half-filled lists.
 */
#include "printing/PRNForm.h"

#include "data/DBTOOLSRegistry.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Paths.h"
#include "printing/PRNTOOLS.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

QString item(int n)
{
    return LanguageBas::GetListItem(LanguageBas::GetMsgText(20010), n);
}

// A sketch lies beside its layout under the same name with the last letter replaced: "Plan.lst"
// gives "Plan.lsV". An empty name stays empty.
QString sketchName(const QString &layout)
{
    return layout.isEmpty() ? QString() : layout.left(layout.size() - 1) + QLatin1Char('V');
}

}  // namespace

// Builds the widgets, connects the lists, sets the texts and fills the topics, in that order. The
// last selection of a row starts the chain that fills the rest of the dialog.
PRNForm::PRNForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PRNForm"));
    setProperty("Tag", QStringLiteral("PRNFORM"));
    auto *grid = new QGridLayout(this);
    ThemaFrame = new QGroupBox(this);
    ThemaFrame->setObjectName(QStringLiteral("ThemaFrame"));
    StammList = new QListWidget(ThemaFrame);
    StammList->setObjectName(QStringLiteral("StammList"));
    StammList->setSortingEnabled(true);
    StammList->setMinimumWidth(300);
    (new QVBoxLayout(ThemaFrame))->addWidget(StammList);
    VorlagenFrame = new QGroupBox(this);
    VorlagenFrame->setObjectName(QStringLiteral("VorlagenFrame"));
    FormularList = new QListWidget(VorlagenFrame);
    FormularList->setObjectName(QStringLiteral("FormularList"));
    VorlagenList = new QListWidget(VorlagenFrame);
    VorlagenList->setObjectName(QStringLiteral("VorlagenList"));
    VorlagenList->hide();
    auto *vl = new QVBoxLayout(VorlagenFrame);
    vl->addWidget(FormularList);
    vl->addWidget(VorlagenList);
    VorschauFrame = new QGroupBox(this);
    VorschauFrame->setObjectName(QStringLiteral("VorschauFrame"));
    Vorschau = new QLabel(VorschauFrame);
    Vorschau->setObjectName(QStringLiteral("Vorschau"));
    Vorschau->setScaledContents(true);
    Vorschau->setFixedSize(210, 297);
    (new QVBoxLayout(VorschauFrame))->addWidget(Vorschau, 0, Qt::AlignCenter);
    SortFrame = new QGroupBox(this);
    SortFrame->setObjectName(QStringLiteral("SortFrame"));
    SortOrderList = new QComboBox(SortFrame);
    SortOrderList->setObjectName(QStringLiteral("SortOrderList"));
    (new QVBoxLayout(SortFrame))->addWidget(SortOrderList);
    VorlagenTitel = new QLabel(this);
    VorlagenTitel->setObjectName(QStringLiteral("VorlagenTitel"));
    VorlagenTitel->setWordWrap(true);
    VorlagenTitel->setMinimumHeight(48);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < 2; ++i) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("BMOk(%1)").arg(i));
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, i] { OkClicked(i); });
        BMOk.append(b);
        buttons->addWidget(b);
    }
    BMEnd = new QPushButton(this);
    BMEnd->setObjectName(QStringLiteral("BMEnd"));
    connect(BMEnd, &QPushButton::clicked, this, &PRNForm::reject);
    buttons->addWidget(BMEnd);
    grid->addWidget(ThemaFrame, 0, 0);
    grid->addWidget(VorlagenFrame, 0, 1);
    grid->addWidget(VorschauFrame, 0, 2, 2, 1);
    grid->addWidget(SortFrame, 1, 0);
    grid->addWidget(VorlagenTitel, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 3);
    resize(820, 460);

    connect(StammList, &QListWidget::currentRowChanged, this, [this] { FillLayoutList(); });
    connect(FormularList, &QListWidget::currentRowChanged, this, [this] { LayoutClicked(); });
    // A double click stands for the default button. In design mode that has to be button 0,
    // because button 1 deletes there.
    connect(FormularList, &QListWidget::itemDoubleClicked, this, [this] { OkClicked(m_designMode ? 0 : 1); });

    VBTools::RestoreFormPosition(this, false);
    InitForm();
    const PRNTOOLS::PrintJobState &job = PRNTOOLS::JobState();
    const QString mask = job.TopicMask;
    const QString attribute = GLOBAL::ProjektDefaults().PRNAttribute;
    StammList->blockSignals(true);
    // The list sorts itself, so rows say nothing about the order of adding; the table number
    // therefore travels with the item as its user data.
    auto add = [this](const QString &caption, qint16 nr) {
        auto *it = new QListWidgetItem(caption);
        it->setData(Qt::UserRole, int(nr));
        StammList->addItem(it);
    };
    // A job that already names a table offers just that one topic. Otherwise the project's own
    // attribute decides, and a blank one falls back to the job's topic mask.
    if (job.DBID != 0)
        add(DBTOOLS::GetTabCaption(job.DBID), job.DBID);
    else
        DBTOOLS::FillTabList(add, mask, attribute.trimmed().isEmpty() ? mask : attribute);
    StammList->blockSignals(false);
    // Starts on the first topic unless the last one used is in the list; with no topics at all
    // nothing is selected.
    int row = StammList->count() > 0 ? 0 : -1;
    if (PRNTOOLS::GetLastDBID() != 0)
        for (int i = 0; i < StammList->count(); ++i)
            if (StammList->item(i)->data(Qt::UserRole).toInt() == PRNTOOLS::GetLastDBID()) {
                row = i;
                break;
            }
    if (row >= 0)
        StammList->setCurrentRow(row);
    VBTools::WaitCursorOff();
}

// The mode is copied into a member because OkClicked later overwrites PREVIEW in the same job
// state with its own result.
void PRNForm::InitForm()
{
    m_designMode = PRNTOOLS::JobState().PREVIEW != 0;
    setWindowTitle(item(1));
    ThemaFrame->setTitle(item(2));
    VorlagenFrame->setTitle(item(3));
    VorschauFrame->setTitle(item(4));
    VorlagenTitel->setText(item(5));
    SortFrame->setTitle(item(11));
    BMEnd->setText(LanguageBas::GetText(6));
    if (m_designMode) {
        BMOk[0]->setText(item(6));
        // OkClicked recognises the delete button by this very caption, so the text number here and
        // the one tested there have to stay the same.
        BMOk[1]->setText(item(10));
        BMOk[1]->setEnabled(false);
        BMOk[0]->setDefault(true);
    } else {
        BMOk[0]->setText(item(7));
        BMOk[1]->setText(item(8));
        BMOk[1]->setDefault(true);
    }
    if (PRNTOOLS::JobState().SHOWMODE != -1)
        SortFrame->hide();
}

// Printing, deleting and sorting all need a layout, so the buttons and the sort list follow
// whether one is current.
void PRNForm::enableOk()
{
    const bool any = FormularList->currentRow() >= 0;
    for (QPushButton *b : BMOk)
        b->setEnabled(any);
    SortOrderList->setEnabled(any);
}

// Rebuilds the layout list for the current topic. Without a topic it leaves the list empty and the
// buttons disabled.
void PRNForm::FillLayoutList()
{
    Vorschau->hide();
    FormularList->blockSignals(true);
    FormularList->clear();
    FormularList->blockSignals(false);
    if (!StammList->currentItem()) {
        enableOk();
        return;
    }
    const qint16 nr = qint16(StammList->currentItem()->data(Qt::UserRole).toInt());
    const QString code = DBTOOLS::GetTabKurzCode(nr);
    const QString mask = PRNTOOLS::JobState().LayoutMask;
    // The order matches the characters of the layout mask: "011" asks for list and card files but
    // no labels. A mask that is too short counts as 0 for the missing places.
    static const char *endings[3] = {"*.lbl", "*.lst", "*.crd"};
    QStringList patterns;
    for (int i = 0; i < 3; ++i)
        if (mask.size() > i && mask[i] == QLatin1Char('1'))
            patterns << code + QLatin1String(endings[i]);
    QString searched;
    QList<QPair<QString, int>> found;
    // Up to four folders are searched, and each hit keeps the number of its folder. The same name
    // in two folders gives two entries, and deletion needs that number to reach the right file.
    for (int f = 0; f < 4; ++f) {
        const QString folder = PRNTOOLS::GetFormularPath(f);
        if (folder.isEmpty())
            continue;
        // Noted before the test for existence, so the message for an empty result also names
        // folders that are configured but not there.
        searched += folder + QLatin1Char('\n');
        if (!QFileInfo(folder).isDir())
            continue;
        for (const QString &pattern : patterns) {
            QList<VBTools::FileFindRecord> records;
            VBTools::FindFiles(folder, 0, pattern, records);
            for (const auto &r : records)
                found.append({r.Name, f});
        }
    }
    // The hits come in by folder and pattern; sorting here mixes them into one list by name,
    // regardless of letter case.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    FormularList->blockSignals(true);
    for (const auto &f : found) {
        auto *it = new QListWidgetItem(f.first);
        it->setData(Qt::UserRole, f.second);
        FormularList->addItem(it);
    }
    FormularList->blockSignals(false);
    if (!found.isEmpty())
        VorlagenTitel->setText(item(5));
    else
        VorlagenTitel->setText(item(5) + QStringLiteral(" (") + patterns.join(QLatin1Char(';')) + QStringLiteral(") ")
                               + LanguageBas::GetText(1837) + QLatin1Char('\n') + searched);
    enableOk();
    // Has to come before the row is selected, since LayoutClicked picks the first sort order from
    // this list.
    LanguageBas::FillListFromText(SortOrderList, DBTOOLS::GetSpaltenListe(nr), 20, false, false);
    if (FormularList->count() > 0)
        FormularList->setCurrentRow(0);
}

// Also runs when the selection is lost; then just the buttons are updated and the last description
// stays.
void PRNForm::LayoutClicked()
{
    enableOk();
    if (FormularList->currentRow() < 0)
        return;
    if (SortOrderList->count() > 0 && SortOrderList->currentIndex() < 0)
        SortOrderList->setCurrentIndex(0);
    const QString name = FormularList->currentItem()->text();
    VorlagenTitel->setText(PRNTOOLS::GetFormularDescription(name));
    const QString sketch = PRNTOOLS::GetFormularPath(sketchName(name));
    if (sketch.isEmpty()) {
        Vorschau->hide();
    } else {
        VBTools::ShowPicture(Vorschau, sketch);
        Vorschau->show();
    }
}

// Index 0 prints, or edits in design mode; index 1 previews, or deletes in design mode. Deletion
// leaves early and keeps the dialog open, while the other ways store the choice and close it.
void PRNForm::OkClicked(int index)
{
    VBTools::WaitCursorOn();
    // Selecting the row fills the layout list on the way, so the lines below already see a current
    // layout if there is one.
    if (!StammList->currentItem() && StammList->count() > 0)
        StammList->setCurrentRow(0);
    PRNTOOLS::PrintJobState &job = PRNTOOLS::JobState();
    const qint16 nr = StammList->currentItem() ? qint16(StammList->currentItem()->data(Qt::UserRole).toInt()) : 0;
    job.DBID = nr;
    PRNTOOLS::SetLastDBID(nr);
    QListWidgetItem *current = FormularList->currentItem();
    job.FORMULARNAME = current ? current->text() : QString();
    job.PREVIEW = index == 1 ? -1 : 0;
    // Counted from 1, so that 0 means no sort order was selected: the first entry gives 1, an
    // empty list gives 0.
    job.SORTORDER = qint16(SortOrderList->currentIndex() + 1);
    // The test for an empty text guards against a missing translation, where two empty captions
    // would match and start a deletion.
    if (index == 1 && !item(10).isEmpty() && BMOk[1]->text() == item(10)) {
        // Deleting: the chosen file in the folder its entry came from, with
        // its own sketch and printer settings, nothing else.
        VBTools::WaitCursorOff();
        // The name was stored above; clearing it keeps a deleted or refused layout from being
        // taken as the chosen one.
        job.FORMULARNAME.clear();
        if (!current || !current->text().contains(QLatin1Char('.')))
            return;
        if (!VBTools::GetGlobalValue(VBTools::GVLayout).toBool()) {
            ui::MessageService::instance().show(
                QStringLiteral("Der aktuelle Benutzer besitzt nicht das Recht Formulare zu bearbeiten!"),
                LanguageBas::ProgramTitle(), ui::Information);
            return;
        }
        const QString folder = PRNTOOLS::GetFormularPath(current->data(Qt::UserRole).toInt());
        const QString file = current->text();
        const QString full = win::joinPath(folder, file);
        if (LanguageBas::ShowMsgVar(20011, full, QString(), QString(), ui::YesNo) != ui::AnswerYes)
            return;
        // The printer settings follow the same pattern as the sketch: "Plan.lst" has "Plan.lsp".
        const QString settings = file.left(file.size() - 1) + QLatin1Char('p');
        for (const QString &name : {file, sketchName(file), settings}) {
            const QString p = win::joinPath(folder, name);
            if (QFileInfo(p).isFile())
                QFile::remove(p);
        }
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete FormularList->takeItem(FormularList->row(current));
        // Qt moves the selection to a neighbour when the current item goes. Dropping it means the
        // next deletion needs a fresh choice.
        FormularList->setCurrentRow(-1);
        for (QPushButton *b : BMOk)
            b->setEnabled(false);
        return;
    }
    // The type follows from the ending regardless of letter case; another ending leaves the job's
    // previous type as it was.
    const QString upper = job.FORMULARNAME.right(3).toUpper();
    if (upper == QLatin1String("LBL"))
        job.PROJECTTYPE = 1;
    else if (upper == QLatin1String("LST"))
        job.PROJECTTYPE = 2;
    else if (upper == QLatin1String("CRD"))
        job.PROJECTTYPE = 3;
    VBTools::WaitCursorOff();
    // Set before accept(), so a close event that follows does not take the cancel branch in
    // closeEvent and clear the name just chosen.
    m_closingByProgram = true;
    VBTools::SaveFormPosition(this);
    accept();
}

// Cancelling clears the layout name and the remembered topic; with that at 0 the constructor skips
// its search and starts on the first topic.
void PRNForm::reject()
{
    PRNTOOLS::SetFormularName(QString());
    PRNTOOLS::SetLastDBID(0);
    m_closingByProgram = true;
    VBTools::SaveFormPosition(this);
    QDialog::reject();
}

// Covers closing by the window frame, which counts as a cancel; the flag tells it apart from a
// close the dialog started itself.
void PRNForm::closeEvent(QCloseEvent *event)
{
    if (!m_closingByProgram) {
        PRNTOOLS::SetFormularName(QString());
        PRNTOOLS::SetLastDBID(0);
        VBTools::SaveFormPosition(this);
    }
    QDialog::closeEvent(event);
}

void PRNForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    VBTools::SafeSetFocus(StammList);
}

// Returns no result: the caller reads the choice from the job state, which outlives the dialog.
void PRNForm::ShowModal(QWidget *owner)
{
    PRNForm form(owner);
    form.exec();
}
