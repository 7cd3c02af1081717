/*
 * Keeps one database row per workstation and program in memory and writes user activity as single
 * INSERT statements. Load finds or creates the row and hands its directories and window positions
 * to the shared ProjektDefaults object, where they live while the program runs. Options changes
 * the setting text in memory and notes the key; Save then reads the row again and merges the noted
 * keys into it. Load has to run before Save, because the row is looked up by the Name and Programm
 * that Load fills in. The activity log takes its workstation key from the same singleton.
 */
#include "shell/ArbeitsPlatzCls.h"

#include <QDateTime>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "shell/DataInitializeStart.h"
#include "shell/NetworkTools.h"
#include "shell/ShellState.h"
#include "shell/User.h"
#include "shell/Version.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsDates.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsProfile.h"
#include "util/VBToolsSystem.h"

namespace {

// The workstation and activity-log tables are not part of this system's
// schema (nor of the table registry, so their logical name ARBEITSPLATZ_HID
// does not expand); these are the physical names they would have.
const QString WorkstationTable = QStringLiteral("MV_ARBEITSPLATZ");
const QString WorkstationPrefix = QStringLiteral("ARP_");
const QString LogTable = QStringLiteral("MV_USERLOG");
const QString DefDirSection = QStringLiteral("Default Directory");

// The record's dates are date serials held as doubles, and 0 stands for no date yet.
double now()
{
    return vb::fromDateTime(win::Clock::instance().now());
}

QString quoted(const QString &text)
{
    return DBTOOLS::SQLString(text, false, false, true);
}

// One switch for the whole process, not per record. While it is off, CheckProgrammVersion answers
// true without touching the database.
bool versionTestSwitch = false;

// The product id is part of the row's identity, so two programs on one machine keep separate rows.
qint16 productId()
{
    return qint16(VBTools::GetGlobalValue(VBTools::GVProduktID).toLong());
}

}  // namespace

// ---- ArbeitsPlatzCls ----

ArbeitsPlatzCls &ArbeitsPlatzCls::instance()
{
    static ArbeitsPlatzCls record;
    return record;
}

void ArbeitsPlatzCls::reset()
{
    versionTestSwitch = false;
    // The object is assigned over in place, so references taken from instance() stay valid but see
    // an empty record until the next Load.
    instance() = ArbeitsPlatzCls();
}

bool ArbeitsPlatzCls::UpdateCheck() const
{
    // At 419 Load only marks the record as new and Save returns false; at 420 both go on to the
    // table.
    return shell::KlinikDaten().DBVERSION >= 420;
}

QString ArbeitsPlatzCls::ProgrammVersion()
{
    // The revision is padded to two digits: 4, 2 and 7 give "4.2.07". CheckProgrammVersion
    // compares versions with the dots taken out, and without the padding 4.2.7 would become 427
    // and no longer line up with 4210 for 4.2.10.
    return QStringLiteral("%1.%2.%3")
        .arg(shell::VersionMajor)
        .arg(shell::VersionMinor)
        .arg(shell::VersionRevision, 2, 10, QLatin1Char('0'));
}

QString ArbeitsPlatzCls::IPAdresse() const
{
    return NetworkTools::GetIPAdresse();
}

void ArbeitsPlatzCls::SetClientID()
{
    // The key is negated: row 17 gives client id -17. Before Load has found a row, Key is 0 and so
    // is the id.
    VBTools::SetGlobalValue(VBTools::GVClientID, vb::Variant(qint32(-Key)));
    VBTools::SetGlobalValue(VBTools::GVClientName, vb::Variant(Name));
}

void ArbeitsPlatzCls::LastUser(const QString &user)
{
    // The fields change before Save and keep their values when it returns false, so LastUser()
    // gives the new name even where the table is not used.
    m_lastUser = user;
    m_lastChange = now();
    // Must be tested before Save, which clears m_new.
    if (m_new) {
        m_firstUser = user;
        m_firstChange = m_lastChange;
    }
    Save(true);
}

QString ArbeitsPlatzCls::whereOfThis() const
{
    // Another workstation's row is known by its key alone. The own row is searched by name and
    // program, since its key is not known until it has been read.
    if (Other)
        return WorkstationPrefix + QStringLiteral("RECID=%1").arg(Key);
    return WorkstationPrefix + QStringLiteral("BEZEICH = ") + quoted(Name) + QStringLiteral(" AND ") +
           WorkstationPrefix + QStringLiteral("PROGRAMM = %1").arg(Programm);
}

