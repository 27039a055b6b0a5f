#pragma once

// The rights that guard the operator's actions on the exchange parameters.
namespace ParamRights {
inline constexpr int System = 61;     // system parameters, exchange clock, maintenance commands
inline constexpr int Extensions = 62; // extension parameters
inline constexpr int Prefixes = 65;   // prefix numbers
inline constexpr int NightService = 67; // night-service periods
} // namespace ParamRights
