#pragma once
// The whole content, checked before the first frame: every scene of the build
// list and every template a scene reaches (by an instance or by a name in a
// field, transitively) is read and built once without waking anything, and
// every sprite, clip and template named in them resolves. Nothing that was not
// checked is loaded later; the parsed files stay in Content's cache.
#include <string>
#include <vector>

namespace brunthe {

class Engine;

// One line per fault, naming the file, the object path and the field. Empty
// when the content is whole. `engine` is current and has its systems, which
// check the sections of a scene they read.
std::vector<std::string> checkContent(Engine& engine);

}  // namespace brunthe
