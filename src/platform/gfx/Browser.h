#pragma once
// Opening a web address in the system browser.
#include <string>

namespace brunthe {

class Browser {
public:
    // True for an http or https address with a host and no blanks or control
    // characters; anything else (file:, javascript:, a command...) is refused.
    static bool isWebAddress(const std::string& url);
    // Opens `url` in the system browser when a window is open; headless it is
    // only reported (an "openUrl" event). A refused address is logged and false.
    static bool open(const std::string& url);
    static int opened();  // addresses handed on so far (tests)
};

}  // namespace brunthe
