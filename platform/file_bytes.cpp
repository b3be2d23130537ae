#include "platform/file_bytes.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer every buffer stays on the heap, where overruns are
// caught.
#if defined(__SANITIZE_ADDRESS__)
#define KELVAPI_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVAPI_HEAP_ONLY 1
#endif
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(KELVAPI_HEAP_ONLY)
#define KELVAPI_HUGE_PAGES 1
#endif

namespace kelvapi::platform {

namespace {

#if defined(KELVAPI_HUGE_PAGES)
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t MappedLength(std::size_t size) { return (size + kHugePage - 1) / kHugePage * kHugePage; }
#endif

}  // namespace

void* AllocateFileBytes(std::size_t size) noexcept {
#if defined(KELVAPI_HUGE_PAGES)
    if (size >= kHugePage) {
        void* mapped = mmap(nullptr, MappedLength(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return nullptr;
        // A wish, not a demand: refused, the room is ordinary pages.
        madvise(mapped, MappedLength(size), MADV_HUGEPAGE);
        return mapped;
    }
#endif
    return ::operator new(size == 0 ? 1 : size, std::nothrow);
}

void ReleaseFileBytes(void* bytes, std::size_t size) noexcept {
    if (bytes == nullptr) return;
#if defined(KELVAPI_HUGE_PAGES)
    if (size >= kHugePage) {
        munmap(bytes, MappedLength(size));
        return;
    }
#else
    (void)size;
#endif
    ::operator delete(bytes);
}

}  // namespace kelvapi::platform
