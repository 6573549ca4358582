/// @file status_reasons.h
/// @brief Reason texts that travel with status-row messages.
///
/// A step message carries the row in wParam and the state in lParam, which leaves no room for
/// text. The poster stores the reason here and puts its ticket in wParam above the row; the
/// front end, on its own thread, looks the ticket up and hands the text to its StatusModel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace core {

class StatusReasons {
  public:
    /// Reasons kept at once; a ticket older than this many later reasons has lost its text.
    static constexpr std::size_t kSlots = 64;

    /// Stores `text` and returns the wParam of a step message for `row` that carries it; just
    /// `row` when `text` is empty (or there is no board, `reasons` null).
    static std::uintptr_t Attach(StatusReasons* reasons, int row, std::string_view text);

    /// The row of a step message's wParam.
    static int Row(std::uintptr_t wparam) { return static_cast<int>(wparam & kRowMask); }
    /// The reason a step message's wParam carries; empty when it carries none or its text has
    /// been overwritten since.
    std::string Reason(std::uintptr_t wparam) const;

  private:
    static constexpr std::uintptr_t kRowMask = 0xFF;
    static constexpr int kTicketShift = 8;

    struct Slot {
        std::uintptr_t ticket = 0;
        std::string text;
    };

    mutable std::mutex mutex_;
    std::array<Slot, kSlots> slots_{};
    std::uintptr_t next_ = 1;  ///< 0 means "no reason"
};

}  // namespace core
