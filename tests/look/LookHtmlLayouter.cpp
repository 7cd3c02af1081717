// The HTML template editor and its dialogs with German sample content.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabBar>

#include "html/BildVorschau.h"
#include "html/HTMLLayouter.h"
#include "html/SaveAs.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "tests/look/Look.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace {

// Template, symbol and program folders in the sandbox, with the default
// templates and two saved templates.
void templateFolders(int mode)
{
    auto &shell = util::ShellServices::instance();
    for (const auto &[n, sub] : {std::pair{9, "html/symbole/"}, {10, "html/vorlagen/"}, {16, "prog/"}}) {
        // The folders must exist before the templates are copied, because QFile::copy does not
        // create them.
        QDir().mkpath(look::sandboxPath(QLatin1String(sub)));
        shell.setFolder(n, look::sandboxPath(QLatin1String(sub)));
    }
    HTMLLayouter::InstallDefaultTemplates(look::sandboxPath(QStringLiteral("prog/")), QStringLiteral(MERAVO_TEMPLATE_DIR));
    // One template is copied under each name. QFile::copy doesn't overwrite, so when a later page
    // calls this again the existing files stay as they are.
    for (const char *name : {"Station A.mv4", "Intensivstation.mv4", "Hautschutz Küche.mh4"})
        QFile::copy(QStringLiteral(MERAVO_TEMPLATE_DIR "/Standard.vor"),
                    look::sandboxPath(QStringLiteral("html/vorlagen/")) + QString::fromUtf8(name));
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(qint32(mode)));
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));
}

// Folders and global values are set before the form is constructed, so its constructor already
// finds them.
HTMLLayouter *editor(int mode)
{
    templateFolders(mode);
    auto *form = new HTMLLayouter;
    return form;
}

}  // namespace

LOOK_PAGE("html-HTMLLayouter-hygiene")
{
    return editor(0);
}

LOOK_PAGE("html-HTMLLayouter-skin")
{
    return editor(1);
}

LOOK_PAGE("html-HTMLLayouter-headline")
{
    HTMLLayouter *form = editor(0);
    look::show(form);
    form->TabelleTab->setCurrentIndex(9);
    // Unlike setChecked, click() also sends the clicked signal, so the form reacts as it does to
    // the user.
    form->CHKSpalte[7]->click();
    form->BeschrTXT->setPlainText(QStringLiteral("Aushang für die Stationen des Hauses"));
    return form;
}

LOOK_PAGE("html-SaveAs")
{
    templateFolders(0);
    auto *owner = new HTMLLayouter;
    auto *dialog = new SaveAs(nullptr, owner->Dateitab, owner->saveascancel);
    // The dialog works on controls of the owner, which therefore has to outlive it. The runner
    // deletes just the dialog, and its end then takes the owner along.
    QObject::connect(dialog, &QObject::destroyed, owner, &QObject::deleteLater);
    dialog->filetxt->setText(QStringLiteral("Station B"));
    return dialog;
}

LOOK_PAGE("html-BildVorschau")
{
    QPixmap picture(260, 180);
    picture.fill(QColor(0xE8, 0xF0, 0xF8));
    QPainter p(&picture);
    p.setPen(Qt::darkBlue);
    // Leaves 10 pixels on each side: 260 - 20 = 240 and 180 - 20 = 160.
    p.drawRect(10, 10, 240, 160);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Händedesinfektion"));
    // Finishes painting before the pixmap is passed on.
    p.end();
    return BildVorschau::showPicture(nullptr, picture, 1800, 1350);
}
