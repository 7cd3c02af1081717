/*
 * Sets up and reads the partner's hygiene database: table definitions go into a separate registry,
 * settings come from the partner's clinic row, and names and free texts are turned into keys and
 * cleaned text. A PartnerRegistry guard puts that registry in place around the table access, and
 * the Register routines must have filled it before a look-up by table number can work.
 * RegisterHygieneTables ends by loading the client number and the multi-client switch into the
 * project defaults, on which later reads rely. The no-infection number, version texts and export
 * switch are read on demand and kept in module variables until ResetModuleState.
 */
#include "partner/NorvexHygiene.h"

#include <array>

#include "data/DBTOOLS.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSTrans.h"
#include "partner/NorvexHygieneShared.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Strings.h"
#include "util/CollectionCLS.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsProfile.h"
#include "util/VBToolsText.h"

namespace NorvexHygiene {

namespace {

// Outlives the single guard: what one routine registers must still be found under the next guard.
QList<TabellenDef> g_partnerTabs;
// Number of guards alive. It is a plain int, so guards have to stay on one thread.
int g_guardDepth = 0;

// 0 stands for "not read yet", so a result of 0 is not cached and is queried again.
qint32 g_noInfectionId = 0;
std::optional<CollectionCLS> g_versionTexts;
int g_opExportSwitch = 0;

// The partner's clinic row is always read from table 1 of the partner registry.
constexpr qint16 ClinicTable = 1;

// Writes into whichever registry is in place, so the caller must hold a PartnerRegistry. The
// external number may differ from the registry number: operations are 57 here and 31 outside.
void registerTable(qint16 nr, const char *name, const char *prefix, const char *idName, qint16 extNr,
                   bool autoRecid, const QList<int> &mask, const char *kurzCode = "", const char *caption = "")
{
    TabellenDef def;
    def.TabName = QString::fromLatin1(name);
    def.UsageMask = DBTOOLS::MakeFlagString(mask);
    def.TabFlags = 0;
    def.IDName = QString::fromLatin1(idName);
    def.Prefix = QString::fromLatin1(prefix);
    def.KurzCode = QString::fromLatin1(kurzCode);
    def.Caption = QString::fromUtf8(caption);
    def.ExtNr = extNr;
    def.IsSQLTable = true;
    def.AutoRecid = autoRecid;
    DBTOOLS::SetTabDefinition(nr, def);
}

// The first row of the partner clinic table as a snapshot in the server's
// dialect; false when it cannot be opened.
bool openClinic(DBTOOLS::RecordsetPtr &rs, bool silent)
{
    return DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM ") + DBTOOLS::GetTabName(ClinicTable),
                           db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), silent);
}

// One profile text of a clinic row changed: the row is edited and written back
// silently; false when the edit or the update fails.
bool writeProfileKey(const QString &sql, const QString &column, const QString &section, const QString &key,
                     qint16 value, const QString &stampColumn)
{
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenDynaset, 0, true) || !rs)
        return false;
    bool written = false;
    // Without a row nothing is written and the result stays false.
    if (!rs->eof()) {
        // The column holds a whole profile text, so it is read, changed in one key and written
        // back as a whole.
        QString profile = rs->value(column).toString();
        // The sign is dropped: a VB-style True of -1 is stored as 1.
        VBTools::SetProfileValue(profile, section, key, vb::Variant(qint16(qAbs(value))));
        if (DBTOOLS::RSEdit(rs.get(), 1)) {
            rs->setValue(column, vb::Variant(profile));
            // An empty stamp column means the table gets no change date; an empty server date is
            // written as Null.
            if (!stampColumn.isEmpty()) {
                const vb::Variant now = DBTOOLS::GetServerDatum();
                rs->setValue(stampColumn, now.isEmpty() ? vb::Variant::null() : now);
            }
            written = DBTOOLS::RSUpdate(rs.get(), 1);
        }
    }
    rs->close();
    return written;
}

}  // namespace

PartnerRegistry::PartnerRegistry()
{
    // The count goes up before the early return, so that the destructor's decrement balances for
    // nested guards too. Only the guard that finds 0 goes on; the others keep an empty m_scope.
    if (g_guardDepth++ > 0)
        return;
    m_scope.emplace(g_partnerTabs);
    // Has to follow the switch above, because the bound asked for is that of the registry now in
    // place. Later guards find it large enough and keep its definitions.
    if (DBTOOLS::GetTabUpperBound() < RegistryUpperBound)
        DBTOOLS::InitTabRegistry(RegistryUpperBound);
}

