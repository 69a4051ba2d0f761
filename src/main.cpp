/*
 * Passes the process arguments straight to runMain and returns its result as the exit code.
 */
#include "Runner.h"

int main(int argc, char** argv) { return brunthe::runMain(argc, argv); }
