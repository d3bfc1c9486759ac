#pragma once

#include <cstdint>

// Resident memory of this process (VmRSS), in bytes; 0 when it cannot be read.
std::int64_t resident_bytes();

// Hands the allocator's free pages back to the system, so that resident memory counts what is
// still in use rather than what the allocator keeps for later.
void release_free_memory();

// Resident memory after releasing free pages: the figure every memory measurement compares.
std::int64_t settled_resident_bytes();