PartnerRegistry::~PartnerRegistry()
{
    // Does nothing for a nested guard, whose m_scope is empty. The outermost guard must die last,
    // as it does for local variables; otherwise the inner ones would go on without the partner
    // registry.
    m_scope.reset();
    --g_guardDepth;
}

void RegisterHygieneTables()
{
    PartnerRegistry partner;
    // Usage mask shared by these tables; only KVR_INVENTAR has another, 104.
    const QList<int> m = {102};
    registerTable(1, "KVR_KLINIKDATEN", "KL_", "KLINIK_HID", 1, true, m);
    registerTable(88, "KVR_SERVICEPROTOKOLL", "SPK_", "SERVICEPROTOKOLL_HID", 0, true, m);
    registerTable(64, "KVR_MQUNIQUE", "MQ_", "MQUNIQ_HID", 0, false, m);
    registerTable(2, "KVR_STATION", "STA_", "STATION_HID", 2, true, m);
    registerTable(7, "KVR_MATERIAL", "MAT_", "MATERIAL_HID", 7, true, m);
    registerTable(13, "KVR_PERSONAL", "PER_", "PERSONAL_HID", 13, true, m);
    registerTable(17, "KVR_KUNDEN", "KD_", "KUNDEN_HID", 0, true, m);
    registerTable(15, "KVR_FACHBEREICH", "FB_", "FB_HID", 15, true, m);
    registerTable(16, "KVR_SAAL", "SAA_", "SAAL_HID", 16, true, m);
    registerTable(6, "KVR_DIAGNOSEN", "DIA_", "DIAGNOSE_HID", 6, true, m);
    registerTable(12, "KVR_OPSTAMM", "OPS_", "OPSTAMM_HID", 38, true, m);
    registerTable(66, "KVR_AUFNAHME", "AFN_", "AUFNAHME_HID", 0, true, m);
    registerTable(57, "KVR_OP", "OP_", "OP_HID", 31, true, m);
    registerTable(51, "KVR_MICROBIOLOGIE", "MB_", "MICRO_HID", 32, true, m);
    registerTable(52, "KVR_ERGEBNIS", "EG_", "ERGEBNIS_HID", 37, true, m);
    registerTable(53, "KVR_HISTORY", "HIS_", "HISTORY_HID", 33, true, m);
    registerTable(58, "KVR_INFDIAG", "ID_", "INFDIAG_HID", 34, true, m);
    registerTable(69, "KVR_TERMIN", "TER_", "TERMIN_HID", 56, true, m);
    registerTable(59, "KVR_BEWERTUNG", "BW_", "BEWERT_HID", 35, true, m);
    registerTable(60, "KVR_FOLLOWUP", "FU_", "FOLLOWUP_HID", 0, true, m);
    registerTable(5, "KVR_ERREGER", "ER_", "ERREGER_ID", 5, true, m);
    registerTable(24, "KVR_MICROMETH", "MM_", "MICROMETH_ID", 25, true, m);
    registerTable(100, "KVR_INVENTAR", "IN_", "STERI_ID", 100, true, {104});
    registerTable(307, "KVR_OPLISTRULES", "OPL_", "OPLISTRULES_HID", 0, true, m);
    // Must come after the registrations: the clinic row is found through the name of table 1. The
    // guard above is still alive, so the one taken inside is a nested one.
    LoadClientSettings();
}

