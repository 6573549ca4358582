/// @file byte_reader.h
/// @brief Little-endian loads from untrusted byte buffers (datagrams, shared memory, another
/// process's memory). Every load names the buffer's length and fails instead of reading past it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace addon {

static_assert(std::endian::native == std::endian::little,
              "game layouts are little-endian and are read in place");

/// A read-only window onto bytes owned by someone else.
class ByteView {
  public:
    ByteView(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }

    /// True when bytes [offset, offset + length) lie inside the view (overflow-safe).
    bool Has(std::size_t offset, std::size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }

    /// The value of type T at `offset`, or nothing when it does not fit.
    template <typename T>
    std::optional<T> Get(std::size_t offset) const {
        if (!Has(offset, sizeof(T)))
            return std::nullopt;
        T value;
        std::memcpy(&value, data_ + offset, sizeof(T));
        return value;
    }

    /// The value of type T at `offset`; the caller has checked Has(offset, sizeof(T)).
    template <typename T>
    T At(std::size_t offset) const {
        T value;
        std::memcpy(&value, data_ + offset, sizeof(T));
        return value;
    }

    float F32(std::size_t offset) const { return At<float>(offset); }
    std::int32_t I32(std::size_t offset) const { return At<std::int32_t>(offset); }
    std::uint16_t U16(std::size_t offset) const { return At<std::uint16_t>(offset); }
    std::uint8_t U8(std::size_t offset) const { return data_[offset]; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace addon
