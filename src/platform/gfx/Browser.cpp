/*
 * Checks that a string has the form of a web address, then counts it, reports it as an event and,
 * when a window exists, passes it to the system browser.
 */
#include "Browser.h"

#include <SDL.h>

#include <cctype>

#include "Events.h"
#include "GfxSystem.h"
#include "Log.h"

namespace brunthe {

namespace {
int openedCount = 0;

// Only s is lowered, so prefix must be given in lower case.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

bool Browser::isWebAddress(const std::string& url) {
    size_t rest = 0;
    if (startsWithNoCase(url, "https://")) rest = 8;
    else if (startsWithNoCase(url, "http://")) rest = 7;
    else return false;
    if (url.size() > 2048) return false;
    // unsigned char keeps bytes above 0x7F positive; as signed chars they would compare below 0x20
    // and be refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
    // A host: something before the first '/', '?' or '#', not starting with '@'.
    size_t end = url.find_first_of("/?#", rest);
    std::string host = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
    // What precedes the last '@' is not part of the host: me@:80 leaves :80, which is refused for
    // having no name.
    size_t at = host.rfind('@');
    if (at != std::string::npos) host = host.substr(at + 1);
    return !host.empty() && host[0] != ':' && host[0] != '.';
}

bool Browser::open(const std::string& url) {
    if (!isWebAddress(url)) {
        Log::warning("browser: refused an address that is not http or https: \"" + url.substr(0, 80) + "\"");
        return false;
    }
    ++openedCount;
    GfxSystem* g = GfxSystem::current();
    bool window = g && g->hasWindow();
    Events::emit("openUrl", {{"url", url}, {"opened", window}});
    if (window && SDL_OpenURL(url.c_str()) != 0) {
        Log::warning(std::string("browser: ") + SDL_GetError());
        return false;
    }
    return true;
}

int Browser::opened() { return openedCount; }

}  // namespace brunthe
