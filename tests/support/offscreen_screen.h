#pragma once

// Call before the QApplication exists: the offscreen platform with one screen of the given size
// in pixels, seen through the given scale factor, so that window placement can be tested on
// screens of any size. Returns false when the platform's settings file cannot be written.
bool use_offscreen_screen(int width, int height, double scale_factor = 1.0);
