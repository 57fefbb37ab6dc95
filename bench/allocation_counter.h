// Counts every allocation of the benchmark process (operator new replaced),
// so a benchmark can report what its loop allocated.
#pragma once

#include <cstddef>

namespace velmora::bench {

std::size_t AllocationCount() noexcept;
std::size_t AllocatedBytes() noexcept;

}  // namespace velmora::bench
