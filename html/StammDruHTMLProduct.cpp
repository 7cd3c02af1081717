// The information page of a disinfectant, written once per site.

#include "html/StammDruHTML.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

#include "framework/HtmlPlanSite.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanPrinter.h"
#include "framework/PlanTextMarkers.h"
#include "html/StammDruHTMLText.h"
#include "platform/db/Engine.h"
#include "util/VBToolsText.h"

namespace StammDruHTML {

QString HtmlSiteExport::GeneriereHTMLDesinfekt(const framework::PrintDialogChoices &dialog, db::Recordset &product)
{
    static const char *const topics[14] = {
        "Hersteller",        "Anwendungs-<BR>gebiet",   "Präperate<BR>Kurzprofil",
        "Zusammen-<BR>setzung", "Anwendungs-<BR>methode", "Mikrobiologisches<BR>Wirkspektrum",
        "Listung",           "Dosiergeräte-<BR>tauglichkeit", "Material-<BR>verträglichkeit",
        "Toxikologie",       "Gebindegrößen",           "Hersteller-<BR>hinweise",
        "Besondere<BR>Hinweise", "Erfahrungen",
    };
    const qint32 id = product.value(u"DES_RECID").toLong();
    const QString name = product.value(u"des_BEZEICH").toString();
    // Written during a site export into its open folders; called on its own,
    // the site is opened for this page.
    const bool ownSite = !m_folders.contains(QString());
    if (ownSite)
        openSite(dialog.targetFolder());
    const QString page = HtmlPlanSite::ProductFolder + QLatin1Char('/') + HtmlPlanSite::ProductPage(id);
    if (MakeSiteFolder(HtmlPlanSite::ProductFolder) >= 0 && !hasPage(page)) {
        PageFile file;
        if (openPage(file, page)) {
            copyIntoSite(folder(17) + QStringLiteral("logo.gif"), HtmlPlanSite::ImageFolder);
            for (const char *line : {"<HTML>", "   <HEAD>", "       <meta charset=\"utf-8\">",
                                     "       <TITLE> Meravo:  Desinfektionsmittel-Information</TITLE>", "   </HEAD>",
                                     "   <BODY BGCOLOR=#ffffff>", "<CENTER>"})
                file.writeLine(QString::fromUtf8(line));
            file.writeLine(QStringLiteral("<TABLE width=90% BORDER=0> <TR> <TD> <FONT FACE = 'ARIAL' COLOR=#000000 SIZE=2>") +
                           PageText(MeravoBAS::GetKlinikAnschrift()) +
                           QStringLiteral("</FONT></TD> <TD> <FONT FACE = 'ARIAL' COLOR=#000000 SIZE=5> <CENTER>"
                                          "<FONT FACE = 'ARIAL' COLOR=#000000 SIZE=4> <BR> Desinfektionmittel-Info"
                                          "<FONT FACE = 'ARIAL' COLOR=#000000 SIZE=3> <BR> ") +
                           PageText(name) +
                           QStringLiteral("</FONT></FONT></CENTER></FONT></TD><TD valign=middle align=right> "
                                          "<IMG SRC=\"../images/logo.gif\"> </TD></TR></TABLE> <BR>"));
            file.writeLine(QStringLiteral("<TABLE BORDER=1 WIDTH = 90%> <TR> <TD width= 25%> <BR> </TD> <TD width=65%> "
                                          "Beschreibung </TD> </TR> "));
            framework::PlanPrinter &printer = framework::PlanPrinter::instance();
            for (int i = 0; i < 14; ++i) {
                QString text = product.value(QStringLiteral("DES_TEXT%1").arg(i + 1)).toString();
                QString pageName;
                text = printer.Textmaker(dialog, text, QStringLiteral("XXX"), 0, 0, pageName, false);
                const QString html = text.isEmpty() ? QStringLiteral("<BR>") : makeHTMLText(MarkedTextToHtml(text, false));
                file.writeLine(QStringLiteral("<TR> <TD width= 25%>") + QString::fromUtf8(topics[i]) +
                               QStringLiteral("</TD> <TD width=65%>") + html + QStringLiteral(" </TD> </TR> "));
            }
            file.writeLine(QStringLiteral("</TABLE></CENTER></BODY></HTML>"));
            closePage(file);
        }
    }
    if (ownSite)
        closeSite();
    return PlanTextMarkers::Link(QStringLiteral("../") + HtmlPlanSite::ProductFolder + QLatin1Char('/') +
                                     HtmlPlanSite::ProductPage(id),
                                 name);
}

bool HtmlSiteExport::CopyProductDocument(const QString &source, bool &copied)
{
    // Only a run holds the site open: its root is the folder the new site is
    // written in, never the published one.
    if (!m_folders.contains(QString())) {
        copied = false;
        return false;
    }
    copied = copyIntoSite(source, HtmlPlanSite::ProductFolder);
    return true;
}

}  // namespace StammDruHTML
