/// @file remote_block_copy.h
/// @brief One copy of the whole remote-setting block, taken with a single read.
///
/// Header and all three frames come in one call: copying 6 KB costs less than a second read,
/// and under the frame lock the one copy answers every question a publication asks (header
/// intact? request waiting? which slot next?). The block is outside input and may be shorter
/// than its layout, so only the bytes the read really brought are ever looked at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/remote_setting_records.h"
#include "platform/shared_memory.h"

namespace core {

class RemoteBlockCopy {
  public:
    /// Copies the block; false when not even the selector byte came back. Bytes past the
    /// object's end keep whatever an earlier copy left there and are never read.
    bool Read(const platform::SharedMemory& shm) {
        length_ = shm.ReadUpTo(0, &bytes_, kRemoteBlockSize);
        return length_ > 0;
    }

    /// Copies the block with one read of one byte more than its layout, which tells its size
    /// as well: true when the object is exactly the block's size. Shorter, the copy is short;
    /// longer, only the layout's bytes are kept.
    bool ReadIfExactSize(const platform::SharedMemory& shm) {
        length_ = shm.ReadUpTo(0, &bytes_, kRemoteBlockSize + 1);
        const bool exact = length_ == kRemoteBlockSize;
        if (length_ > kRemoteBlockSize)
            length_ = kRemoteBlockSize;
        return exact;
    }

    /// True when the copy holds the whole 8-byte header.
    bool HasHeader() const { return length_ >= offsetof(RemoteSettingBlockLayout, frame); }
    /// The selector byte; 0 when the copy is empty.
    std::uint8_t selector() const { return length_ > 0 ? bytes_.layout.selector : 0; }
    /// True when the header's pad bytes are zero and its frame length is 2096.
    bool HeaderIntact() const {
        return HasHeader() && bytes_.layout.pad1[0] == 0 && bytes_.layout.pad1[1] == 0 &&
               bytes_.layout.pad1[2] == 0 && bytes_.layout.frameLength == kRemoteFrameLength;
    }
    /// The frame the selector chooses, or nullptr when the block ended before its last byte.
    const RemoteSettingFrame* CurrentFrame() const {
        if (length_ == 0)
            return nullptr;
        const std::size_t offset = CurrentFrameOffset(bytes_.layout.selector);
        if (length_ < offset + sizeof(RemoteSettingFrame))
            return nullptr;
        return &bytes_.layout.frame[(offset - offsetof(RemoteSettingBlockLayout, frame)) /
                                    sizeof(RemoteSettingFrame)];
    }

  private:
    /// The layout and room for the one byte that tells a longer object.
    struct Bytes {
        RemoteSettingBlockLayout layout;
        unsigned char beyond;
    };
    static_assert(offsetof(Bytes, beyond) == kRemoteBlockSize);
    Bytes bytes_{};
    std::size_t length_ = 0;  ///< bytes the last read brought, at most the layout's
};

}  // namespace core
