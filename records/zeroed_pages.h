// ZeroedPages: fresh zeroed memory straight from the system, on huge pages where it is large.
#pragma once

#include <cstddef>
#include <memory>

namespace mosaikon {

// `bytes` of memory the system gives zeroed at its first touch. From one huge page on it
// starts on a huge page boundary and asks for huge pages: the deep growth adds all over such
// memory, and on small pages nearly every add would miss the address cache. Where the system
// refuses them the memory works the same on small pages. Throws std::bad_alloc when the
// memory cannot be had.
class ZeroedPages {
  public:
    ZeroedPages() = default;
    explicit ZeroedPages(std::size_t bytes);

    void* data() const { return m_pages.get(); }
    std::size_t bytes() const { return m_pages.get_deleter().bytes; }

  private:
    // Gives the pages back to the system.
    struct Release {
        std::size_t bytes = 0;
        void operator()(void* pages) const;
    };

    std::unique_ptr<void, Release> m_pages{nullptr, Release{0}};
};

}  // namespace mosaikon
