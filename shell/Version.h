#pragma once

// The program's version, as the workstation record and the login log show it.
namespace shell {
inline constexpr int VersionMajor = 6;
inline constexpr int VersionMinor = 0;
inline constexpr int VersionRevision = 5;
}  // namespace shell
