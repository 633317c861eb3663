// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

namespace Platform {

// The call that gives an open file to a user and a group, as the system's does: 0, or -1 with errno set. A file that
// replaces another is given the owner and group of the earlier one through it. A test may put another in its place to
// see what becomes of a file where this process may give it to no one; the system's is in place otherwise. Returns
// the call that was in place.
using FileOwnerCall = int (*)(int descriptor, uid_t owner, gid_t group);
FileOwnerCall SetFileOwnerCall(FileOwnerCall call);

}  // namespace Platform
