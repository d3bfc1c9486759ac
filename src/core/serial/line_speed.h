#pragma once

#include <optional>

// The input speed the driver really set on an open terminal device, where the platform can
// tell (Linux); empty elsewhere or when the driver does not say.
std::optional<long> actual_line_speed(int fd);
