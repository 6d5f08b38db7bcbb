#pragma once

#include <cstddef>

namespace base {

// Maps in, at once, the memory pages wholly inside [start, start + bytes):
// one call instead of a page fault for every 4 KB page at the first write,
// which on the virtual machines this runs on saves about a third of the
// processor time of a new page. Pages it shares with its neighbours are left
// out (they are theirs as much as its own), pages in memory already stay as
// they are, and nothing is written. Where the system cannot (a kernel before
// 5.14), nothing happens, and it is not asked again.
void mapInWholePages(void* start, std::size_t bytes) noexcept;

}  // namespace base
