#pragma once
// The mode catalogue of the title screen and the mode buttons it sets up.
#include <string>
#include <vector>

#include "Object.h"
#include "RAMMode.h"

namespace brunthe {

// What the mode list needs of a mode button; the menus' ButtonMode derives from
// it and does the full button set-up in _SETUP.
class ModeButtonBase : public Component {
public:
    int numStarActive = 0;  // the mode's star total, set by _SETUP

    // Sets the button up from its catalogue entry. The base only computes the
    // star total from the stored level keys.
    virtual void _SETUP(const MODEINFO& info);
};

class SelectModeManager : public Component {
    BRUNTHE_COMPONENT(SelectModeManager)
public:
    static inline Ref<SelectModeManager> Instance;

    std::vector<Ref<ModeButtonBase>> bttnMode;       // mode buttons in display order
    ModeList modeINFO = std::make_shared<std::vector<MODEINFO>>();  // entry i belongs to button i
    // File under content/ the catalogue is read from when the scene gives no entries.
    std::string catalogueFile = "catalogue.json";

    void fields(FieldVisitor& f) override;
    void awake() override;  // registers Instance unless a live one exists
    void start() override;  // catalogue start-up

    // First entry keyed `key` among the first bttnMode.size() entries; an empty
    // record when none (not added to the list).
    MODEINFO GetInfoMode(const std::string& key) const;
    std::string GetKeyNextMode(const std::string& key) const;
};

// Entry i's keyNext = entry (i+1)'s keyMode for i < count - 1; the last keeps its own.
void chainKeyNext(std::vector<MODEINFO>& infos, size_t count);

// Reads a catalogue file (content-relative, {"modes": [ {MODEINFO fields}, ... ]})
// through MODEINFO::fields. On error returns nullptr with `error` naming the
// file, the entry and the field.
ModeList loadCatalogue(const std::string& relPath, std::string& error);

}  // namespace brunthe
