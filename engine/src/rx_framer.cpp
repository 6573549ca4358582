#include "rx_framer.h"

namespace engine {

void RxFramer::Configure(std::uint8_t start, std::uint8_t end, std::uint8_t event, Deliver deliver,
                         void* user) {
    start_ = start;
    end_ = end;
    event_ = event;
    deliver_ = deliver;
    user_ = user;
    Reset();
}

void RxFramer::Reset() {
    inFrame_ = false;
    length_ = 0;
}

void RxFramer::Emit(const std::uint8_t* data, std::size_t len) const {
    if (deliver_ != nullptr) {
        deliver_(user_, data, len);
    }
}

void RxFramer::Feed(const std::uint8_t* data, std::size_t len) {
    if (data == nullptr || len == 0) {
        return;
    }
    if (event_ != 0) {
        for (std::size_t i = 0; i < len; ++i) {
            if (data[i] == event_) {
                Emit(&data[i], 1);
            }
        }
    }
    if (start_ == 0 || end_ == 0) {
        Emit(data, len);
        return;
    }
    for (std::size_t i = 0; i < len; ++i) {
        const std::uint8_t b = data[i];
        if (b == start_) {
            inFrame_ = true;
            length_ = 0;
        } else if (b == end_) {
            if (inFrame_) {
                Emit(content_, length_);
                inFrame_ = false;
                length_ = 0;
            }
        } else if (inFrame_ && length_ < kMaxContent) {
            // A frame longer than 256 content bytes is cut to 256; the buffer keeps one spare
            // byte so the cut never depends on the exact buffer size.
            content_[length_++] = b;
        }
    }
}

}  // namespace engine
