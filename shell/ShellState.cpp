#include "shell/ShellState.h"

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
    static State s;
    return s;
}
}  // namespace

KlinikDatenRec &KlinikDaten()
{
    return state().klinik;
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
    state() = State();
}

}  // namespace shell
