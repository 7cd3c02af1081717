/*
 * Answers the framework's start-database interface by forwarding. Values come from the state in
 * ShellState, and opening, checking and reading are passed to DataInitialize. The class has no
 * data of its own, so a kind set here is at once seen by other users of the shell state.
 * InstallStartDatabase must run before the framework can reach this object.
 */
#include "shell/ShellStartDatabase.h"

#include "shell/DataInitializeStart.h"
#include "shell/ShellState.h"

namespace shell {

QHash<QString, QString> ShellStartDatabase::KlinikDaten() const
{
    // The qualifier is needed: unqualified, the name would find this member and call itself.
    const KlinikDatenRec &k = shell::KlinikDaten();
    return {
        {QStringLiteral("RECID"), QString::number(k.RECID)},
        {QStringLiteral("CODE"), k.CODE},
        {QStringLiteral("CODE_AS_STORED"), k.CODEAsStored},
        {QStringLiteral("BEZEICH"), k.BEZEICH},
        {QStringLiteral("NAME2"), k.NAME2},
        {QStringLiteral("STRASSE"), k.STRASSE},
        {QStringLiteral("PLZ"), k.PLZ},
        {QStringLiteral("ORT"), k.ORT},
        {QStringLiteral("TEL"), k.TEL},
        {QStringLiteral("FAX"), k.FAX},
        {QStringLiteral("ARZTLEIT"), k.ARZTLEIT},
        {QStringLiteral("LEITOARZT"), k.LEITOARZT},
        {QStringLiteral("HYGBEAUFTR"), k.HYGBEAUFTR},
        {QStringLiteral("HFK"), k.HFK},
        {QStringLiteral("INFO"), k.INFO},
        {QStringLiteral("SETTING"), k.SETTING},
    };
}

int ShellStartDatabase::KlinikTyp() const
{
    return shell::KlinikTyp();
}

void ShellStartDatabase::SetKlinikTyp(int kind)
{
    // Narrows to 16 bits: 70000 would become 4464.
    shell::KlinikTyp() = qint16(kind);
}

QString ShellStartDatabase::AktuelleDatenbank() const
{
    return shell::AktuelleDatenbank();
}

bool ShellStartDatabase::OpenStartDatabaseExclusive()
{
    return DataInitialize::OpenStartDatabaseExclusive();
}

bool ShellStartDatabase::ReopenDataDatabase()
{
    return DataInitialize::ReopenCurrentDataDatabase();
}

bool ShellStartDatabase::CheckStartDB(bool reload)
{
    return DataInitialize::CheckStartDB(reload);
}

bool ShellStartDatabase::ReadKlinikDaten()
{
    return DataInitialize::ReadClinicRecord();
}

void InstallStartDatabase()
{
    // Static, because the framework is handed a pointer to it.
    static ShellStartDatabase start;
    framework::StartDatabase::install(&start);
}

}  // namespace shell