void RegisterLaborTables()
{
    PartnerRegistry partner;
    // Three usage masks: the first two differ only in flag 106, while the order and result tables
    // carry 103 alone.
    const QList<int> all = {103, 105, 106, 107};
    const QList<int> list = {103, 105, 107};
    const QList<int> own = {103};
    registerTable(1001, "ANFORDERUNG", "ANO_", "ANFORDERUNGLAB_ID", 1001, true, all, "ANF-", "Anforderung");
    registerTable(1003, "LABORGRUPPE", "LGR_", "GRUPPENLAB_ID", 1003, true, all, "LGR-", "Laborgruppen");
    registerTable(1005, "LABPARAMETER", "LBP_", "PARAMETERLAB_ID", 1005, true, all, "LBP-", "Parameter");
    registerTable(1004, "LABORFORMULAR", "LFO_", "FORMULARLAB_ID", 1004, true, list, "LFO-", "Laborformular");
    registerTable(1002, "ANFORDERART", "ANA_", "ANFORDERARTLAB_ID", 1002, true, list, "ANA-", "Anforderungsart");
    registerTable(1007, "AUFTRAG", "LAU_", "AUFTRAGLABOR_ID", 1007, true, own, "AFT-", "Auftrag");
    registerTable(1008, "AUFANFORDERUNG", "AAF_", "AUFANFORDERLABOR_ID", 1008, true, own, "AAF-",
                  "Auftragsanforderung");
    registerTable(1009, "LABORERGEBNIS", "LER_", "ERGEBNISLABOR_ID", 1009, true, own, "LER-", "Ergebnisse");
    registerTable(1010, "PARAMETERGRUPPEN", "PAG_", "GRUPPENPARAMLAB_ID", 1010, true, list, "PAG-");
    registerTable(1006, "GRUPPENSICHTEN", "SIC_", "GRUPPENSICHTLAB_ID", 1006, true, all);
}

void RegisterCaseTables()
{
    PartnerRegistry partner;
    const QList<int> m = {102};
    // The patient's key is the case number the hospital system hands over.
    registerTable(50, "KVR_PATIENT", "PAT_", "PATIENT_ID", 50, false, m);
    registerTable(72, "KVR_ISOLIERUNG", "ISO_", "ISOLIERUNG_HID", 0, true, m);
    registerTable(75, "KVR_KONTAKT", "KON_", "KONTAKT_HID", 0, true, m);
    registerTable(101, "KVR_DEVICE", "DEV_", "DEVICE_HID", 0, true, m);
    registerTable(313, "KVR_SCREENING", "SCR_", "SCREENING_HID", 0, true, m);
}

void LoadClientSettings()
{
    PartnerRegistry partner;
    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // With the hygiene database switched off, both values are put back to their neutral state
    // without a query.
    if (!defaults.DBKandorHygiene) {
        defaults.KundenNummer = 0;
        defaults.MandantVersion = false;
        return;
    }
    DBTOOLS::RecordsetPtr rs;
    // On a failed open or an empty table the user gets a message and both defaults keep their
    // former values.
    if (!openClinic(rs, false) || !rs) {
        LanguageBas::ShowMsg(2358);
        return;
    }
    if (rs->eof()) {
        LanguageBas::ShowMsg(2357);
    } else {
        defaults.KundenNummer = rs->value(u"KL_RECID").toLong();
        const vb::Variant setting = rs->value(u"KL_SETTING");
        // Either key is enough: a non-zero "MultiClient" or a non-zero "Labor" makes this a
        // multi-client installation.
        defaults.MandantVersion = vb::Val(VBTools::GetProfileValue(setting, QStringLiteral("Function"),
                                                                   QStringLiteral("MultiClient"))) != 0 ||
                                  vb::Val(VBTools::GetProfileValue(setting, QStringLiteral("Function"),
                                                                   QStringLiteral("Labor"))) != 0;
    }
    rs->close();
}

qint32 GetKlinikNummer(qint32 &client)
{
    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // Loading has to precede the return, since it also sets MandantVersion. While the number stays
    // 0, each call tries again.
    if (defaults.KundenNummer == 0)
        LoadClientSettings();
    // The caller's client counts only in a multi-client installation; otherwise the clinic's own
    // number replaces it. The argument itself is not changed.
    return defaults.MandantVersion ? client : defaults.KundenNummer;
}

QString GetCodeColumn(qint32 kind)
{
    static const std::array<const char *, 4> columns = {"CODE", "IMPORT", "EXPORT", "KL"};
    // The range is checked before the index is used: kind 1 gives "IMPORT", while -1 or 4 gives an
    // empty string.
    return kind >= 0 && kind < 4 ? QString::fromLatin1(columns[size_t(kind)]) : QString();
}

