#pragma once
// Stand-in for the publisher service's channel query until the service bridge
// exists: reports the empty channel unless set (the runner's --channel).
#include <string>

namespace brunthe {

class ChannelStandIn {
public:
    static std::string getChannel();
    static void setChannel(const std::string& channel);
};

// The two channel literals the game compares with (exact, case-sensitive).
inline constexpr const char* kChannelOppo = "oppo";
inline constexpr const char* kChannelVivo = "vivo";

// Title text for a channel: "Velkor" for "oppo", else "Brunthe".
std::string titleForChannel(const std::string& channel);

}  // namespace brunthe
