/*
 * Lets a step message carry its reason text. Attach stores the text under a ticket in a ring of
 * kSlots slots and packs the ticket above the row bits of the message word, and Reason reads the
 * text back from the word.
 */
#include "core/status_reasons.h"

namespace core {

std::uintptr_t StatusReasons::Attach(StatusReasons* reasons, int row, std::string_view text) {
    const auto rowBits = static_cast<std::uintptr_t>(row) & kRowMask;
    if (reasons == nullptr || text.empty())
        return rowBits;
    std::lock_guard<std::mutex> lock(reasons->mutex_);
    std::uintptr_t ticket = reasons->next_++;
    // Tickets must fit above the row bits; after a wrap they start again at 1.
    if (ticket > (UINTPTR_MAX >> kTicketShift)) {
        reasons->next_ = 2;
        ticket = 1;
    }
    Slot& slot = reasons->slots_[ticket % kSlots];
    slot.ticket = ticket;
    slot.text = std::string(text);
    return rowBits | (ticket << kTicketShift);
}

std::string StatusReasons::Reason(std::uintptr_t wparam) const {
    const std::uintptr_t ticket = wparam >> kTicketShift;
    if (ticket == 0)
        return {};
    std::lock_guard<std::mutex> lock(mutex_);
    const Slot& slot = slots_[ticket % kSlots];
    // If a later ticket has reused the slot, the reason is returned empty rather than the wrong
    // text.
    return slot.ticket == ticket ? slot.text : std::string();
}

}  // namespace core