std::optional<qint32> ReadNoInfectionId()
{
    PartnerRegistry partner;
    // Only a non-zero number is kept. The query filters by KundenNummer, which this routine does
    // not load itself.
    if (g_noInfectionId == 0) {
        // Read here rather than through GetFieldValue, which gives its
        // default for a refused read as for a missing row.
        const QString prefix = DBTOOLS::GetTabPrefix(ClinicTable);
        SQLDefinition q = detail::serverBuilder();
        q.SQL(QStringLiteral("SELECT ") + prefix + QStringLiteral("NOINFECTION FROM ") +
              DBTOOLS::GetTabName(ClinicTable) + QStringLiteral(" WHERE ") + prefix +
              QStringLiteral("RECID = %1").arg(GLOBAL::ProjektDefaults().KundenNummer));
        DBTOOLS::RecordsetPtr rs;
        // A refused read leaves the cache at 0 and returns nothing, so callers can tell it from a
        // missing entry.
        if (!detail::openSnapshot(rs, q))
            return std::nullopt;
        // A missing row counts as 0 and so leads to message 2356, just like an entry that is not
        // set.
        const vb::Variant value = rs->eof() ? vb::Variant(0) : rs->value(0);
        rs->close();
        g_noInfectionId = qint32(vb::Val(value.toString()));
        if (g_noInfectionId == 0)
            LanguageBas::ShowMsg(2356);
    }
    return g_noInfectionId;
}

qint32 GetNoInfectionId()
{
    // Merges "refused" and "not set" into 0; a caller that must tell them apart uses
    // ReadNoInfectionId.
    return ReadNoInfectionId().value_or(0);
}

void LoadVersionTexts()
{
    PartnerRegistry partner;
    const vb::Variant setting = DBTOOLS::GetFieldValue(vb::Variant(ClinicTable), QStringLiteral("SETTING"),
                                                       GLOBAL::ProjektDefaults().KundenNummer, vb::Variant(QString()));
    // Starts from an empty collection on every load. It exists from here on even if the setting
    // turns out empty, so GetVersionText does not load again.
    g_versionTexts.emplace();
    // One code system: its version names, the prefix for profile and collection keys, its profile
    // section, and the offsets at which its versions are numbered.
    struct Versions {
        const char *names;
        const char *prefix;
        const char *section;
        std::array<int, 3> bases;
    };
    // The position in the name list is part of the version number, so names may only be appended.
    // The ICD list has one more entry before 2004, which its bases make up for: OPS 2004 is 98 + 3
    // and ICD 2004 is 97 + 4, both 101.
    static const std::array<Versions, 2> kinds = {{
        {"|1.1|2.0|2.1|2004|2005|2006|2007|2008|2009|2010|2011|2012|2013|2014|2015", "NORVEX_OPS_",
         "NorvexVersionICPM", {0, 98, 149}},
        {"|Neutral| ICD 9| ICD 10| ICD 10-V2| ICD 2004| ICD 2005| ICD 2006| ICD 2007| ICD 2008| ICD 2009| ICD 2010"
         "| ICD 2011| ICD 2012| ICD 2013| ICD 2014| ICD 2015",
         "NORVEX_ICD_", "NorvexVersionICD", {0, 97, 148}},
    }};
    for (const Versions &kind : kinds) {
        const QString prefix = QString::fromLatin1(kind.prefix);
        // The lists start with "|", so the empty first piece is cut off. The blank in " ICD 9"
        // stays and is part of the profile key.
        const QStringList names = QString::fromLatin1(kind.names).split(QLatin1Char('|')).mid(1);
        for (qsizetype j = 0; j < names.size(); ++j) {
            const QString text =
                VBTools::GetProfileValue(setting, QString::fromLatin1(kind.section), prefix + names.at(j));
            // Each text is filed under three numbers: OPS 2004 at position 3 gets NORVEX_OPS_3,
            // NORVEX_OPS_101 and NORVEX_OPS_152. The three ranges do not meet; if a changed base
            // made them overlap, the text added first would win.
            for (int base : kind.bases) {
                const QString key = (prefix + QString::number(base + j)).toUpper();
                if (!g_versionTexts->Exist(vb::Variant(key)))
                    g_versionTexts->Add(vb::Variant(key), vb::Variant(text));
            }
        }
    }
}

QString GetVersionText(qint16 table, qint16 version)
{
    if (!g_versionTexts)
        LoadVersionTexts();
    // Table 6 selects the ICD texts, any other number the OPS texts. Version 101 of table 6 looks
    // up NORVEX_ICD_101, the ICD 2004 text.
    const QString key =
        (QString::fromLatin1(table == 6 ? "NORVEX_ICD_" : "NORVEX_OPS_") + QString::number(version)).toUpper();
    const QString text = g_versionTexts->Exist(vb::Variant(key)) ? g_versionTexts->Item(vb::Variant(key)).toString()
                                                                  : QString();
    // An unknown version and a version without a text in the profile give the same placeholder.
    return text.isEmpty() ? QStringLiteral("n.n.b.") : text;
}

