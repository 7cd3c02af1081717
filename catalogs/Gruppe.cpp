/*
 * Runs the catalogue form for the rows of table 10 whose GRUPPE is 201, on top of CatalogueForm.
 * The card adds a disabled file name that is worked out from the record number. A search goes from
 * the typed criteria cell through SearchStatement into a snapshot, is flattened into tab-separated
 * text and handed to a new SeekCls. Saving, counting and searching have to agree on the value 201,
 * or a saved group would not turn up in its own list.
 */
#include "catalogs/Gruppe.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "catalogs/Katalog.h"
#include "catalogs/KatalogUnits.h"
#include "catalogs/KatalogUse.h"
#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"

namespace {

// Written to GRUPPE on each save. The count, the search and the use check carry the same number as
// a literal, so a change here has to be made there too.
constexpr qint32 ObjectCatalogue = 201;
constexpr int MaxGroups = 300;

CatalogueForm::Settings groupSettings()
{
    CatalogueForm::Settings s;
    s.formName = QStringLiteral("Gruppe");
    s.tableNr = 10;
    s.cardHeight = 3075;
    s.cardWidth = 7200;  // room for the code beside the HTML file name
    s.tag = QStringLiteral("GRUPPEN");
    s.seekLayoutTable = 1;
    s.noGroups = true;
    s.closeListAfterDelete = true;
    return s;
}

// A carriage return ends a row in the list text, so a line break inside a value would start a
// false row. The pair is replaced first and becomes one blank instead of two.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

Gruppe::Gruppe(QWidget *owner, qint16) : CatalogueForm(owner, groupSettings())
{
    auto *label = new QLabel(QStringLiteral("HTML Dateiname"), StammFrame);
    label->setObjectName(QStringLiteral("Label1"));
    HTMLtxt = new QLineEdit(StammFrame);
    HTMLtxt->setObjectName(QStringLiteral("HTMLtxt"));
    HTMLtxt->setEnabled(false);
    HTMLtxt->setMaximumWidth(90);
    cardLayout()->addWidget(label, 0, 2);
    cardLayout()->addWidget(HTMLtxt, 0, 3);
    // Row 1, from column 1 across three columns, so the designation runs below the code, the label
    // and the file name.
    cardLayout()->addWidget(Bezeich, 1, 1, 1, 3);
    // The narrow card would squeeze the code beside the file name.
    Code->setMinimumWidth(Code->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMM")));
    HTMLtxt->setMinimumWidth(HTMLtxt->fontMetrics().horizontalAdvance(QStringLiteral("G00000")) + 12);
}

void Gruppe::ClearStammCard()
{
    CatalogueForm::ClearStammCard();
    HTMLtxt->clear();
}

void Gruppe::ShowStammRecord()
{
    CatalogueForm::ShowStammRecord();
    // The name is computed and not read from a column: record 7 shows G007, record 1234 shows
    // G1234.
    HTMLtxt->setText(QLatin1Char('G') + vb::Format(vb::Variant(m_recid), QStringLiteral("000")));
}

QString Gruppe::SetSaveFields(qint32 recid, SQLDefinition &statement)
{
    const QString code = CatalogueForm::SetSaveFields(recid, statement);
    statement.SQLSet(QStringLiteral("GRUPPE"), vb::Variant(ObjectCatalogue));
    // Without a number the new row gets position 9999. Once it has one and still counts as new,
    // RECID is set to that number.
    if (recid == 0)
        statement.SQLSet(QStringLiteral("POSITION"), vb::Variant(9999));
    else if (isNewRecord())
        statement.SQLSet(QStringLiteral("RECID"), vb::Variant(recid));
    return code;
}

QString Gruppe::UsedIn()
{
    // Objects refer to GRP_RECID, while the form addresses a group by its TYP. The record number
    // stands in only when no recordset is open.
    const qint32 groupRecid = m_rs ? DBTOOLS::NoNull(m_rs->value(QStringLiteral("GRP_RECID"))).toLong() : m_recid;
    return KatalogUse::NumberColumnUses(201, QStringLiteral("CHE_GRUPPE"), groupRecid) ? DBTOOLS::GetTabCaption(201)
                                                                                       : QString();
}

DBTOOLS::RowCount Gruppe::CountEntries()
{
    return DBTOOLS::CountRecords(tableNr(), vb::Variant(QStringLiteral("GRP_GRUPPE = 201")), true);
}

QString Gruppe::SearchStatement(int column, const QString &typed)
{
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    // The first five fields become list columns 1 to 5 by position. The two blanks keep the code
    // in column 4 and the designation in column 5.
    statement.SQLSelect(QStringLiteral("GRP_TYP, ' ' as KL1, ' ' as KL2, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE"));
    statement.SQLFrom(vb::Variant(10));
    if (column == 4) {
        statement.SQLWhere(QStringLiteral("GRP_CODE LIKE ") + DBTOOLS::SQLString(typed.trimmed()));
        statement.SQLOrder(QStringLiteral("GRP_CODE"));
    } else if (column == 5) {
        statement.SQLWhere(QStringLiteral("GRP_BEZEICH LIKE ") + DBTOOLS::SQLString(typed.trimmed(), true));
        statement.SQLOrder(QStringLiteral("GRP_BEZEICH"));
    }
    statement.SQLWhere(QStringLiteral("GRP_Gruppe = 201"));
    return statement.SQL();
}


void Gruppe::RunSearch(int column)
{
    // Read before the old list object is replaced, so the new list keeps the user's choice of
    // window or embedded list.
    const bool showWindow = m_seek ? m_seek->ShowWindow : m_showWindow;
    SuchTab->SetActiveCell(column, 1);
    const QString typed = SuchTab->cellText(column, 1);
    if (vb::Trim(typed).isEmpty())
        return;
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, SearchStatement(column, typed), db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) ||
        !rs) {
        SeekCls::TellListUnread(DBTOOLS::GetLastDBError());
        return;
    }
    if (rs->recordCount() == 0) {
        rs->close();
        TabTools::TabClearAll({SuchTab});
        LanguageBas::ShowMsg(540);
        return;
    }
    QString rows;
    int count = 0;
    bool more = false;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        // Tested before the row is added: exactly 300 groups give no message, the 301st sets the
        // flag and is left out.
        if (count == MaxGroups) {
            more = true;
            break;
        }
        for (int f = 0; f < 5; ++f)
            rows += oneLine(DBTOOLS::NoNull(rs->value(f)).toString()) + QLatin1Char('\t');
        rows += QLatin1Char('\r');
        ++count;
    }
    rs->close();
    if (more)
        LanguageBas::ShowMsg(5600);
    // The old list goes only now, so a failed or empty search leaves it standing.
    if (m_seek)
        m_seek->SeekUnload(false);
    m_seek = std::make_unique<SeekCls>();
    m_seek->setSeekErgTable(SuchErgTab, qint32(Katalog::twipsFromPixelsY(height())), effectiveCardHeight(), showWindow);
    SeekCls *list = m_seek.get();
    list->setSeekColTitle(4, LanguageBas::GetText(270));
    list->setSeekColTitle(5, LanguageBas::GetText(51));
    list->SeekTabShow(this, SeekTabCallBack, QStringLiteral("0|0|0|7|25|0"), false, rows, count, true);
    TabTools::TabClearAll({SuchTab});
    fitGrids();
    // Tested again because the list may have been closed during the calls above.
    if (m_seek && m_seek->SeekTabLoaded())
        m_searchDone = true;
    else
        NoDisplay();
}

QString Gruppe::ListRowText()
{
    return QStringLiteral("\t\t") + Code->text().trimmed() + QLatin1Char('\t') + Bezeich->text().trimmed();
}

QList<QWidget *> Gruppe::CardTabOrder() const
{
    return {Code, HTMLtxt, Bezeich};
}
