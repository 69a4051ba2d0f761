#pragma once
// One campaign mode of the catalogue: scene data of the title screen (or of
// content/catalogue.json). Level n of a mode is the scene keyMode + "_" + n.
#include <string>

#include "Fields.h"

namespace brunthe {

struct MODEINFO {
    std::string keyMode;   // prefix of the mode's scene names and stored keys
    std::string nameUI;    // display name
    int maxLevel = 0;      // levels are 1..maxLevel
    int price = 0;         // coins to unlock it from the mode list
    std::string imageMode; // sprite name of the mode button's picture
    int indexMode = 0;     // position number of the scene data; nothing reads it
    std::string keyNext;   // key of the following mode; rewritten from the list order at start-up

    bool operator==(const MODEINFO&) const = default;

    void fields(FieldVisitor& f) {
        f.field("keyMode", keyMode);
        f.field("nameUI", nameUI);
        f.field("maxLevel", maxLevel);
        f.field("price", price);
        f.field("imageMode", imageMode);
        f.field("indexMode", indexMode);
        f.field("keyNext", keyNext);
    }
};

}  // namespace brunthe
