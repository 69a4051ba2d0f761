#pragma once
// The title scene until the menus exist: the game's name, the coin balance and
// one button per open level of the first mode that the build has a scene for.
#include <string>

#include "Object.h"
#include "Ref.h"

namespace brunthe {

class RectTransform;

class LevelListPlaceholder : public Component {
    BRUNTHE_COMPONENT(LevelListPlaceholder)
public:
    std::string modeKey = "Classic";
    Ref<RectTransform> grid;  // the buttons go here, in rows
    Ref<GameObject> txtCoin;  // a Text
    float buttonSize = 150;   // canvas units (720 lines)
    float gap = 28;
    int perRow = 5;

    void fields(FieldVisitor& f) override;
    void start() override;
    void playLevel(int level);

    int buttonsMade() const { return made_; }

private:
    int made_ = 0;
};

}  // namespace brunthe
