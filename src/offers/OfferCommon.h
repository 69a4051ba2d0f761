#pragma once
// What the offers share (Offers.cpp): each offer component has a file of its own.
#include <string>

#include <nlohmann/json.hpp>

#include "ADResult.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe::offers {

void show(const Ref<GameObject>& o, bool on);
bool adReady(const std::string& position);
// An "offer" event: {"offer", "result"} and what `extra` adds.
void offerEvent(const char* offer, Zk::ADResult r, nlohmann::json extra = nlohmann::json::object());

}  // namespace brunthe::offers
