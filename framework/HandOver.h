#pragma once

// The program-wide hand-over values that the main window and the forms set for
// the next form: the plan kind, the plan-work flags, the print dialog's first
// topic, the look-up caller code with the code handed back, and the rich text
// that a plan editor hands to the standard-text form.

#include <QString>

namespace framework {

struct HandOverValues {
    int PlanungsArt = 0;           // 1 area plans, 2 leaflets, 3 care standards, 4 reprocessing
    bool IstHygieneplan = false;   // spelt IstHygienePlan in the print layer
    bool IstPflegeStandard = false;
    bool IstAufbereitung = false;
    int DruckVorauswahl = 0;       // the print dialog's topic chosen first (DruckThemaIndex)
    int TabCallBackCode = 0;       // caller code of an open look-up
    QString TabCallBackText;       // code that the look-up form hands back
    QString StdTextVorgabe;        // rich text for a new standard text (code 99)
};

// The one set of values; tests reset it with ResetHandOver().
HandOverValues &HandOver();
void ResetHandOver();

}  // namespace framework
