#pragma once

// The program-wide object store: it hands out the one object of each kind it
// keeps, created on first use and kept until ReleaseAll (program end, tests).
// The project defaults and the logged-in user join it as their classes arrive.

class CmdLineParameterCls;
class ProjektDefaultsCLS;

namespace GLOBAL {

// The command-line switches of this run.
CmdLineParameterCls &CmdLineParameter();

// The project defaults.
ProjektDefaultsCLS &ProjektDefaults();

// Drops every kept object; the next use creates a new one.
void ReleaseAll();

}  // namespace GLOBAL