void ArbeitsPlatzCls::Load(qint32 otherKey)
{
    if (!UpdateCheck()) {
        m_new = true;
        return;
    }
    DataInitialize::InitArbeitsplatzDaten();
    m_prefix = WorkstationPrefix;
    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // The upper-case name is the search value for the row, so it has to be formed the same way at
    // each start.
    Name = vb::UCase(VBTools::GetWorkstationName(false));
    if (Name.isEmpty())
        Name = QStringLiteral("LOKAL");
    // A second running copy gets a row of its own: "PC7" becomes "PC7 2", and the two do not
    // overwrite each other's settings.
    if (defaults.SecondTimeAplication)
        Name += QStringLiteral(" 2");
    Programm = productId();
    // Other and, for a foreign row, Key have to be set before whereOfThis builds the condition
    // from them.
    Other = otherKey != 0;
    if (Other)
        Key = otherKey;
    DBTOOLS::RecordsetPtr rs;
    const QString sql = QStringLiteral("SELECT * FROM ") + WorkstationTable + QStringLiteral(" WHERE ") + whereOfThis();
    // A failed open is not the same as an empty result: it ends here, so a read error does not
    // lead to an INSERT.
    if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode()))
        return;
    auto text = [&](const char *field) {
        return DBTOOLS::NoNull(rs->value(WorkstationPrefix + QLatin1String(field))).toString();
    };
    if (rs && !rs->eof()) {
        Key = rs->value(u"ARP_RECID").toLong();
        PCName = text("SERVERNAME");
        Port = text("PORT");
        m_position = text("POSITION");
        m_options = text("SETTING");
        m_lastUser = text("LASTUSER");
        m_firstUser = text("FIRSTUSER");
        m_lastChange = VBTools::DateOrZero(rs->value(WorkstationPrefix + QStringLiteral("LASTCHANGE")));
        m_firstChange = VBTools::DateOrZero(rs->value(WorkstationPrefix + QStringLiteral("FIRSTCHANGE")));
        // Name and Programm were filled with this session's values above, so a foreign row
        // replaces them with its own. It leaves ProjektDefaults alone, because those settings
        // belong to the running session.
        if (Other) {
            Programm = qint16(rs->value(WorkstationPrefix + QStringLiteral("PROGRAMM")).toLong());
            Name = text("BEZEICH");
        } else {
            const QString dir = VBTools::GetProfileValue(vb::Variant(m_options), QStringLiteral("Editor"),
                                                         QStringLiteral("DefaultDir"));
            // An empty entry falls back to the folder GetPfad(1).
            defaults.EditorDefaultPath = vb::Variant(dir.isEmpty() ? DataInitialize::GetPfad(1) : dir);
            // DefaultPath holds the text of the whole directory section, not one path;
            // OptionsDefDirectory looks up its keys in it.
            defaults.DefaultPath = vb::Variant(VBTools::GetProfileSection(vb::Variant(m_options), DefDirSection, true));
            defaults.PositionSetting = vb::Variant(m_position);
        }
        // Taken after the defaults are filled, so the fallback folder counts as read and Save does
        // not write it into the row as a change.
        m_read = {m_options, m_position, Port, defaults.EditorDefaultPath.toString()};
        m_changedKeys.clear();
        // A row can exist without a first user; it still counts as new.
        m_new = m_firstUser.isEmpty();
        const QString version =
            VBTools::GetProfileValue(vb::Variant(m_options), QStringLiteral("System"), QStringLiteral("Version"));
        // A program update shows here: with "4.2.07" stored and "4.2.08" running, the own row is
        // stamped again. m_read must be filled by now, as Save compares against it.
        if (version != ProgrammVersion())
            Save(false);
    } else {
        rs.reset();
        m_new = true;
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        // The first arg call fills %1 to %4 together. Each later call fills the lowest number
        // left, so Programm has to come before the user.
        q.SQL(QStringLiteral("INSERT INTO %1 (%2BEZEICH, %2SERVERNAME, %2PROGRAMM, %2LASTUSER) VALUES (%3, %4, %5, %6)")
                  .arg(WorkstationTable, WorkstationPrefix, quoted(Name),
                       quoted(vb::UCase(win::Environment::instance().variable(QStringLiteral("COMPUTERNAME")))))
                  .arg(Programm)
                  .arg(quoted(m_lastUser)));
        if (DBTOOLS::ExecSQL(q.SQL(), DBTOOLS::PassThroughMode())) {
            // The new row's dates and first user go through the recordset,
            // which writes dates as each database wants them.
            if (m_lastChange == 0)
                m_lastChange = now();
            m_firstUser = m_lastUser;
            m_firstChange = m_lastChange;
            // The user save goes first: it writes the first-user columns only while m_new is set,
            // and each Save that reaches the row clears that flag.
            Save(true);
            Save(false);
            // The second pass finds the row just inserted and picks up the key the database gave
            // it.
            Load(0);
        }
    }
    DataInitialize::ExitArbeitsplatzDaten();
}

