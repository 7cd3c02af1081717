#pragma once

// The database runtime module. Its routines are declared by topic in the
// headers below and all live in the namespace DBTOOLS.

#include "data/DBTOOLSRegistry.h"
#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSTrans.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSCatalog.h"
#include "data/DBTOOLSColumns.h"
#include "data/DBTOOLSIndexes.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSTables.h"
