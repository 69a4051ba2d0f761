/*
 * Registers the saved audio-pause flag as a record field.
 */
#include "Sound.h"

#include "Records.h"

namespace brunthe::Zk {

BRUNTHE_REGISTER_RECORD(Sound, Records::NotInSummary) { field("audioListennerPause", Sound::audioListennerPause); }

}  // namespace brunthe::Zk
