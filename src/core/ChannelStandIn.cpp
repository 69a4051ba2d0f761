/*
 * Holds one process-wide channel text, empty until set, and maps a channel to its title.
 */
#include "ChannelStandIn.h"

namespace brunthe {

namespace {
// Built on first use, so static initialisers may call it too.
std::string& channelText() {
    static std::string s;
    return s;
}
}  // namespace

std::string ChannelStandIn::getChannel() { return channelText(); }

void ChannelStandIn::setChannel(const std::string& channel) { channelText() = channel; }

std::string titleForChannel(const std::string& channel) { return channel == kChannelOppo ? "Velkor" : "Brunthe"; }

}  // namespace brunthe
