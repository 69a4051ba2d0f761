/*
 * Turns the phone side's result text into named fields and a typed result. Parse only splits and
 * stores; the meaning is read on demand, with GetResult and GetEcpm both asking wellFormed first,
 * so one bad field spoils the whole message: a result of "true" with an ecpm of "abc" gives Failed
 * and 0. The helpers at the top do the strict number and word checks and report a mismatch by
 * their return value.
 */
#include "ADResult.h"

#include <cctype>
#include <charconv>
#include <climits>

namespace brunthe::Zk {

namespace {

const char* const kFieldNames[] = {"positionName", "result", "ecpm", "sid", "agentName", "openType"};

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Decimal int with an optional sign, surrounding blanks allowed.
bool parseInt(const std::string& text, int& out) {
    std::string t = trimmed(text);
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars takes a leading minus but refuses a plus, so the plus is stepped over here.
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    long long v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    // p != e refuses trailing characters such as "12a"; the range test comes before the narrowing,
    // so 3000000000 is refused instead of wrapping.
    if (ec != std::errc() || p != e || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Only `a` is lowered, so `b` must be given in lower case.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

// -1: not a boolean word.
int parseBool(const std::string& text) {
    std::string t = trimmed(text);
    if (equalsIgnoringCase(t, "true")) return 1;
    if (equalsIgnoringCase(t, "false")) return 0;
    return -1;
}

}  // namespace

const char* resultName(ADResult r) {
    switch (r) {
        case ADResult::NotReady: return "NotReady";
        case ADResult::Success: return "Success";
        case ADResult::Failed: return "Failed";
    }
    return "Failed";
}

ADParam ADParam::Parse(const std::string& text) {
    ADParam p;
    size_t n = text.size();
    if (n > kMaxText) {
        n = kMaxText;
        p.cut_ = true;
    }
    size_t field = 0, begin = 0;
    // The end of the text closes the last field like a '#'. "home#true#120" has n = 13: cuts at i
    // = 4, 9 and 13 give "home", "true" and "120", and the other three names stay absent.
    for (size_t i = 0; i <= n && field < 6; ++i) {
        if (i == n || text[i] == '#') {
            p.mDict[kFieldNames[field++]] = text.substr(begin, i - begin);
            begin = i + 1;
        }
    }
    return p;
}

std::string ADParam::GetValue(const std::string& key) const {
    auto it = mDict.find(key);
    return it == mDict.end() ? std::string() : it->second;
}

int ADParam::GetEcpm() const {
    std::string e = GetValue("ecpm");
    int v = 0;
    if (e.empty() || !wellFormed() || !parseInt(e, v)) return 0;
    return v;
}

bool ADParam::wellFormed() const {
    if (cut_) return false;
    std::string r = GetValue("result");
    if (!r.empty() && parseBool(r) < 0) return false;
    std::string e = GetValue("ecpm");
    int v = 0;
    return e.empty() || parseInt(e, v);
}

ADResult ADParam::GetResult() const {
    std::string r = GetValue("result");
    if (r.empty() || !wellFormed()) return ADResult::Failed;
    return parseBool(r) == 1 ? ADResult::Success : ADResult::Failed;
}

std::string ADParam::ToString() const {
    // In the order of the message, then anything added by hand.
    std::string s = "{";
    bool first = true;
    auto add = [&](const std::string& k, const std::string& v) {
        if (!first) s += ", ";
        first = false;
        s += k + ": " + v;
    };
    for (const char* k : kFieldNames)
        if (auto it = mDict.find(k); it != mDict.end()) add(it->first, it->second);
    // mDict is public, so keys outside kFieldNames can be present; they follow in map order.
    for (auto& [k, v] : mDict) {
        bool known = false;
        for (const char* f : kFieldNames) known = known || k == f;
        if (!known) add(k, v);
    }
    return s + "}";
}

}  // namespace brunthe::Zk
