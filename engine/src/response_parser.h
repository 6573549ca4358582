#pragma once

#include <cstddef>
#include <cstdint>

#include "ormcs/board_records.h"

namespace engine {

/// Delivery function of the receive framer: records what one board message says in the
/// ResponseRecord passed as @p user. A lone ACK or a frame starting with ACK sets `ack`, NAK sets
/// `nak`, and '&' followed by three characters sets `versionValid` and the version. Anything
/// else (including empty or short messages) is ignored.
void ParseBoardResponse(void* user, const std::uint8_t* data, std::size_t len);

}  // namespace engine
