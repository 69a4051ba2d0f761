#pragma once
// Parsing JSON that comes from outside (content, input scripts, later the ad
// results and the promotion list). The nesting depth is checked while the text
// is read, before any tree exists, so a hostile file can never make a walk, a
// copy or a destructor recurse deeply. A number beyond the range of a double is
// an error naming where it stands, as is anything else the parser rejects.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace brunthe {

struct JsonLimits {
    // Levels of arrays and objects; the top-level value is level 1.
    int maxDepth = 64;
    bool comments = false;  // "//" and "/* */" comments are allowed
    bool uniqueKeys = false;  // a key given twice in one object is an error, not the last one winning
};

class JsonText {
public:
    // Parses `text` into `out`. False with `error` set to a one-line reason
    // ("line 3, column 12 (at objects/0/position/0): number out of range").
    static bool parse(std::string_view text, nlohmann::json& out, std::string& error, JsonLimits limits = {});
};

}  // namespace brunthe
