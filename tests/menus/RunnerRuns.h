#pragma once
// Runs on one data folder (RunnerRuns) live in tests/support/HeadlessRun.h; the
// board tests still include them by this name.
#include "HeadlessRun.h"
