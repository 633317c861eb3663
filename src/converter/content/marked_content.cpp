// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/format.h"
#include "converter/content/content_copier.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/objects/language.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/text_string.h"

namespace PDF {

namespace {

bool AreSoundProperties(TOperands properties) {
  return properties.empty() || GetPropertiesName(properties) || CContentParser::SpellsDictionary(properties);
}

// An inline list written as it stands keeps its text strings in UTF-8, also those of its arrays and dictionaries,
// which the output's readers take for PDFDocEncoding; a named one is copied with the resources, which encodes them
// anew.
bool HoldsUtf8Text(TOperands properties) {
  return std::ranges::any_of(properties, [](const CContentOperand& operand) {
    return operand.IsString() && operand.text.starts_with(kUtf8TextMark);
  });
}

}  // namespace

// The copier writes those of the levels the parser counts that CopyMarkedContent keeps, the deepest counted level
// with its structure link, language and replacement text as any other; deeper ones are neither opened nor closed, and
// the loss of what their property lists say is reported.
void CConverterContentCopier::BeginMarkedContent(std::string_view tag, TOperands properties) {
  const bool outerUnderActualText = IsUnderActualText();
  CContentParser::BeginMarkedContent(tag, properties);
  const TOperands sound = SoundProperties(properties);
  if (IsMarkedContentBeyondLimit()) return ReportLevelBeyondLimit(tag, sound);
  m_underActualText[GetMarkedContentDepth()] = outerUnderActualText;
  NoteActualText(tag, sound);
  m_markedContentDropped[GetMarkedContentDepth()] = !CopyMarkedContent(tag, ClipPropertyNumbers(sound));
}

// ISO 19005-2, 6.7.4 asks a language identifier of every property list, that of a point too. A named list is
// repaired as the resource is copied; an inline one is written anew without its language.
void CConverterContentCopier::MarkPoint(std::string_view tag, TOperands properties) {
  const TOperands sound = ClipPropertyNumbers(SoundProperties(properties));
  // A point whose name answers no property list keeps its tag alone.
  if (const std::optional<std::string_view> name = GetPropertiesName(sound);
      name && !GetTargetResources().GetProperties(*name) && !NamesPropertyList(tag, *name)) {
    return GetGenerator().MarkPoint(tag);
  }
  if (!sound.empty() && !GetPropertiesName(sound)) {
    const CObjectPtr list = PropertyList(sound);
    if (IsForbiddenLanguage(m_converter, list["Lang"]) || HoldsUtf8Text(sound)) {
      return GetGenerator().MarkPoint(tag, CopyProperties(list));
    }
  }
  CContentCopier::MarkPoint(tag, sound);
}

void CConverterContentCopier::EndMarkedContent() {
  const int depth = GetMarkedContentDepth();
  if (depth == 0) return;
  const bool isCounted = !IsMarkedContentBeyondLimit();
  CContentParser::EndMarkedContent();
  if (isCounted && !m_markedContentDropped[depth]) CContentCopier::EndMarkedContent();
}

// As the analysis has it: at level a a Span's own replacement text, then that of the structure element that the
// sequence belongs to. An entry that is no string takes the cover away.
void CConverterContentCopier::NoteActualText(std::string_view tag, TOperands operands) {
  if (operands.empty()) return;
  const CObjectPtr properties = PropertyList(operands);
  const auto note = [this](const CObjectPtr& holder) {
    if (const CObjectPtr text = holder["ActualText"]; !text.IsNull()) {
      m_underActualText[GetMarkedContentDepth()] = text.IsString();
    }
  };
  if (tag == "Span" && m_converter.GetCompliance().level == ConformanceLevel::A) note(properties);
  if (const CObjectPtr identifier = properties["MCID"];
      identifier.IsInteger() && m_actualTextFromStructure && m_structParentEntries.IsArray()) {
    note(m_structParentEntries[identifier.GetIntegerValue()]);
  }
}

// False if the operator is dropped.
bool CConverterContentCopier::CopyMarkedContent(std::string_view tag, TOperands operands) {
  if (tag == "OC" && m_converter.IsPDFA1()) return false;

  const std::optional<std::string_view> name = GetPropertiesName(operands);
  const bool isCopied = name && GetTargetResources().GetProperties(*name);
  // A name that answers no property list: a layer so named hides nothing, and goes with its EMC; any other sequence
  // keeps its tag alone.
  if (name && !isCopied && !NamesPropertyList(tag, *name)) {
    if (tag == "OC") return false;
    GetGenerator().BeginMarkedContent(tag);
    return true;
  }
  if (!isCopied && !operands.empty() && !tag.empty() && tag != "OC") {
    const CObjectPtr properties = PropertyList(operands);
    // Any other list under this tag is an ordinary one.
    // A file specification alone is written in the array that ISO 32000-2, 14.13.6 asks for.
    const CObjectPtr files = CEmbeddedFileConverter::AsFileList(properties);
    if (tag == "AF" && files[0]["Type"].EqualsName("Filespec")) {
      if (!m_converter.IsPDFA3()) m_converter.GetEmbeddedFiles().ReportLostFiles(properties);
      return m_converter.IsPDFA3() &&
             WriteWithProperties(tag, operands, m_converter.TraverseUnderKey(files, RoleFileSpec));
    }
    if (const CObjectPtr identifier = properties["MCID"]; identifier.IsInteger()) {
      const CObjectPtr element = m_structParentEntries[identifier.GetIntegerValue()];
      if (m_converter.GetAnalysis().structureRemoved || !IsClaimed(identifier.GetIntegerValue(), element)) {
        return WriteWithProperties(tag, operands, DetachFromStructure(properties, element));
      }
    }
    if (IsForbiddenLanguage(m_converter, properties["Lang"]) || HoldsUtf8Text(operands)) {
      return WriteWithProperties(tag, operands, CopyProperties(properties));
    }
  }
  CContentCopier::BeginMarkedContent(tag, operands);
  return true;
}

// ISO 32000-1, 14.6.2: the properties are a name or a dictionary. An inline list that spells no dictionary, such as
// one with a key that is no name or one nested too deeply, is damaged: some readers pass over it, others take what
// entries they can, such as a replacement text, and written as it stands it would be a syntax error of the output. The
// sequence or point keeps its tag alone, and loses the list.
TOperands CConverterContentCopier::SoundProperties(TOperands properties) {
  if (AreSoundProperties(properties)) return properties;
  m_converter.ReportError({TEventKind::Corrupt}, PDF_E_OPERATOR);
  return {};
}

// Readers know no limit, but the output cannot hold a level past those the parser counts, so what its property list
// says is lost with it: the files that it associates, the layer that shows or hides the content under it, or else its
// structure link, language and replacement text, which extractors would have given for that content. The tag
// Artifact says as much without a list: extractors and assistive technology pass over the content that it marks
// (ISO 32000-1, 14.8.2.2). A layer goes for PDF/A-1 with all the others, and that is said with them. A name that no
// property list answers names no layer, and hides nothing.
void CConverterContentCopier::ReportLevelBeyondLimit(std::string_view tag, TOperands operands) {
  const bool isLayer = tag == "OC";
  if (operands.empty() && tag != "Artifact") return;
  if (isLayer && (m_converter.IsPDFA1() || !PropertyList(operands).IsDictionary())) return;
  if (tag == "AF") {
    const CObjectPtr properties = PropertyList(operands);
    if (CEmbeddedFileConverter::AsFileList(properties)[0]["Type"].EqualsName("Filespec")) {
      return m_converter.GetEmbeddedFiles().ReportLostFiles(properties);
    }
  }
  m_converter.AddMessage({isLayer ? TEventKind::OptionalContent : TEventKind::Structure},
                         ZEB::FormatW(u"Remove marked content nested deeper than %d levels.", kMaxMarkedContentDepth));
}

// Whether the name is that of a property list of these resources: a dictionary, or under AF the array of the files
// that it associates (ISO 32000-2, 14.13.6). Where it is not, it names none: the content of a form with resources of
// its own names only those (ISO 32000-1, 7.8.3). Written, the name would be one that the output's resources lack,
// which validators take for one inherited from the page (ISO 19005-2, 6.2.2).
bool CConverterContentCopier::NamesPropertyList(std::string_view tag, std::string_view name) {
  const CObjectPtr list = GetResources().GetProperties(name);
  return list.IsDictionary() || (tag == "AF" && list.IsArray());
}

// The named property list of the input, or the inline one.
CObjectPtr CConverterContentCopier::PropertyList(TOperands operands) {
  const std::optional<std::string_view> name = GetPropertiesName(operands);
  return name ? GetResources().GetProperties(*name) : OperandsToObject(this, operands);
}

// The properties without their link to a structure element, but with its replacement text. Empty if nothing is left.
CObjectPtr CConverterContentCopier::DetachFromStructure(const CObjectPtr& properties, const CObjectPtr& element) {
  const CObjectPtr copy = CopyProperties(properties.Resolve());
  copy.DeleteEntry("MCID");
  if (const CObjectPtr text = element["ActualText"]; text.IsString()) {
    copy.AddEntry("ActualText", m_converter.TraverseUnderKey(text.Resolve(), RoleNone));
  }
  return copy.GetSize() > 0 ? copy : nullptr;
}

// Whether the output keeps an element for the identifier: its ParentTree entry, or for content without StructParents
// one that claims it through the page or stream.
bool CConverterContentCopier::IsClaimed(int32_t identifier, const CObjectPtr& element) {
  if (m_structParentEntries.IsArray() || !m_contentWithoutStructParents) return element.IsDictionary();
  std::optional<CClaimedMarkedContent>& claimed = m_converter.GetCopyProgress().claimedMarkedContent;
  if (!claimed) claimed.emplace(m_converter.GetInput().GetCatalog()["StructTreeRoot"]);
  return claimed->Claims(m_contentWithoutStructParents, identifier);
}

// False, and nothing is written, without properties.
bool CConverterContentCopier::WriteWithProperties(std::string_view tag, TOperands operands,
                                                  const CObjectPtr& properties) {
  if (!properties) return false;
  if (const std::optional<std::string_view> name = GetPropertiesName(operands)) {
    GetTargetResources().SetResource("Properties", *name, properties);
    CContentCopier::BeginMarkedContent(tag, operands);
  } else {
    GetGenerator().BeginMarkedContent(tag, properties);
  }
  return true;
}

// An inline property list is written as it stands, but its numbers keep within the limits of the target as those of
// objects do (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13). No reader draws them, so clipping them changes nothing that
// the page shows, and it is not reported.
TOperands CConverterContentCopier::ClipPropertyNumbers(TOperands operands) {
  // Every target keeps the integers up to this, and the reals too.
  constexpr double kKeptEverywhere = Limits::kMaxRealOfPart1;
  const auto isKept = [](const CContentOperand& operand) {
    return !operand.IsNumber() || std::abs(operand.real) <= kKeptEverywhere;
  };
  if (std::ranges::all_of(operands, isKept)) return operands;

  m_clippedProperties.assign(operands.begin(), operands.end());
  for (CContentOperand& operand : m_clippedProperties) {
    if (isKept(operand)) continue;
    const bool isInteger = operand.type == Token::Integer;
    const CObjectPtr clipped =
        m_converter.TraverseUnderKey(isInteger ? MakeInteger(operand.integer) : MakeReal(operand.real), RoleNone);
    operand = clipped.IsInteger() ? CContentOperand::FromInteger(clipped.GetIntegerValue())
                                  : CContentOperand::FromReal(clipped.GetRealValue());
  }
  return m_clippedProperties;
}

}  // namespace PDF