QString ArbeitsPlatzCls::withOwnChanges(const QString &stored, bool userSave) const
{
    // The base is the text stored now, not m_options. If A=1 and B=1 were read, another program
    // has since stored B=2 and this one set A=3, the result is A=3 and B=2.
    QString merged = stored;
    for (const QString &entry : m_changedKeys) {
        // The entry is split at its first line break. A key noted twice does no harm, because its
        // value comes from m_options and is the latest both times.
        const QString section = entry.section(QLatin1Char('\n'), 0, 0);
        const QString key = entry.section(QLatin1Char('\n'), 1);
        VBTools::SetProfileValue(merged, section, key,
                                 vb::Variant(VBTools::GetProfileValue(vb::Variant(m_options), section, key)));
    }
    // The directories are kept in ProjektDefaults and leave no trace in m_changedKeys, so they are
    // compared with the texts last read or written. A user save skips them, and a foreign row must
    // not receive this session's folders.
    if (!userSave && !Other) {
        const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
        const QString dirs = VBTools::GetProfileSection(defaults.DefaultPath, DefDirSection, false);
        if (dirs != VBTools::GetProfileSection(vb::Variant(m_read.options), DefDirSection, false))
            VBTools::SetProfileSection(merged, DefDirSection, dirs);
        if (defaults.EditorDefaultPath.toString() != m_read.editorDir)
            VBTools::SetProfileValue(merged, QStringLiteral("Editor"), QStringLiteral("DefaultDir"),
                                     defaults.EditorDefaultPath);
    }
    // A plain save of a foreign row leaves its version entry alone; otherwise it would claim that
    // this version runs there.
    if (userSave || !Other)
        VBTools::SetProfileValue(merged, QStringLiteral("System"), QStringLiteral("Version"),
                                 vb::Variant(ProgrammVersion()));
    return merged;
}

bool ArbeitsPlatzCls::Save(bool userSave)
{
    if (!UpdateCheck() || !DBTOOLS::IsConnected())
        return false;
    // The row is read again and written in one transaction, and only what
    // this program changed goes into it: an administrator's change of this
    // workstation's settings since the start stays.
    const QString position = Other ? m_position : GLOBAL::ProjektDefaults().PositionSetting.toString();
    // Needed outside the transaction, because the merged text becomes the record's own once the
    // write has succeeded.
    QString merged;
    const bool saved = DBTOOLS::InTransaction([&]() {
        DBTOOLS::RecordsetPtr rs;
        const QString sql =
            QStringLiteral("SELECT * FROM ") + WorkstationTable + QStringLiteral(" WHERE ") + whereOfThis();
        // A missing row makes the save fail; inserting one is left to Load.
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenDynaset, DBTOOLS::PassThroughMode()) || !rs || rs->eof())
            return false;
        merged = withOwnChanges(
            DBTOOLS::NoNull(rs->value(WorkstationPrefix + QStringLiteral("SETTING"))).toString(), userSave);
        // The row must be in edit mode before a column is set, and nothing is written until
        // RSUpdate.
        if (!DBTOOLS::RSEdit(rs.get()))
            return false;
        auto set = [&](const char *field, const vb::Variant &v) {
            rs->setValue(WorkstationPrefix + QLatin1String(field), v);
        };
        set("SETTING", vb::Variant(merged));
        // SETTING is written by both kinds of save. Beyond that, a user save touches the user
        // columns and a plain save touches port and position.
        if (userSave) {
            set("LASTUSER", vb::Variant(m_lastUser));
            set("LASTCHANGE", vb::Variant::date(m_lastChange));
            if (m_new) {
                set("FIRSTUSER", vb::Variant(m_firstUser));
                set("FIRSTCHANGE", vb::Variant::date(m_firstChange));
            }
        } else {
            // An unchanged port or position is left out, so a newer value in the row survives.
            if (Port != m_read.port)
                set("PORT", vb::Variant(Port));
            if (position != m_read.position)
                set("POSITION", vb::Variant(position));
        }
        return DBTOOLS::RSUpdate(rs.get());
    });
    m_new = false;
    if (!saved)
        return false;
    // From here on the record also shows what others had stored. After a failed save the noted
    // keys stay in the list, and the next Save tries them again.
    m_options = merged;
    m_read.options = merged;
    m_changedKeys.clear();
    // A user save did not write these columns. Refreshing the snapshot then would make a pending
    // port change look stored, and the next plain save would skip it.
    if (!userSave) {
        m_read.port = Port;
        m_read.position = position;
        m_read.editorDir = GLOBAL::ProjektDefaults().EditorDefaultPath.toString();
    }
    return true;
}

