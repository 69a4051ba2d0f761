/*
 * Turns the JSON text of a promotion list into a table and hashes addresses into file names. The
 * parser works from the outside in: size and nesting first, then the shape of the document, then
 * one entry at a time. A wrong shape ends it with no table, while a problem inside an entry costs
 * only that field or that entry. Findings go through the reader into the result, so a table can
 * come back together with problems.
 */
#include "PromoList.h"

#include <cctype>

#include "JsonLimits.h"

namespace brunthe {

namespace {

using nlohmann::json;

// Holds references to the source name and to the result's problem list, so it must not outlive the
// parse that made it.
struct Reader {
    const std::string& source;
    std::vector<std::string>& problems;

    void problem(const std::string& where, const std::string& what) {
        // From the 33rd message on, problems are dropped, which bounds the output of a badly
        // broken list.
        if (problems.size() < 32) problems.push_back(source + ": " + where + ": " + what);
    }
    std::string text(const json& obj, const char* field, const std::string& where) {
        auto it = obj.find(field);
        // A missing or null field is normal and stays silent; a wrong type or an overlong text
        // also reads as empty but is reported.
        if (it == obj.end() || it->is_null()) return {};
        if (!it->is_string()) {
            problem(where + "." + field, "not a text; read as empty");
            return {};
        }
        std::string s = it->get<std::string>();
        if (s.size() > PromoList::kMaxField) {
            problem(where + "." + field, "longer than " + std::to_string(PromoList::kMaxField) + "; read as empty");
            return {};
        }
        return s;
    }
};

}  // namespace

// "Icon" and "ICON" match, "icons" already fails on its length. The cast matters because
// std::tolower is undefined for negative char values.
bool NativeListItem::isIcon() const {
    if (renderType.size() != 4) return false;
    const char* icon = "icon";
    for (size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(renderType[i])) != icon[i]) return false;
    return true;
}

bool PromoList::webAddress(const std::string& a) {
    if (a.rfind("http://", 0) != 0 && a.rfind("https://", 0) != 0) return false;
    if (a.size() > kMaxField) return false;
    for (unsigned char ch : a)
        if (ch <= 0x20 || ch >= 0x7F) return false;
    return true;
}

PromoParse PromoList::parse(std::string_view text, const std::string& source) {
    PromoParse out;
    Reader r{source, out.problems};
    if (text.size() > kMaxBytes) {
        r.problem("list", "longer than " + std::to_string(kMaxBytes) + " bytes");
        return out;
    }
    json doc = parseJsonWithin(text, kMaxBytes, kMaxDepth);
    // The discarded state must be tested here because the parser reports bad text that way; each
    // early return leaves the table unset.
    if (doc.is_discarded() || !doc.is_object()) {
        r.problem("list", "not a JSON object (or nested deeper than " + std::to_string(kMaxDepth) + ")");
        return out;
    }
    auto data = doc.find("data");
    if (data == doc.end() || !data->is_object()) {
        r.problem("data", "missing or not an object");
        return out;
    }
    auto list = data->find("nativeList");
    if (list == data->end() || !list->is_array()) {
        r.problem("data.nativeList", "missing or not a list");
        return out;
    }
    XyxTable t;
    if (auto c = doc.find("code"); c != doc.end()) {
        if (c->is_number_integer())
            t.code = c->get<std::int64_t>();
        else
            r.problem("code", "not a whole number; read as 0");
    }
    t.message = r.text(doc, "message", "list");
    t.md5 = r.text(doc, "md5", "list");
    size_t i = 0;
    for (const json& e : *list) {
        // The number counts positions in the source list, left-out entries included, so a message
        // points at the right entry of the text.
        std::string where = "data.nativeList[" + std::to_string(i++) + "]";
        // The limit counts kept entries: 70 entries with 10 left out still fit within 64.
        if (t.nativeList.size() >= kMaxEntries) {
            r.problem(where, "more than " + std::to_string(kMaxEntries) + " entries; the rest are left out");
            break;
        }
        if (!e.is_object()) {
            r.problem(where, "not an object; left out");
            continue;
        }
        NativeListItem item;
        item.img = r.text(e, "img", where);
        item.package = r.text(e, "package", where);
        item.adClick = r.text(e, "adClick", where);
        item.icon = r.text(e, "icon", where);
        item.extraParam = r.text(e, "extraParam", where);
        item.video = r.text(e, "video", where);
        item.title = r.text(e, "title", where);
        item.adShow = r.text(e, "adShow", where);
        item.size = r.text(e, "size", where);
        item.logo = r.text(e, "logo", where);
        item.id = r.text(e, "id", where);
        item.renderType = r.text(e, "renderType", where);
        item.desc = r.text(e, "desc", where);
        if (auto o = e.find("open"); o != e.end() && !o->is_null()) {
            if (o->is_object()) {
                item.open.param = r.text(*o, "param", where + ".open");
                item.open.type = r.text(*o, "type", where + ".open");
                item.open.url = r.text(*o, "url", where + ".open");
            } else {
                r.problem(where + ".open", "not an object; read as empty");
            }
        }
        // A reference into the item, so it has to be checked before the item is moved into the
        // list.
        const std::string& address = item.isIcon() ? item.icon : item.video;
        if (!webAddress(address)) {
            r.problem(where + (item.isIcon() ? ".icon" : ".video"), "no http or https address; left out");
            continue;
        }
        t.nativeList.push_back(std::move(item));
    }
    // Set only here, so a table means the whole shape was accepted. It may still hold no entries.
    out.table = std::move(t);
    return out;
}

std::uint32_t promoHash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    // Bytes are taken unsigned so that the hash is the same where char is signed; the product
    // wraps modulo 2^32. The text "a" gives 3826002220. Another result for the same address would
    // orphan the files already cached.
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 16777619u;
    }
    return h;
}

std::string promoHashName(std::string_view text) { return std::to_string(promoHash(text)); }

}  // namespace brunthe
