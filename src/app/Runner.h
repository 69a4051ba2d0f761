#pragma once
// The executable: a window, or the deterministic headless runner.
//
//   brunthe [--scene NAME] [--data-dir DIR] ...             a window
//   brunthe --headless [--scene NAME] (--seconds S | --frames N) [--dt SEC] [--seed N]
//           [--data-dir DIR] [--date YYYY-MM-DD] [--input FILE] [--events FILE]
//           [--summary FILE] [--screenshots DIR --every SEC] [--autoplay]
//           [--channel NAME] [--sucai] [--ads ready|notready|fail] [--ad POSITION=ready|notready|fail ...]
//
// Headless, every frame advances real time by --dt (default 1/60 s) and the
// same arguments give the same run. Flags and output kinds only ever grow:
// tests outside the project read them.
namespace brunthe {

int runMain(int argc, char** argv);

}  // namespace brunthe
