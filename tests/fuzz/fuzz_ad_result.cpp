// The phone side's result text, as any bytes: parsed, read through every
// accessor, and delivered to a waiting callback. Nothing may crash, and a text
// that does not parse must count as Failed with ecpm 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ADResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brunthe::Zk;
    std::string text(reinterpret_cast<const char*>(data), size);
    ADParam p = ADParam::Parse(text);
    ADResult r = p.GetResult();
    int ecpm = p.GetEcpm();
    (void)p.GetPositionName();
    (void)p.GetSid();
    (void)p.GetAgentName();
    (void)p.GetOpenType();
    (void)p.ToString();
    if (p.mDict.size() > 6 || p.mDict.empty()) std::abort();
    if (!p.wellFormed() && (r != ADResult::Failed || ecpm != 0)) std::abort();
    if (r == ADResult::NotReady) std::abort();  // only the service itself says NotReady
    return 0;
}
