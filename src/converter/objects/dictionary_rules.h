// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string_view>

#include "converter/objects/roles.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CConverter;
class CFont;

// One dictionary on its way through CConverter::OnDictionary. The hook is re-entrant, so whatever a rule has to
// remember about the dictionary belongs here.
struct CDictionaryCopy {
  // What has the object number, the marks and the stream data, if there are any.
  const CObjectPtr& GetObjectOrSource() const { return object ? object : source; }

  CConverter& converter;
  const TRole role;
  const CObjectPtr source;
  // The indirect object that holds the source; empty for a direct dictionary.
  const CObjectPtr object;
  // The output dictionary, from the pre-step on. A post-step may replace it, or empty it to remove the dictionary.
  CObjectPtr target;
  // Of a font dictionary, for the rules that follow its early handler.
  CFont* font = nullptr;
};

// An entry that has passed the key rule.
struct CEntryCopy {
  const std::string_view key;
  // Both say what is copied, and how, unless there is a replacement. A value rule may change them.
  CObjectPtr value;
  TRole role;
  // An output value, stored as it is.
  CObjectPtr replacement;
};

// Skip: the entry is dropped, or the rule has written it.
enum class TEntryVerdict : bool { Skip, Copy };

// What is special about the dictionaries of one role, in the order of the calls. Each may be null. The current role is
// that of the dictionary in all of them.
struct CDictionaryRules {
  // Returns the result of the whole hook, where an empty pointer removes the dictionary; nullopt lets it go on.
  std::optional<CObjectPtr> (*earlyHandler)(CDictionaryCopy& copy) = nullptr;
  void (*preStep)(CDictionaryCopy& copy) = nullptr;
  // Sees neither Metadata nor a stream's references to external data.
  TEntryVerdict (*keyRule)(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) = nullptr;
  TEntryVerdict (*valueRule)(CDictionaryCopy& copy, CEntryCopy& entry) = nullptr;
  void (*postStep)(CDictionaryCopy& copy) = nullptr;
};

// All null for a role without rules.
const CDictionaryRules& GetDictionaryRules(TRole role);

}  // namespace PDF
