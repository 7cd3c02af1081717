/*
 * Keeps the shell's program-wide values in one structure, handed out by reference so that callers
 * read and write the same copy.
 */
#include "shell/ShellState.h"

#include "util/ShellServices.h"

namespace shell {

namespace {
struct State {
    KlinikDatenRec klinik;
    qint16 klinikTyp = 0;
    QString aktuelle;
    bool developer = false;
};
State &state()
{
    // Built on first use, so it is ready whenever it is called.
    static State s;
    return s;
}
}  // namespace

KlinikDatenRec &KlinikDaten()
{
    return state().klinik;
}

void PublishKlinikDaten()
{
    // Copies the values, so a later change needs another call.
    const KlinikDatenRec &k = state().klinik;
    util::ShellServices &s = util::ShellServices::instance();
    s.clinic.insert(QStringLiteral("BEZEICH"), k.BEZEICH);
    s.clinic.insert(QStringLiteral("NAME2"), k.NAME2);
    s.clinic.insert(QStringLiteral("STRASSE"), k.STRASSE);
    s.clinic.insert(QStringLiteral("PLZ"), k.PLZ);
    s.clinic.insert(QStringLiteral("ORT"), k.ORT);
    s.clinic.insert(QStringLiteral("DBVERSION"), QString::number(k.DBVERSION));
}

qint16 &KlinikTyp()
{
    return state().klinikTyp;
}

QString &AktuelleDatenbank()
{
    return state().aktuelle;
}

bool &Entwicklermodus()
{
    return state().developer;
}

void ResetShellState()
{
    // Assigns over the same object; references handed out earlier stay valid.
    state() = State();
}

}  // namespace shell
