// The promotion list the phone side hands over, as any bytes: read within its
// limits, every kept entry looked at. Nothing may crash, and what is kept must
// be what the tiles may use: at most kMaxEntries entries, each with a web
// address for its kind, every text within kMaxField.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "PromoList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brunthe;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PromoParse p = PromoList::parse(text, "fuzz");
    if (p.problems.size() > 32) std::abort();
    if (!p.table) return 0;
    if (p.table->nativeList.size() > PromoList::kMaxEntries) std::abort();
    for (const NativeListItem& e : p.table->nativeList) {
        const std::string& address = e.isIcon() ? e.icon : e.video;
        if (!PromoList::webAddress(address)) std::abort();
        for (const std::string* s : {&e.img, &e.id, &e.title, &e.desc, &e.open.url, &e.renderType})
            if (s->size() > PromoList::kMaxField) std::abort();
        (void)promoHashName(address);
    }
    return 0;
}
