#include "records/zeroed_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace mosaikon {

namespace {

// The size of a huge page on the processors the program runs on, and the alignment memory
// needs for the system to back it with them.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t SmallPage() {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// The bytes mapped for `bytes`: whole huge pages from one huge page on, whole small pages below.
std::size_t MappedBytes(std::size_t bytes) {
    if (bytes > SIZE_MAX - 2 * kHugePage) {
        throw std::bad_alloc();
    }
    return RoundUp(bytes, bytes >= kHugePage ? kHugePage : SmallPage());
}

// `bytes` of fresh anonymous memory, which the system gives zeroed. Memory of whole huge pages
// starts on a huge page boundary: the room for the alignment is mapped too and given back.
void* MapZeroed(std::size_t bytes) {
    const std::size_t slack = bytes >= kHugePage ? kHugePage : 0;
    void* const mapped =
        mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const first = static_cast<char*>(mapped);
    if (slack == 0) {
        return first;
    }
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(first);
    const std::size_t head = RoundUp(at, kHugePage) - at;
    char* const aligned = first + head;
    if (head > 0) {
        munmap(first, head);
    }
    if (head < slack) {
        munmap(aligned + bytes, slack - head);
    }
    // Advice only: a system without huge pages refuses it, and the memory stays on small pages.
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

}  // namespace

void ZeroedPages::Release::operator()(void* pages) const {
    munmap(pages, bytes);
}

ZeroedPages::ZeroedPages(std::size_t bytes) {
    if (bytes > 0) {
        const std::size_t mapped = MappedBytes(bytes);
        m_pages = std::unique_ptr<void, Release>(MapZeroed(mapped), Release{mapped});
    }
}

}  // namespace mosaikon
