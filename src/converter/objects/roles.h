// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// The part that a value plays in the document. It decides what the converter makes of it: the same array is a page box
// under MediaBox and a colour space under ColorSpace.
// clang-format off
enum TRole : uint8_t {
  RoleNone,

  // Numbers.
  RoleNumber, RoleNumberArray, RoleNumberArrayList,

  // The document.
  RoleCatalog, RoleDocumentMetadata, RolePageLabels, RoleDests, RoleViewerPreferences, RoleSpiderInfo, RolePieceInfo,
  RoleCollection, RoleFileSpec, RoleOutlines, RoleTitle, RoleThreads, RoleBead,
  RoleNameDictionary, RoleNameTree, RoleNameTreeNode, RoleNumberTree, RoleNumberTreeNode,
  RoleOCProperties, RoleOCConfig, RoleOCOrder, RoleOCG, RoleOCRadioGroups,
  RolePerms, RoleDocMDP, RoleSignature, RoleSigRef, RoleDocMDPReference,

  // Pages and their resources.
  RolePage, RolePageBox, RoleBoxColorInfo, RoleTransition, RoleSeparationInfo, RoleThumbnail,
  RoleResources, RoleExtGStateMap, RoleColorSpaceMap, RolePatternMap, RoleShadingMap, RoleXObjectMap, RoleFontMap,
  RolePropertiesMap, RoleProperties,

  // Graphics. RoleXObject, RolePattern and RoleGroup hold until the subtype is known. RoleSoftMask is the SMask of a
  // graphics state, RoleSMask that of an image.
  RoleExtGState, RoleSoftMask, RoleXObject, RoleForm, RoleImage, RoleSMask, RoleAlternates, RoleOPI, RoleReference,
  RoleGroup, RoleGroupAttributes, RolePattern, RoleTilingPattern, RoleShadingPattern, RoleShading, RoleFunction,

  // Colour.
  RoleColorSpace, RoleICCProfile, RoleOutputIntent, RoleDeviceNAttributes, RoleColorantMap, RoleDeviceNProcess,

  // Fonts. RoleFontEncoding holds until it is known whether the entry is an encoding or a CMap.
  RoleFont, RoleType3Font, RoleCharProcs, RoleFontDescriptor, RoleFontFile, RoleStyle, RoleFD,
  RoleFontEncoding, RoleEncoding, RoleCMap, RoleCIDSystemInfo, RoleCIDWidths, RoleCIDVerticalMetrics, RoleCIDWidthEntry,

  // Annotations, forms and actions.
  RoleAnnot, RoleAppearance, RoleAppearanceCharacteristics, RoleBorderStyle, RoleBorderEffect, RoleFixedPrint,
  RoleAcroForm, RoleField, RoleFieldValue,
  RoleAction, RoleAdditionalActions, RoleTarget, RoleDestination, RoleRemoteDestination,

  // Text strings for people, which keep their beginning where the whole is too long: of the document information
  // dictionary; that readers show, of an annotation or field or as the description of a file; of a structure element.
  RoleInfoText, RoleShownText, RoleStructText,

  // Logical structure. RoleStructObject is whatever the tree points at, and is settled by ClassifyObject.
  RoleMarkInfo, RoleStructTreeRoot, RoleStructElem, RoleIDTree, RoleMCR, RoleOBJR, RoleStructObject,

  kRoleCount
};
// clang-format on

// The role of the value under this key of a dictionary.
TRole GetChildRole(TRole parent, std::string_view key);

// The role of a pattern after its PatternType, which a direct shading pattern needs as much as an indirect one.
TRole RefinePattern(const CObjectPtr& pattern);

// The role that Type or Subtype suggests, for an object whose place does not tell.
TRole ClassifyObject(const CObjectPtr& object);

// ISO 32000-1, 9.6.1, 9.7.4.1 and 9.8.1: a font, a CIDFont and a font descriptor are dictionaries. A stream whose Type
// or Subtype makes it one, as where a string that never ends runs on to the stream of a later object, is one all the
// same, and is written as its dictionary: its data mean nothing there, and readers that take no stream there would show
// none of the text, or show it otherwise.
bool IsFontDictionaryReadAsStream(const CObjectPtr& object);

// Pages, their annotations and the catalog are copied in their own places. Named where a file specification, an
// optional content group or a field belongs, they are none, and are left out there: copied as one first, a link would
// lose its place on its page, and met as one later, the copy of a page would stand in that place, or become a field's
// kid. A widget annotation is a field too. A stream, or a dictionary of any known kind, is no interactive form.
bool IsOfAnotherKind(const CObjectPtr& object, TRole role);

}  // namespace PDF
