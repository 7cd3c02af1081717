#include "util/Global.h"

#include <memory>

#include "util/CmdLineParameterCls.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

// One slot per kept object; nothing else runs concurrently, so the slots need no lock.
std::unique_ptr<CmdLineParameterCls> cmdLineParameter;
std::unique_ptr<ProjektDefaultsCLS> projektDefaults;

template <typename T>
T &kept(std::unique_ptr<T> &slot)
{
    if (!slot)
        slot = std::make_unique<T>();
    return *slot;
}

}  // namespace

namespace GLOBAL {

CmdLineParameterCls &CmdLineParameter()
{
    return kept(cmdLineParameter);
}

ProjektDefaultsCLS &ProjektDefaults()
{
    return kept(projektDefaults);
}

void ReleaseAll()
{
    cmdLineParameter.reset();
    projektDefaults.reset();
}

}  // namespace GLOBAL
