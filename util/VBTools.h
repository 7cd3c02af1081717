#pragma once

// The program-wide helper module. Its routines are declared by topic in the
// headers below and all live in the namespace VBTools.

#include "util/VBToolsText.h"
