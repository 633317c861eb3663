// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "xmp/meta.h"

namespace XMP {

enum class THistoryMode {
  eRemove,          // Remove xmpMM:InstanceID and xmpMM:History.
  eUpdateExisting,  // Do nothing unless the tree has one of the two; append only to a history that exists.
  eUpdate,
};

enum class TInstanceId { eRenew, eKeep };

// An entry of xmpMM:History. Without an action no entry is written.
struct SHistoryEvent {
  std::optional<std::u16string_view> action;
  std::optional<std::u16string_view> parameters;
  std::optional<std::u16string_view> softwareAgent;
  ZEB::CDate when;
};

// Keeps xmpMM:InstanceID and xmpMM:History up to date when a changed document is saved.
void UpdateInstanceHistory(CMeta& meta, THistoryMode mode, TInstanceId instanceId, const SHistoryEvent& event);

}  // namespace XMP
