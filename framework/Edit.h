#pragma once

// The module Edit: the rich-text editor's entry points and the RTF text
// conversions of the whole program. Its routines are declared by topic in the
// headers below and all live in the namespace Edit.

#include "framework/EditConversions.h"
#include "framework/EditEditor.h"
#include "framework/EditKeys.h"
#include "framework/EditRTF.h"
