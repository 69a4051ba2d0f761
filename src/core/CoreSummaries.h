#pragma once
// Registers the runner's summary sections of the class-wide records
// ("BadLogic", "Sta", "CoinManager", "RAMMode"), every field under its own name.
namespace brunthe {

void registerCoreSummaries();

}  // namespace brunthe