void ArbeitsPlatzCls::Options(const QString &section, const QString &key, const QString &defaultValue,
                              const QString &value)
{
    Q_UNUSED(defaultValue);
    // The directory section goes to ProjektDefaults, whatever its letter case. Other sections
    // change m_options, and the key is noted only if SetProfileValue returns true. Neither way
    // reaches the database before Save.
    if (section.compare(DefDirSection, Qt::CaseInsensitive) == 0)
        OptionsDefDirectory(key, value);
    else if (VBTools::SetProfileValue(m_options, section, key, vb::Variant(value)))
        m_changedKeys.append(section + QLatin1Char('\n') + key);
}

QString ArbeitsPlatzCls::Options(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (section.compare(DefDirSection, Qt::CaseInsensitive) == 0)
        return OptionsDefDirectory(key, defaultValue);
    const QString v = VBTools::GetProfileValue(vb::Variant(m_options), section, key);
    // An empty value counts as missing: a key stored empty with the default "A4" gives "A4".
    return v.isEmpty() && !defaultValue.isEmpty() ? defaultValue : v;
}

QString ArbeitsPlatzCls::OptionsDefDirectory(const QString &key, const QString &defaultValue) const
{
    const QString v = VBTools::GetProfileValue(GLOBAL::ProjektDefaults().DefaultPath, DefDirSection, key);
    return v.isEmpty() ? defaultValue : v;
}

void ArbeitsPlatzCls::OptionsDefDirectory(const QString &key, const QString &value)
{
    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    QString text = defaults.DefaultPath.toString();
    VBTools::SetProfileValue(text, DefDirSection, key, vb::Variant(value));
    defaults.DefaultPath = vb::Variant(text);
}

QString ArbeitsPlatzCls::PositionSetting() const
{
    return Other ? m_position : GLOBAL::ProjektDefaults().PositionSetting.toString();
}

void ArbeitsPlatzCls::PositionSetting(const QString &text)
{
    // For the own row this does nothing: its position is held in ProjektDefaults, and Save takes
    // it from there.
    if (Other)
        m_position = text;
}

