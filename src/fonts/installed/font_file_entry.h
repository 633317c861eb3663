// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/file_system.h"
#include "streams/file.h"

namespace PDF {

// A font file with its status, taken in one look at the file: it tells both that the file holds a font and whether a
// cache made for its folder still holds.
struct CFontFileEntry {
  ZEB::CFile file;
  Platform::SFileStatus status;
};

}  // namespace PDF
