// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "converter/objects/dictionary_rules.h"

// The rules for the interactive, structural and document-level dictionaries.
namespace PDF {

extern const CDictionaryRules kAnnotationRules;
extern const CDictionaryRules kFieldRules;
extern const CDictionaryRules kAcroFormRules;
extern const CDictionaryRules kActionRules;
extern const CDictionaryRules kFileSpecRules;
extern const CDictionaryRules kOCPropertiesRules;
extern const CDictionaryRules kOCConfigRules;
extern const CDictionaryRules kOCGRules;
extern const CDictionaryRules kStructTreeRootRules;
extern const CDictionaryRules kStructElemRules;
extern const CDictionaryRules kMarkInfoRules;
extern const CDictionaryRules kNameDictionaryRules;
// Both serve name trees and number trees.
extern const CDictionaryRules kTreeRootRules;
extern const CDictionaryRules kTreeNodeRules;
extern const CDictionaryRules kIDTreeRules;
extern const CDictionaryRules kCollectionRules;
extern const CDictionaryRules kPermsRules;
extern const CDictionaryRules kDocMDPReferenceRules;
extern const CDictionaryRules kOutputIntentRules;
extern const CDictionaryRules kDocumentInfoRules;
extern const CDictionaryRules kColorantMapRules;
extern const CDictionaryRules kDeviceNAttributesRules;
extern const CDictionaryRules kSeparationInfoRules;

// Whether a file specification dictionary names its file, so that its copy keeps it.
bool NamesFile(const CObjectPtr& fileSpec);

// Whether the StructParent or StructParents entry of an XObject or annotation is kept.
bool KeepsStructParent(const CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value);

// Fills the target, an output object that is mapped and locked, from the outline dictionary or an item of it.
void CopyOutlineItem(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target);

// Both return the output object, or nothing if there can be none.
CObjectPtr CopyThread(CConverter& converter, const CObjectPtr& thread);
CObjectPtr CopyBeadChain(CConverter& converter, const CObjectPtr& bead);

}  // namespace PDF
