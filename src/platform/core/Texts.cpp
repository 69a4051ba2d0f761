/*
 * Keeps the loaded language tables in one shared state and answers text lookups from them. A
 * lookup starts at the shown language, walks a short list of fallback codes and asks for each
 * table, which is read from disk, checked and cached when its code first comes up. A refused table
 * is remembered too, so its file is read and logged once until the cache is dropped. A changed
 * content folder and clear() both drop the cache and raise the generation counter.
 */
#include "Texts.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "Files.h"
#include "JsonText.h"
#include "Log.h"

namespace brunthe {

namespace {

// Adding a language: its table in content/texts and its code here.
const std::vector<std::string> kLanguages = {"zh", "en", "vi"};
constexpr const char* kBase = "zh";

struct State {
    std::string folder;  // the content folder the tables were read from
    std::string language = kBase;
    // Raised when the language changes and also when the cached tables are dropped, so it can move
    // while the language stays the same.
    int generation = 0;
    std::map<std::string, TextTable> tables;
    std::map<std::string, std::string> errors;  // code -> why it has no table
};

State& state() {
    static State s;
    return s;
}

// The cast matters: std::isalnum is undefined for a negative char, which a UTF-8 byte is where
// char is signed.
bool keyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'; }

bool safeKey(const std::string& k) {
    return !k.empty() && k.size() <= TextTable::kMaxKeyBytes && std::all_of(k.begin(), k.end(), keyChar);
}

// "{" only as "{0}".."{9}", "}" only closing one.
bool placeholdersOk(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '{') {
            if (i + 2 >= s.size() || s[i + 1] < '0' || s[i + 1] > '9' || s[i + 2] != '}') return false;
            // Lands on the "}", and the loop's own step then passes it: "{0}" at index 0 goes on
            // at index 3. "{{" is refused, so a text cannot hold a literal brace.
            i += 2;
        } else if (s[i] == '}') {
            return false;
        }
    }
    return true;
}

// The codes to search, in order. With vi falling back to en and en to zh this gives vi, en, zh,
// zh; the repeated code costs one more lookup and changes no result. At most two fallback steps
// are followed, so tables that name each other cannot loop. A code whose table is refused gives
// just itself and zh.
std::vector<std::string> chain(const std::string& code) {
    std::vector<std::string> out{code};
    if (const TextTable* t = Texts::table(code)) {
        if (!t->fallback.empty() && t->fallback != code) {
            out.push_back(t->fallback);
            if (const TextTable* f = Texts::table(t->fallback); f && !f->fallback.empty()) out.push_back(f->fallback);
        }
    }
    out.push_back(kBase);
    return out;
}

}  // namespace

// Fills a local table and moves it to `out` at the very end, so a refused text leaves `out` as it
// was.
bool TextTable::parse(std::string_view text, const std::string& file, TextTable& out, std::string& error) {
    auto fail = [&](const std::string& where, const std::string& why) {
        error = file + (where.empty() ? "" : ": " + where) + ": " + why;
        return false;
    };
    if (text.size() > kMaxBytes) return fail("", "longer than " + std::to_string(kMaxBytes) + " bytes");
    nlohmann::json j;
    std::string why;
    if (!JsonText::parse(text, j, why, {8, /*comments=*/false, /*uniqueKeys=*/true})) return fail("", "not valid JSON (" + why + ")");
    if (!j.is_object()) return fail("", "a table is an object");
    static const std::set<std::string> kFields = {"language", "name", "fallback", "texts", "//"};
    for (auto& [k, v] : j.items()) {
        if (!kFields.count(k)) return fail("field '" + k + "'", "unknown field");
        // After this loop each field except "texts" is known to be a string, so the
        // get<std::string>() calls below cannot throw a type error.
        if (k != "texts" && !v.is_string()) return fail("field '" + k + "'", "needs a text");
    }
    TextTable t;
    if (!j.contains("language")) return fail("field 'language'", "missing");
    t.language = j["language"].get<std::string>();
    if (!safeKey(t.language) || t.language.size() > 8) return fail("field 'language'", "needs a short code such as \"en\"");
    if (j.contains("name")) t.name = j["name"].get<std::string>();
    if (j.contains("fallback")) t.fallback = j["fallback"].get<std::string>();
    if (!j.contains("texts") || !j["texts"].is_object()) return fail("field 'texts'", "needs an object of key: text");
    const auto& texts = j["texts"];
    if (texts.size() > kMaxKeys) return fail("field 'texts'", "more than " + std::to_string(kMaxKeys) + " keys");
    for (auto& [k, v] : texts.items()) {
        std::string where = "key '" + k.substr(0, kMaxKeyBytes) + "'";
        if (!safeKey(k)) return fail(where, "a key is 1 to " + std::to_string(kMaxKeyBytes) + " of a-z, 0-9, '.', '_', '-'");
        if (!v.is_string()) return fail(where, "needs a text");
        std::string s = v.get<std::string>();
        if (s.size() > kMaxTextBytes) return fail(where, "longer than " + std::to_string(kMaxTextBytes) + " bytes");
        if (!placeholdersOk(s)) return fail(where, "braces only as {0} to {9}");
        t.texts.emplace(k, std::move(s));
    }
    out = std::move(t);
    return true;
}

