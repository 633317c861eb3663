// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace Support {

// One allocation of operator new that the test program refuses, as a heap that has run out refuses it: the allocation
// throws std::bad_alloc, or its nothrow form gives null. The allocations are counted in every thread, from the start of
// the program, so that a test can count those of a piece of work and then have each of them refused in turn.

// The allocations of operator new so far.
uint64_t CountNewAllocations();
// Has the allocation that comes `count` allocations from now refused (1: the next); 0 refuses none.
void RefuseNewAllocation(uint64_t count);
// Whether the allocation that was to be refused has been, since the last RefuseNewAllocation.
bool WasNewAllocationRefused();

// Counts an allocation of the test program's operator new, and says whether to refuse it.
bool IsNewAllocationRefused();

}  // namespace Support
