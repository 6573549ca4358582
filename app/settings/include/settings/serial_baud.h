/// @file serial_baud.h
/// @brief The serial line rates a controller board is reached at, and the order in which a
/// program tries them for the `BOUDRATE` of `COM_SETTING`.
#pragma once

#include <array>
#include <cstddef>

namespace settings {

/// The rate `BOUDRATE` 0 (automatic) starts with: the boards' usual rate.
inline constexpr int kSerialBaudUsual = 250000;
/// The other rate a board may be set to; tried in turn with the configured one.
inline constexpr int kSerialBaudFast = 1000000;

/// Rates to try, in turn, for `configuredBaud`: the configured rate (the usual one for 0), then
/// the fast one. A board that does not answer at one rate may be set to the other, so a program
/// alternates between them until one works.
struct SerialBaudAttempts {
    std::array<int, 2> rate{};
    std::size_t count = 0;
};

/// The attempts for `configuredBaud`; one attempt only when the configured rate is the fast one.
constexpr SerialBaudAttempts SerialBaudOrder(int configuredBaud) {
    const int first = configuredBaud != 0 ? configuredBaud : kSerialBaudUsual;
    if (first == kSerialBaudFast)
        return {{first, 0}, 1};
    return {{first, kSerialBaudFast}, 2};
}

}  // namespace settings
