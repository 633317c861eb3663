// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/geometry/transform_matrix.h"
#include "converter/objects/roles.h"
#include "pdf/objects/object_ptr.h"
#include "streams/stream.h"

// The content of pages, forms and patterns is written anew, with resources that hold only what it uses.
namespace PDF {

class CConverter;
class CPage;

// Gives the target its Resources and Contents.
void ConvertPageContent(CConverter& converter, const CPage& source, const CObjectPtr& target);
// Gives the target its Resources and data. The role is RoleForm or RoleTilingPattern.
void ConvertStreamContent(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target, TRole role);
// Gives the target, which the copy built anew for the resource dictionary or content stream `source`, the converted
// metadata of the source. Those that several places share get one copy.
void KeepMetadataOfRebuilt(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target);
// The content decoded whole, under the copy state that makes a failure of its filters a loss of content.
ZEB::CStreamPtr DecodeContent(CConverter& converter, const ZEB::CStreamPtr& content);
// The resources that the content of a form or pattern names: its own, or else those it takes from where it is drawn.
CObjectPtr FindContentResources(CConverter& converter, const CObjectPtr& stream);
// The resources that content without resources of its own takes where the content being copied draws it: those of
// that content, and for a name that they lack, those of the content further out, up to the page's.
CObjectPtr FindInheritedResources(CConverter& converter);
bool HasOwnResources(const CObjectPtr& stream);

}  // namespace PDF
