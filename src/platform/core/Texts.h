#pragma once
// The texts the player sees, one table per language in content/texts/<code>.json:
//   { "language": "en", "name": "English", "fallback": "zh", "texts": { "title.play": "1 PLAYER", ... } }
// A key missing from the chosen table comes from its fallback's table (one step
// further at most, then the Chinese table, then the key itself). A text may hold
// "{0}" .. "{9}", filled by format(). The tables come from outside: each is
// checked whole when read, and a faulty one is refused with its file, key and
// field named (the language then falls back as if that table were missing).
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brunthe {

struct TextTable {
    std::string language, name, fallback;
    std::map<std::string, std::string, std::less<>> texts;

    static constexpr std::size_t kMaxBytes = 256 * 1024;
    static constexpr std::size_t kMaxKeys = 4096;
    static constexpr std::size_t kMaxKeyBytes = 64;
    static constexpr std::size_t kMaxTextBytes = 1024;
    // Reads one table's text; false with `error` naming `file`, the key and the field.
    static bool parse(std::string_view json, const std::string& file, TextTable& out, std::string& error);
};

class Texts {
public:
    // The languages with a table, in the order shown in Options.
    static const std::vector<std::string>& languages();
    static bool known(std::string_view code);
    // The first of a system's preferred locales ("en_US", "vi", "zh-Hans") with a table; "" when none.
    static std::string fromLocales(const std::vector<std::string>& locales);

    static const std::string& language();
    // Loads the language's tables (once per code) and makes it the shown one; unknown codes are refused.
    static bool setLanguage(const std::string& code);
    // Counts language changes, so keyed texts know when to look again.
    static int generation();

    // The text of `key` in the shown language.
    static const std::string& get(std::string_view key);
    static bool has(std::string_view key);  // in the shown language or its fallbacks
    // get(key) with "{0}".."{9}" replaced by args.
    static std::string format(std::string_view key, const std::vector<std::string>& args);
    // The table of one language as read (nullptr when missing or faulty; `error` says why).
    static const TextTable* table(const std::string& code, std::string* error = nullptr);
    static void clear();  // forgets loaded tables (tests)
};

// Short form for code: tr("hud.kill").
inline const std::string& tr(std::string_view key) { return Texts::get(key); }

}  // namespace brunthe
