#pragma once
// The game's version: its release number and the commit it was built from. A
// recording names the version that made it and plays only in the same one.
namespace brunthe {

const char* gameVersion();

}  // namespace brunthe
