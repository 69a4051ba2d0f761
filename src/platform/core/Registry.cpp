/*
 * Builds the shared registry on first use, whatever order file-scope registrations run in.
 */
#include "Registry.h"

namespace brunthe {

ComponentRegistry& ComponentRegistry::global() {
    static ComponentRegistry r;
    return r;
}

}  // namespace brunthe