bool ArbeitsPlatzCls::CheckProgrammVersion(qint16 programId, const QString &requiredVersion, int messageNumber,
                                           bool setFlag)
{
    if (!versionTestSwitch)
        return true;
    DBTOOLS::RecordsetPtr rs;
    // Only the first record is judged, and the descending order makes that the row changed last.
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2PROGRAMM = %3 ORDER BY %2LASTCHANGE DESC")
                            .arg(WorkstationTable, WorkstationPrefix)
                            .arg(programId);
    bool result = true;
    // A required version that is empty or has no dot, a failed open and a program without rows all
    // pass the test.
    if (!requiredVersion.isEmpty() && requiredVersion.contains(QLatin1Char('.')) &&
        DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode()) && rs && !rs->eof()) {
        const QString stored =
            VBTools::GetProfileValue(rs->value(WorkstationPrefix + QStringLiteral("SETTING")), QStringLiteral("System"),
                                     QStringLiteral("Version"));
        auto number = [](QString v) { return vb::Val(v.remove(QLatin1Char('.'))); };
        // A stored text without a usable version fails, and an equal version passes. Required
        // "4.2.10" against stored "4.2.07" compares 4210 with 4207 and fails.
        result = !(stored.isEmpty() || !stored.contains(QLatin1Char('.')) ||
                   number(requiredVersion) > number(stored));
        if (!result)
            LanguageBas::ShowMsg(messageNumber, 16);
    }
    rs.reset();
    // The result stays false after the rows are updated: this call still reports the old version,
    // and the next one finds the required version.
    if (!result && setFlag) {
        // Every row of that program gets the required version.
        const QString rows = QStringLiteral("SELECT * FROM %1 WHERE %2PROGRAMM = %3")
                                 .arg(WorkstationTable, WorkstationPrefix)
                                 .arg(programId);
        if (DBTOOLS::OpenRS(rs, rows, db::dbOpenDynaset, DBTOOLS::PassThroughMode()) && rs) {
            const QString column = WorkstationPrefix + QStringLiteral("SETTING");
            for (; !rs->eof(); rs->moveNext()) {
                QString setting = DBTOOLS::NoNull(rs->value(column)).toString();
                VBTools::SetProfileValue(setting, QStringLiteral("System"), QStringLiteral("Version"),
                                         vb::Variant(requiredVersion));
                if (!DBTOOLS::RSEdit(rs.get()))
                    break;
                rs->setValue(column, vb::Variant(setting));
                if (!DBTOOLS::RSUpdate(rs.get()))
                    break;
            }
        }
    }
    return result;
}

void ArbeitsPlatzCls::setVersionTestSwitch(bool on)
{
    versionTestSwitch = on;
}

// ---- UserLogCls ----

UserLogCls &UserLogCls::instance()
{
    static UserLogCls log;
    return log;
}

qint32 UserLogCls::Init(qint32 userType)
{
    // Goes into each entry written afterwards; until it is set, entries carry user type 0.
    m_userType = userType;
    return 0;
}

bool UserLogCls::LogActivityExt(qint32 logType, qint16 table, qint32 recid, const QString &text1,
                                const QString &text2, const QString &text3, const QString &extended,
                                const QString &user)
{
    Q_UNUSED(user);
    return WriteLogEntry(logType, table, recid, text1, text2, text3, extended, QString());
}

bool UserLogCls::LogActivity(qint32 logType, const QString &text1, const QString &text2, const QString &text3,
                             const QString &extended, const QString &user)
{
    // Table 0 and record 0 mark an entry that points to no particular record.
    return WriteLogEntry(logType, 0, 0, text1, text2, text3, extended, user);
}

bool UserLogCls::WriteLogEntry(qint32 logType, qint16 table, qint32 recid, const QString &text1,
                               const QString &text2, const QString &text3, const QString &extended,
                               const QString &user)
{
    const qint16 product = productId();
    // False here means skipped, but a failed INSERT gives false too, so a caller cannot tell them
    // apart.
    if (product == 21 || product == 30)
        return false;
    m_logText.clear();
    const UserCls &u = UserCls::instance();
    const QString who = user.isEmpty() ? u.Benutzer : user;
    // The activity log's columns, each with the table's prefix "ULG_".
    static const char *const columns[] = {"USER",  "USERKEY", "PROGRAMM", "USERTYPE",   "ACTIVITYKEY",
                                          "DATUM", "APKEY",   "TABELLE",  "TABELLEKEY", "VAR1",
                                          "VAR2",  "VAR3",    "EXTLOG"};
    QStringList names;
    for (const char *c : columns)
        names << QStringLiteral("ULG_") + QLatin1String(c);
    // Values and columns are matched by position alone, thirteen of each, so a new column needs
    // its value at the same place. The workstation key is 0 until Load has found a row.
    const QStringList values = {quoted(who),
                                QString::number(u.Nummer),
                                QString::number(product),
                                QString::number(m_userType),
                                QString::number(logType),
                                DBTOOLS::SQLString(QDateTime::currentDateTime().toString(Qt::ISODate)),
                                QString::number(ArbeitsPlatzCls::instance().Key),
                                QString::number(table),
                                QString::number(recid),
                                quoted(text1),
                                quoted(text2),
                                quoted(text3),
                                quoted(extended)};
    // All three parts go in with one arg call. Chained calls would search the inserted values
    // again and replace a "%1" that a user typed into a text.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(LogTable, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    return DBTOOLS::ExecSQL(sql, DBTOOLS::PassThroughMode(), false, true);
}
