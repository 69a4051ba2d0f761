/*
 * Turns JSON text into a tree through nlohmann's SAX interface, under the caller's limits.
 * JsonText::parse hands the parser a Builder, whose event calls put each value into the innermost
 * open container; opening a container adds to levels_, closing it takes the last one off. The same
 * levels_ give both the depth to check and the path for an error message. An event that returns
 * false stops the parse, and the finished tree reaches the caller only when the whole text was
 * accepted.
 */
#include "JsonText.h"

#include <vector>

namespace brunthe {

using nlohmann::json;

namespace {

// Builds the tree as the text is read, keeping the path to the current value
// for error messages and refusing to open a level beyond the limit.
class Builder final : public nlohmann::json_sax<json> {
public:
    Builder(json& root, int maxDepth, bool uniqueKeys) : root_(root), maxDepth_(maxDepth), uniqueKeys_(uniqueKeys) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool key(string_t& k) override {
        if (uniqueKeys_ && levels_.back().value->contains(k)) {
            // The level still holds the previous member's key, which would put the error at the
            // wrong place; the repeated key is in the message itself.
            levels_.back().key.clear();
            return fail("the key '" + k + "' is given twice");
        }
        levels_.back().key = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& e) override {
        offset = at;
        // nlohmann's id 406 is a number overflow. It goes through fail() to get the path; other
        // parser errors keep the library's own text.
        if (e.id == 406) return fail("number out of range");
        parserError_ = e.what();
        return false;
    }

    std::size_t offset = 0;  // of a parser error, in bytes
    std::string error() const { return error_; }
    std::string parserError() const { return parserError_; }

private:
    // An open container and the key its next value goes under. The pointer stays valid because
    // only the innermost container grows: an array that reallocates its elements has no open child
    // at that moment.
    struct Level {
        json* value;
        std::string key;
    };

    // Where the next value goes, as "objects/0/position/1".
    // Very deep paths keep their first and last parts.
    std::string path() const {
        std::vector<std::string> parts;
        for (size_t i = 0; i < levels_.size(); ++i) {
            const json& v = *levels_[i].value;
            // Outer lists already hold the open child; the innermost waits for its next value.
            size_t n = v.size() - (i + 1 < levels_.size() ? 1 : 0);
            parts.push_back(v.is_array() ? std::to_string(n) : levels_[i].key);
        }
        std::string p;
        for (size_t i = 0; i < parts.size(); ++i) {
            // With 12 parts, parts 0 to 2 are written, then i becomes 7 and the loop's increment
            // goes on at 8, so the last four follow.
            if (parts.size() > 10 && i == 3) {
                p += "/...";
                i = parts.size() - 5;
                continue;
            }
            p += (p.empty() ? "" : "/") + parts[i];
        }
        // The innermost object already named (content objects carry a "name").
        for (size_t i = levels_.size(); i-- > 0;) {
            const json& v = *levels_[i].value;
            auto it = v.is_object() ? v.find("name") : v.end();
            if (it != v.end() && it->is_string()) {
                std::string name = it->get<std::string>();
                if (name.size() > 40) name = name.substr(0, 40) + "...";
                p += " (in object '" + name + "')";
                break;
            }
        }
        return p;
    }

    bool fail(const std::string& what) {
        std::string at = path();
        error_ = at.empty() ? what : "at " + at + ": " + what;
        return false;
    }

    json* slot() {
        if (levels_.empty()) return &root_;
        Level& top = levels_.back();
        if (top.value->is_array()) {
            top.value->push_back(nullptr);
            return &top.value->back();
        }
        // Creates the member if it is missing. A repeated key finds the old one, so the later
        // value replaces it when uniqueKeys_ is off.
        return &(*top.value)[top.key];
    }

    template <class V> bool put(V&& v) {
        *slot() = json(std::forward<V>(v));
        return true;
    }

    // The depth is checked before slot() adds anything, so path() still counts the refused
    // container as the next value. With a limit of 2, "[[" opens and a third "[" fails.
    bool open(json container) {
        if (static_cast<int>(levels_.size()) >= maxDepth_)
            return fail("nested deeper than " + std::to_string(maxDepth_) + " levels");
        json* s = slot();
        *s = std::move(container);
        levels_.push_back({s, {}});
        return true;
    }

    bool close() {
        levels_.pop_back();
        return true;
    }

    json& root_;
    int maxDepth_;
    bool uniqueKeys_;
    std::vector<Level> levels_;
    std::string error_, parserError_;
};

// "line L, column C" of a byte offset.
std::string position(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            // Columns count bytes, so a character of several UTF-8 bytes moves the column by more
            // than one.
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// On failure `out` keeps its old value, since the tree is built in a local one. A depth limit
// below 1 counts as 1.
bool JsonText::parse(std::string_view text, json& out, std::string& error, JsonLimits limits) {
    json result;
    Builder builder(result, limits.maxDepth < 1 ? 1 : limits.maxDepth, limits.uniqueKeys);
    bool ok = false;
    try {
        // The `true` makes the parser insist on the end of the text after the top-level value.
        ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, limits.comments);
    } catch (json::exception& e) {
        error = e.what();
        return false;
    }
    if (!ok) {
        if (!builder.error().empty()) {
            // Depth errors carry no offset; the parser's own errors do.
            error = builder.error();
            // The offset counts the bytes read, so one less points at the last of them: for
            // "[1e999]" it is 6, giving column 6, the final 9.
            if (builder.offset) error = position(text, builder.offset - 1) + ": " + error;
        } else if (!builder.parserError().empty()) {
            error = builder.parserError();
        } else {
            error = "not valid JSON";
        }
        return false;
    }
    out = std::move(result);
    return true;
}

}  // namespace brunthe
