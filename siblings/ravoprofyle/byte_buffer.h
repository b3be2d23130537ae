// The buffer a whole profile is read into. Its allocator leaves new bytes
// uninitialised: they are overwritten by the read at once, and zero-filling
// megabytes first would touch every page twice. The room is the shared
// layer's room for file bytes (in huge pages where the system has them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/file_bytes.h"

namespace ravoprofyle {

template <typename T>
struct DefaultInitAllocator {
    using value_type = T;

    DefaultInitAllocator() noexcept = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* room = kelvapi::platform::AllocateFileBytes(count * sizeof(T));
        if (room == nullptr) throw std::bad_alloc();
        return static_cast<T*>(room);
    }
    void deallocate(T* p, std::size_t count) noexcept { kelvapi::platform::ReleaseFileBytes(p, count * sizeof(T)); }

    // resize() without a value: default-initialised, i.e. left as it is.
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const DefaultInitAllocator<T>&, const DefaultInitAllocator<U>&) noexcept { return true; }
template <typename T, typename U>
bool operator!=(const DefaultInitAllocator<T>&, const DefaultInitAllocator<U>&) noexcept { return false; }

using ProfileBytes = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

}  // namespace ravoprofyle