const std::vector<std::string>& Texts::languages() { return kLanguages; }

bool Texts::known(std::string_view code) {
    return std::find(kLanguages.begin(), kLanguages.end(), code) != kLanguages.end();
}

std::string Texts::fromLocales(const std::vector<std::string>& locales) {
    for (const std::string& l : locales) {
        std::string code;
        // "en_US" stops at "_" and gives "en"; "C" gives "c", which is no known code, so the next
        // locale is tried.
        for (char c : l) {
            if (c == '_' || c == '-' || c == '.') break;
            code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (known(code)) return code;
    }
    return "";
}

const std::string& Texts::language() { return state().language; }

int Texts::generation() { return state().generation; }

const TextTable* Texts::table(const std::string& code, std::string* error) {
    State& s = state();
    if (s.folder != Files::contentFolder()) {
        // Another content folder (a tool's or a test's): its own tables.
        s.folder = Files::contentFolder();
        s.tables.clear();
        s.errors.clear();
        ++s.generation;
    }
    if (auto it = s.tables.find(code); it != s.tables.end()) return &it->second;
    if (auto it = s.errors.find(code); it != s.errors.end()) {
        if (error) *error = it->second;
        return nullptr;
    }
    std::string why;
    std::string file = "content/texts/" + code + ".json";
    TextTable t;
    bool tooLarge = false;
    if (!known(code)) {
        why = "no language '" + code + "'";
    } else if (auto text = Files::readText(Files::join(Files::contentFolder(), "texts/" + code + ".json"), TextTable::kMaxBytes, tooLarge)) {
        // A successful parse() leaves `why` empty, so this second test reports a sound table that
        // sits under another language's file name.
        if (TextTable::parse(*text, file, t, why) && t.language != code)
            why = file + ": field 'language': \"" + t.language + "\" in the table of '" + code + "'";
    } else {
        why = file + (tooLarge ? ": longer than " + std::to_string(TextTable::kMaxBytes) + " bytes" : ": cannot be read");
    }
    if (!why.empty()) {
        Log::error(why);
        s.errors[code] = why;
        if (error) *error = why;
        return nullptr;
    }
    // The pointer stays good while other tables load, because std::map does not move its elements.
    // clear() or a changed content folder ends it.
    return &(s.tables[code] = std::move(t));
}

bool Texts::setLanguage(const std::string& code) {
    if (!known(code)) return false;
    State& s = state();
    // Loaded here so that a faulty table is logged at the switch. The result is not used: the
    // language changes even when its table is refused, and lookups then go on to zh.
    table(code);
    if (s.language != code) {
        s.language = code;
        ++s.generation;
    }
    return true;
}

// The reference points into a loaded table or into `shown`. One from a table ends with clear() or
// a changed content folder, so copy a text that must outlast them.
const std::string& Texts::get(std::string_view key) {
    for (const std::string& code : chain(language()))
        if (const TextTable* t = table(code))
            if (auto it = t->texts.find(key); it != t->texts.end()) return it->second;
    // A missing key shows itself (and the content check names it).
    static std::map<std::string, std::string, std::less<>> shown;
    auto it = shown.find(key);
    if (it == shown.end()) it = shown.emplace(std::string(key), std::string(key)).first;
    return it->second;
}

// False for a key that get() would answer with the key itself.
bool Texts::has(std::string_view key) {
    for (const std::string& code : chain(language()))
        if (const TextTable* t = table(code); t && t->texts.count(key)) return true;
    return false;
}

std::string Texts::format(std::string_view key, const std::vector<std::string>& args) {
    const std::string& s = get(key);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '{' && i + 2 < s.size() && s[i + 2] == '}' && s[i + 1] >= '0' && s[i + 1] <= '9') {
            size_t n = static_cast<size_t>(s[i + 1] - '0');
            // A number without an argument leaves nothing: "{0}-{1}" with only "A" gives "A-".
            // Inserted arguments are not scanned again, so braces inside them stay as they are.
            if (n < args.size()) out += args[n];
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The shown language stays selected; the next lookup reads its file again.
void Texts::clear() {
    State& s = state();
    s.tables.clear();
    s.errors.clear();
    ++s.generation;
}

}  // namespace brunthe
