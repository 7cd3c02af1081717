#pragma once

// The program-wide helper module. Its routines are declared by topic in the
// headers below and all live in the namespace VBTools.

#include "util/VBToolsText.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsScramble.h"
#include "util/VBToolsDates.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsProfile.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsSystem.h"
#include "util/VBToolsProtocol.h"
