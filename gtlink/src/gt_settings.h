/// @file gt_settings.h
/// @brief The driver's two settings in the per-user file `gtlink.ini`, section `[gtlink]`:
/// `ipaddr` (the console's dotted IPv4 address) and `connect_startup` (0/1).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gtlink {

/// Longest address text that is read or written.
inline constexpr std::size_t kMaxAddressText = 1023;

struct DriverSettings {
    std::string address;          ///< empty when none (or the stored one was not an address)
    bool connectAtStart = false;  ///< press Connect at start-up
};

/// True for exactly four decimal numbers 0-255 joined by dots ("192.168.1.20"): no blanks, no
/// signs, no hexadecimal, no fewer parts.
bool IsDottedIpv4(std::string_view text);

/// `gtlink.ini` in `folder`, or in the per-user settings folder when `folder` is empty.
std::filesystem::path DriverSettingsPath(const std::filesystem::path& folder = {});

/// Reads the file. A missing or unreadable file, or a value that is not what it should be,
/// reads as no address and no automatic connect; the file is outside input and never trusted.
DriverSettings LoadDriverSettings(const std::filesystem::path& file);

/// Writes both values, keeping any other lines of the file. False when it could not be saved.
bool SaveDriverSettings(const std::filesystem::path& file, const DriverSettings& settings);

}  // namespace gtlink
