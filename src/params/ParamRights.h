#pragma once

// The rights that guard the operator's actions on the exchange parameters.
namespace ParamRights {
inline constexpr int System = 61;          // system parameters, exchange clock, maintenance commands
inline constexpr int Extensions = 62;      // extension parameters
inline constexpr int Accounts = 63;        // account parameters, deposits and the account batch
inline constexpr int Trunks = 64;          // trunk parameters, the trunk batch, smart routes, trunk groups
inline constexpr int Prefixes = 65;        // prefix numbers
inline constexpr int DepositGrades = 66;   // deposit grades
inline constexpr int NightService = 67;    // night-service periods
inline constexpr int DiscountPeriods = 68; // discount periods
inline constexpr int VirtualRoutes = 69;   // virtual routes and a direction prefix
inline constexpr int Tariffs = 76;         // the exchange's tariff table
inline constexpr int Destinations = 77;    // destinations of call records
} // namespace ParamRights
