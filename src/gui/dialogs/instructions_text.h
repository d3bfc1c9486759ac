#pragma once

#include <QString>

// The user guide shown in the Instructions window. Its layout is meant for a fixed-width font:
// eight-blank indents, ten for the sub-bullets, and headings underlined with dashes.
QString instructions_text();
