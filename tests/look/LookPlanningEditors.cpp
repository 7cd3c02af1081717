// The area plan editor, the skin-protection plan editor and the editor of
// leaflets, care standards and reprocessing plans, each with a line loaded.

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

#include "framework/HandOver.h"
#include "planning/PLANHand.h"
#include "planning/Planung.h"
#include "planning/PlanungAW.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/richtext/RichTextBox.h"
#include "tests/look/Look.h"

namespace {

// Each page brings the areas its lines name: pages before it may have
// replaced the sample areas with their own.
void editorRows()
{
    look::exec({
        QStringLiteral("DELETE FROM MV_BEREICH WHERE BA_RECID IN (1, 2, 4, 12, 13, 20, 30) OR BA_CODE IN "
                       "('ST1', 'ST2', 'ITS', 'MB-HAND', 'MB-MRSA', 'PS-LAG', 'AB-ENDO')"),
        QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES "
                       "(1, 'ST1', 'Station 1 Innere Medizin', 1), (2, 'ST2', 'Station 2 Chirurgie', 1), "
                       "(4, 'ITS', 'Intensivstation', 1), (12, 'MB-HAND', 'Merkblatt Händedesinfektion', 0), "
                       "(13, 'MB-MRSA', 'Merkblatt MRSA-Patienten', 0), (20, 'PS-LAG', 'Pflegestandard Lagerung', 2), "
                       "(30, 'AB-ENDO', 'Aufbereitung Endoskope', 3)"),
        QStringLiteral("INSERT OR IGNORE INTO MV_KONZENTRATIONEN (KO_RECID, KO_CODE, KO_BEZEICH) VALUES "
                       "(1, 'PUR', 'unverdünnt'), (2, 'K30', '3 ml, 30 Sekunden')"),
        QStringLiteral("INSERT OR IGNORE INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH, DES_EINWIRK) VALUES "
                       "(11, 'HS', 'Hautschutzcreme Sensitiv', 1), (12, 'WL', 'Waschlotion pH 5,5', 1), "
                       "(13, 'PB', 'Pflegebalsam', 1)"),
        QStringLiteral("INSERT OR IGNORE INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_OBJEKTEXT, PLA_STATION, "
                       "PLA_HANDDES0, PLA_HANDDES1, PLA_HANDDES2, PLA_DESINFEKTION, PLA_BEMERKUNG, PLA_ZEILENTYP, "
                       "PLA_RTFWARUM, PLA_RTFWIE) VALUES "
                       "(40, 2, 5, '0001\\', '0001\\0002\\0004\\', '0011~0001\\', '0012~0001\\', '0013~0001\\', "
                       "'0001~0002\\', 'vor Dienstbeginn', 1, "
                       "'{\\rtf1 Hautschutz vor Arbeiten im Feuchtbereich auftragen.}', "
                       "'{\\rtf1 Creme gleichmäßig auf Handrücken und Fingerzwischenräume verteilen.}'), "
                       "(41, 1, 5, NULL, '0012\\0013\\', NULL, NULL, NULL, NULL, NULL, 1, "
                       "'{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs20 {\\b Hinweis:} Hände vor und nach "
                       "jedem Patientenkontakt desinfizieren.\\par Siehe auch [HYPERLINK www.rki.de,1]RKI.\\par}', NULL), "
                       "(42, 3, 3, NULL, '0020\\', NULL, NULL, NULL, NULL, NULL, 1, '{\\rtf1 Lagerung alle zwei Stunden.}', "
                       "NULL), "
                       "(43, 4, 2, NULL, '0030\\', NULL, NULL, NULL, NULL, NULL, 1, '{\\rtf1 Endoskop sofort vorreinigen.}', "
                       "NULL)"),
        QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_PLAN BETWEEN 40 AND 43"),
        QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                       "(40, 1, 1, 0), (40, 2, 1, 0), (40, 4, 1, 0), (41, 12, 1, 0), (41, 13, 1, 0), (42, 20, 1, 0), "
                       "(43, 30, 1, 0)"),
    });
}

// The rows and the kind of plan are set before the form is constructed, so that it opens with
// them. The line must be one that editorRows supplies, and it is loaded once the form is visible.
QWidget *leafletEditor(int kind, qint32 line)
{
    editorRows();
    framework::HandOver().PlanungsArt = kind;
    auto *form = new PlanungAW;
    // Closing the form must not delete it, as the runner deletes the returned widget itself.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    look::show(form);
    form->BufToScr(line);
    return form;
}

}  // namespace

LOOK_PAGE("planning-PLANHand")
{
    editorRows();
    auto *form = new PLANHand;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    look::show(form);
    form->BufToScr(40);
    return form;
}

LOOK_PAGE("planning-PLANHand-empty")
{
    editorRows();
    auto *form = new PLANHand;
    // No line is loaded, and the form is left for the runner to show.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    return form;
}

LOOK_PAGE("planning-PlanungAW-Merkblatt")
{
    return leafletEditor(2, 41);
}

LOOK_PAGE("planning-PlanungAW-Pflegestandard")
{
    return leafletEditor(3, 42);
}

LOOK_PAGE("planning-PlanungAW-Aufbereitung")
{
    auto *form = static_cast<PlanungAW *>(leafletEditor(4, 43));
    // Enlarged through the helper and not by a plain resize, so the screen check still uses the
    // size at which the form opened.
    look::resizeForPicture(form, form->width() + 200, form->height() + 150);
    return form;
}

LOOK_PAGE("planning-Planung-typed-area")
{
    editorRows();
    look::exec({
        QStringLiteral("INSERT OR IGNORE INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_STATION, "
                       "PLA_HYGGUELTIGKEIT, PLA_ZEILENTYP, PLA_RTFWARUM) VALUES (44, 0, 1, '0001\\0002\\', 1, 1, "
                       "'{\\rtf1 Waschbecken und Armaturen reinigen und desinfizieren.}')"),
        QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_PLAN = 44"),
        QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                       "(44, 1, 1, 1), (44, 2, 1, 1)"),
    });
    // A reference, so the assignments change the shared values themselves. They are set before the
    // form is constructed.
    framework::HandOverValues &h = framework::HandOver();
    h.PlanungsArt = 1;
    h.IstHygieneplan = true;
    auto *form = new Planung;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    look::show(form);
    // Without an active window, QApplication::focusWidget() returns null, and the key presses
    // below would have no receiver.
    QApplication::setActiveWindow(form);
    // The line as chosen under "Station 2 Chirurgie" in the area tree, which
    // marks that area; an area code typed into the next free row, not yet ended.
    QTreeWidget *byArea = form->Tree[1];
    form->TreeTab->setCurrentWidget(byArea);
    for (int i = 0; i < byArea->topLevelItemCount(); ++i) {
        QTreeWidgetItem *area = byArea->topLevelItem(i);
        if (area->text(0) == QStringLiteral("Station 2 Chirurgie") && area->childCount() > 0) {
            area->setExpanded(true);
            byArea->setCurrentItem(area->child(0));
            // Making an item current from code is no click, so the form's click handler is called
            // directly.
            form->TreeNodeClick(1, area->child(0));
        }
    }
    form->Listtab->setFocus();
    form->Listtab->SetActiveCell(2, 3);
    for (const QChar c : QStringLiteral("ITS")) {
        // For capital letters the character code equals Qt's key code, so 'I' also serves as
        // Qt::Key_I.
        QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        // The focus is asked for anew with each letter, since the first one may open a cell editor
        // that takes the focus and should get the rest.
        QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    return form;
}
