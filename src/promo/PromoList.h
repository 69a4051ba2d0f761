#pragma once
// The promotion list: the JSON text the phone side's service library gives,
//   {"code": 0, "data": {"nativeList": [entry, ...]}, "message": "", "md5": ""}
// with entries of text fields (an "open" object of three texts among them).
// Read within limits: a text over kMaxBytes or nested deeper than kMaxDepth is
// no list; an entry that is not an object, lacks a web address for its kind or
// has more than kMaxEntries before it is left out; a field of the wrong type
// reads as empty. Each problem is a message naming the source, the entry and
// the field. Header and source stand alone (a fuzz target builds them by themselves).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brunthe {

struct Open {
    std::string param, type, url;
};

struct NativeListItem {
    std::string img, package, adClick, icon, extraParam, video, title, adShow, size, logo, id, renderType;
    Open open;
    std::string desc;

    // "icon" in any letter case; every other kind is a video entry.
    bool isIcon() const;
};

struct XyxTable {
    std::int64_t code = 0;
    std::vector<NativeListItem> nativeList;
    std::string message, md5;
};

struct PromoParse {
    std::optional<XyxTable> table;  // none: the text is no promotion list
    std::vector<std::string> problems;
};

class PromoList {
public:
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    static constexpr int kMaxDepth = 6;
    static constexpr std::size_t kMaxEntries = 64;
    static constexpr std::size_t kMaxField = 2048;

    static PromoParse parse(std::string_view text, const std::string& source);
    // An address the game may fetch: http:// or https://, printable ASCII, no spaces.
    static bool webAddress(const std::string& address);
};

// The fixed 32-bit hash (FNV-1a) of a text, as a decimal number: the cache's file names.
std::uint32_t promoHash(std::string_view text);
std::string promoHashName(std::string_view text);

}  // namespace brunthe
