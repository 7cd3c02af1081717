/*
 * Looks up the German name of a laboratory examination kind in a constant table of three name
 * forms by eight kinds.
 */
#include "data/DataInitialize.h"

namespace DataInitialize {

QString GetLaborArt(int number, int mode)
{
    static const char *const names[3][8] = {
        {"Steri", "Des", "Endo", "Umgebung", "Wasser", "MLW", "RLT", "Umwelt"},
        {"Steri", "Des", "Endo", "BAK", "PCB", "SBAK", "RLT", "UMW"},
        {"Sterilisation", "Desinfektion", "Endoskopie", "bakteriologische Untersuchung",
         "phy.-chem.- bakt. Untersuchung", "Standarduntersuchung (bakteriologische)", "RLT Anlagen",
         "Umweltuntersuchung"},
    };
    if (number < 1 || number > 8 || mode < 0 || mode > 2)
        return QString();
    // Kinds count from 1 but columns from 0: number 4 with mode 1 reads names[1][3], "BAK".
    return QString::fromUtf8(names[mode][number - 1]);
}

}  // namespace DataInitialize