void OPEXPORTAUS()
{
    // Read at most once until ResetModuleState. With the hygiene database off, the switch stays at
    // 0.
    if (!GLOBAL::ProjektDefaults().DBKandorHygiene || g_opExportSwitch != 0)
        return;
    PartnerRegistry partner;
    qint32 value = 0;
    DBTOOLS::RecordsetPtr rs;
    // If the row cannot be read, value stays 0 and operations count as written.
    if (openClinic(rs, false) && rs) {
        if (!rs->eof())
            value = VBTools::GetProfileLong(rs->value(u"KL_SETTING"), QStringLiteral("NORVEXHYGIENE"),
                                            QStringLiteral("OPEXPORTAUS"), vb::Variant(0), vb::Variant(1));
        rs->close();
    }
    // Shifted by one because 0 already means "not read": a profile value of 1 becomes 2, anything
    // else 1.
    g_opExportSwitch = value == 1 ? 2 : 1;
}

int OperationExportSwitch()
{
    // Does not read the setting itself, so OPEXPORTAUS has to run first.
    return g_opExportSwitch;
}

bool SetHygieneFlag(qint16 value)
{
    PartnerRegistry partner;
    // The module's dynasets: the channel of statements without pass-through.
    DBTOOLS::Transaction transaction(0, false);
    if (!transaction.started())
        return false;
    // The program's own clinic table is named literally, because number 1 means KVR_KLINIKDATEN
    // while the guard lives. This write decides the result, and it also stamps KLI_SDAT.
    const bool first = writeProfileKey(QStringLiteral("SELECT * FROM KLINIKDATEN"), QStringLiteral("KLI_ZUSATZ"),
                                       QStringLiteral("INTERNES"), QStringLiteral("NORVEX_HYGIENE_FLAG"), value,
                                       QStringLiteral("KLI_SDAT"));
    // Leaves before the second write and without a commit.
    if (!first)
        return false;
    // The surveillance database's own copy; its outcome does not decide.
    writeProfileKey(QStringLiteral("SELECT * FROM KVR_KLINIKDATEN"), QStringLiteral("KL_SETTING"),
                    QStringLiteral("FUNCTION"), QStringLiteral("   "), value, QString());
    // Success is reported only after the commit; a failed one shows the engine's error number.
    if (!transaction.commit()) {
        DBTOOLS::ShowDBErrorNr(db::engine().errors().number(), 1);
        return false;
    }
    return true;
}

// Builds a key of fixed width: 8 characters of date, 10 of surname and 2 of first name. Match
// codes MEIER and ANNA, born on 5 March 1960, give "05031960MEIER_____AN".
QString MakePatientKey(const QString &surname, const QString &firstName, double birthDate, qint16 level)
{
    // A missing birth date (0) is replaced by day 1, so the key still has a date part.
    const double day = birthDate == 0 ? 1.0 : birthDate;
    // Level 4 is treated as level 0; the others go to MakeMatchCode unchanged.
    const qint16 matchLevel = level == 4 ? 0 : level;
    const QString date = vb::toQDate(day).toString(QStringLiteral("ddMMyyyy"));
    // Cut first, then padded with "_", so that short and empty names also fill their ten places.
    const QString last = VBTools::MakeMatchCode(surname, matchLevel).left(10).leftJustified(10, QLatin1Char('_'));
    const QString first = VBTools::MakeMatchCode(firstName, matchLevel).left(2).leftJustified(2, QLatin1Char('_'));
    return date + last + first;
}

QString CleanText(const vb::Variant &value)
{
    // Null gives an empty string and does not reach the match code.
    if (value.isNull())
        return QString();
    QString text = VBTools::MakeMatchCode(value.toString(), 3);
    // Runs on the match code's result and drops these characters without a blank in their place:
    // "A[1]" becomes "A1".
    for (const QChar c : {QChar(u'"'), QChar(u'\r'), QChar(u'\n'), QChar(u'['), QChar(u']'), QChar(u'{'), QChar(u'}')})
        text.remove(c);
    return text;
}

void ResetModuleState()
{
    // The registered tables, the guard count and the values in the project defaults are not
    // touched.
    g_noInfectionId = 0;
    g_versionTexts.reset();
    g_opExportSwitch = 0;
}

}  // namespace NorvexHygiene
