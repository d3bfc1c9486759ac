#pragma once

#include <vector>

// The child side: does what the program's entry point does, then prints the monotonic clock
// at the end of the main window's first complete paint and exits at once.
int startup_child_main(int argc, char **argv);

// Launches this program in the child role `runs` times, each under a fresh home folder on the
// offscreen platform, and returns each time from launch to the window painted, in ms (sorted).
std::vector<double> run_startup(const char *self, int runs);

inline constexpr const char *STARTUP_CHILD_FLAG = "--startup-child";
