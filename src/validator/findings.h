// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/flags.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

inline constexpr std::string_view kValidatorComponent = "PDF Validator";
inline constexpr std::string_view kIssueCategoryProperty = "PdfIssueCat";

// What a finding is about. The summary report has one line for each public category.
enum class TIssue : uint32_t {
  None = 0,
  FileFormat = 0x1,
  PdfReference = 0x2,
  Encrypted = 0x4,
  DeviceColor = 0x8,
  RenderingHints = 0x10,
  Alternates = 0x20,
  PostScript = 0x40,
  ExternalContent = 0x80,
  Fonts = 0x100,
  Unicode = 0x200,
  Transparency = 0x400,
  UnknownAnnotations = 0x800,
  Multimedia = 0x1000,
  HiddenAnnotations = 0x2000,
  Appearances = 0x4000,
  Actions = 0x8000,
  Metadata = 0x10000,
  Structure = 0x20000,
  OptionalContent = 0x40000,

  EmbeddedContent = 0x80000,     // Shown as ExternalContent.
  InternalReference = 0x100000,  // Shown as PdfReference.
  Profile = 0x80000000,          // A rule of the organisation profile; not shown.
};
using TIssues = ZEB::CFlags<TIssue>;

inline constexpr int kPublicIssueCount = 19;

// The first value given stays.
ZEB::CContextError& SetIssueCategory(ZEB::CContextError& error, TIssues category);
ZEB::CContextError& SetContextDesc(ZEB::CContextError& error, std::u16string_view text);
// Empty if the finding has none.
TIssues GetIssueCategory(const ZEB::CContextError& error);
// For the findings of lower layers, which know nothing of categories.
TIssues GetDefaultIssueCategory(uint32_t code);
TIssues ToPublicIssues(TIssues issues);

// The SVAL_ codes tell the converter what to repair. They never change a verdict.
bool IsStructureValidationCode(uint32_t code);
// Whether the code says that the data of a stream cannot be decoded as it is.
bool IsStreamErrorCode(uint32_t code);

// "12 0 R"; "0 0 R" for what is no indirect object.
std::string FormatReference(const CObjectPtr& object);

}  // namespace PDF
