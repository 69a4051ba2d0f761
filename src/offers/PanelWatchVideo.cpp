/*
 * Rolls three digits for the random coins offer: StartAnim() arms a run, update() paces its steps,
 * and the last step hands the number to WatchVideoGetCoin::randomCoin(). The blocking image is
 * shown for the length of the run.
 */
#include "Offers.h"

#include <cstdlib>

#include "OfferCommon.h"
#include "Registry.h"
#include "Time.h"
#include "Ui.h"

namespace brunthe {

using offers::show;

BRUNTHE_REGISTER_COMPONENT(PanelWatchVideo);

void PanelWatchVideo::fields(FieldVisitor& f) {
    f("txtNumber", txtNumber);
    f("durationFrame", durationFrame);
    f("imgBlockOnRandomCoin", imgBlockOnRandomCoin);
    f("wvds", wvds);
}

void PanelWatchVideo::start() { Instance = this; }

void PanelWatchVideo::onEnable() {
    if (!Instance) Instance = this;
    show(imgBlockOnRandomCoin, false);
}

void PanelWatchVideo::StartAnim() {
    count = 0;
    play = true;
    s.clear();
    show(imgBlockOnRandomCoin, true);
}

void PanelWatchVideo::update() {
    if (!play) return;
    timer += static_cast<float>(Time::unscaledDeltaTime());
    if (timer >= durationFrame) {
        drawStep();
        timer = 0;
    }
}

void PanelWatchVideo::drawStep() {
    count += 1;
    int r = Random::range(1, 10);
    number.resize(3);
    // The upper end of range() is left out: r is 1..9, so eight times in nine the first digit is
    // 0..2, otherwise 6..9.
    number[0] = r <= 8 ? Random::range(0, 3) : Random::range(6, 10);
    number[1] = Random::range(1, 10);
    number[2] = Random::range(1, 10);
    // The 21st step ends the run, about 1.26 s in at the soonest with 0.06 s a step; only its
    // digits are paid.
    if (count >= 21) play = false;
    for (size_t i = 0; i < 3 && i < txtNumber.size(); ++i)
        if (txtNumber[i]) txtNumber[i]->text = std::to_string(number[i]);
    if (!play) {
        for (int d : number) s += std::to_string(d);
        WatchVideoGetCoin* w = wvds ? wvds.get() : WatchVideoGetCoin::Instance.get();
        // Read as decimal, so the digits 0, 1, 1 make "011" and pay 11 coins.
        if (w) w->randomCoin(std::atoi(s.c_str()));
        show(imgBlockOnRandomCoin, false);
    }
}

}  // namespace brunthe
