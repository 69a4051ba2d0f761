#pragma once
// The bridge to the publisher's service library on a phone: calls by method name
// go to the library's static bridge class or, when the library has none, to the
// current activity; replies come back later as engine messages (Messages.h).
// A phone build installs a transport that reaches the real library; the
// desktop and the tests install a simulated phone side.
#include <string>
#include <variant>
#include <vector>

namespace brunthe {

// An argument or a reply: none, a bool, an int or a text.
using PhoneValue = std::variant<std::monostate, bool, int, std::string>;

class PhoneTransport {
public:
    enum class Target { BridgeClass, Activity };
    virtual ~PhoneTransport() = default;
    // Whether the library's static bridge class exists under this path.
    virtual bool hasClass(const std::string& classPath) const = 0;
    // A call by method name with its arguments in declared order; none for a
    // call without a result.
    virtual PhoneValue call(Target target, const std::string& method, const std::vector<PhoneValue>& args) = 0;
};

class Phone {
public:
    // The current activity's transport; none when nothing is installed.
    static PhoneTransport* transport();
    static void setTransport(PhoneTransport* transport);
};

}  // namespace brunthe
