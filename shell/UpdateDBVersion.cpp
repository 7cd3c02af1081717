#include "shell/MeravoBASStart.h"

namespace MeravoBAS {

// Stands in until the schema upgrade lands: a current data database needs no
// step.
bool UpdateDBVersion()
{
    return true;
}

}  // namespace MeravoBAS
