// SPDX-License-Identifier: Apache-2.0
// The entry to the copy, and the limits on numbers, strings and names (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13).

#include <cmath>
#include <limits>
#include <string_view>

#include "base/checked_size.h"
#include "base/unicode.h"
#include "base/walk_guards.h"
#include "converter/color/color_converter.h"
#include "converter/converter.h"
#include "converter/images/graphics_rules.h"
#include "converter/objects/name_text.h"
#include "converter/trace.h"
#include "pdf/content/number_limits.h"
#include "pdf/document/name_tree_entries.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/text_string.h"
#include "streams/stream_error_handler.h"
#include "validator/key_rules.h"

namespace PDF {
namespace {

// More than the depth at which chains are deferred, and little enough for patterns in patterns on a stack of 1 MiB.
constexpr int kMaxCopyDepth = 256;

// What a real beyond the range of reals becomes from PDF/A-2 on: within that range, and within a float, as readers hold
// their reals.
constexpr double kClippedReal = 3.4e38;

struct CIntegerRange {
  int32_t min;
  int32_t max;
};

constexpr CIntegerRange kIntegerRange{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};

CObjectPtr ClipNumber(const CObjectPtr& number, CIntegerRange range) {
  const double value = number.GetRealValue();
  if (value > range.max) return MakeInteger(range.max);
  if (value < -range.max) return MakeInteger(range.min);
  return number.Resolve();
}

// The first bytes of a string that the limit allows. A text string in UTF-16 keeps whole characters, with no odd byte
// or first half of a surrogate pair at its end.
std::string_view CutString(std::string_view bytes, size_t limit) {
  std::string_view cut = bytes.substr(0, limit);
  if (!cut.starts_with("\xFE\xFF")) return cut;
  cut.remove_suffix(cut.size() % 2);
  const auto lastUnit = [&] {
    return static_cast<char16_t>(static_cast<uint8_t>(cut[cut.size() - 2]) << 8 | static_cast<uint8_t>(cut.back()));
  };
  if (cut.size() > 2 && ZEB::IsHighSurrogate(lastUnit())) cut.remove_suffix(2);
  return cut;
}

// Text strings in UTF-8 came with PDF 2.0; the output's readers take them for PDFDocEncoding. The text is read as
// every text string is, with a replacement character for a broken sequence.
CObjectPtr EncodeUtf8TextAnew(const CObjectPtr& string) {
  const CString bytes = string.GetStringValue();
  if (!bytes.starts_with(kUtf8TextMark)) return string;
  return MakeTextString(CTextString(bytes).GetWholeUnicode());
}

// A stream that names no other subtype than Form.
bool IsForm(const CObjectPtr& xobject) {
  return xobject.IsStream() && (!xobject.Has("Subtype") || xobject["Subtype"].EqualsName("Form"));
}

// ISO 32000-1, table 144: a mask is undefined without the name of its subtype, which has no default, and so is the
// luminosity of a group without a colour space, or of one whose subtype is no name, which the copy of a form leaves
// out. Readers differ on what they draw then: for a group without a colour space poppler takes the backdrop from what
// lies beneath and passes over BC, where MuPDF takes the group in DeviceGray with its BC. They differ too for a mask
// whose G, which it requires, is no form, or a form without the box of four numbers that it requires: without a G both
// draw as if there were no mask, and with a G of another kind or such a form poppler does so too, where MuPDF masks
// everything away. A group that leaves out its subtype both take for the transparency group that the form must be.
bool IsUnusableSoftMask(const CObjectPtr& mask) {
  if (!mask.IsDictionary()) return false;
  if (!IsForm(mask["G"]) || !IsDrawnAsForm(mask["G"])) return true;
  const CObjectPtr subtype = mask["S"];
  const CObjectPtr group = mask["G"]["Group"];
  const bool isGroup = group["S"].IsName() || (group.IsDictionary() && !group.Has("S"));
  return !subtype.IsName() || (subtype.EqualsName("Luminosity") && !(isGroup && group.Has("CS")));
}

// A page, a font, an image or an annotation that content or a shading pattern names as its graphics state. The object
// is copied in its own role wherever else it is used, and one copy cannot serve both roles.
bool IsOtherKindOfObject(const CObjectPtr& state) {
  const CObjectPtr type = state["Type"];
  return (type.IsName() && !type.EqualsName("ExtGState")) || state.Has("Subtype");
}

// Readers take from any dictionary the entries of a graphics state, and only those.
CObjectPtr GraphicsStateEntriesOf(const CObjectPtr& object) {
  const CObjectPtr state = MakeDictionary();
  for (const CKeyRule& rule : GetExtGStateKeys()) {
    const int position = object.GetIndex(rule.Key());
    if (rule.Key() != "Type" && position >= 0) state.AddEntry(rule.Key(), object.GetValue(position));
  }
  return state;
}

}  // namespace

CObjectPtr CConverter::TraverseUnderKey(const CObjectPtr& value, TRole role) {
  const ZEB::CScopedValue scopedRole(m_state.role, role);
  return Traverse(value);
}

CObjectPtr CConverter::Traverse(const CObjectPtr& value) {
  const TRole role = m_state.role;
  if (role == RoleNumber || role == RoleCIDWidthEntry) {
    if (!value.IsNumber()) return TraverseUnderKey(value, RoleNone);
    // Every part holds integers to 32 bits (ISO 19005-1, 6.1.12); a real within them is held to the limit of reals.
    // From PDF/A-2 on a number beyond them keeps its value as a real (ISO 19005-2, 6.1.13).
    const double x = value.GetRealValue();
    if (role == RoleNumber && !IsPDFA1() && !IsWithinLimits(x, TNumberLimits::General) &&
        !IsCutInCopy(x, TNumberLimits::General)) {
      return MakeReal(x);
    }
    const CObjectPtr number = ClipNumber(value, kIntegerRange);
    return role == RoleNumber && number.IsReal() ? OnReal(number) : number;
  }
  if (role == RoleAction && !value.IsDictionary() && !value.IsArray()) return {};
  if (role == RoleExtGState && IsOtherKindOfObject(value)) return Traverse(GraphicsStateEntriesOf(value));
  if (role == RoleSoftMask && IsUnusableSoftMask(value)) {
    // Readers apply such a mask all the same where its G is a form they can draw, and some mask everything away where
    // it is anything else, so that its removal shows wherever it has a G.
    if (HasGroup(value)) ReportTransparencyLoss(PDF_M_PDFA_EVNT_TRANSPSMASK);
    return {};
  }

  // Only the mask's own form takes its luminosity from its group; the forms that its content draws blend as elsewhere.
  const bool inLuminosityMask =
      role == RoleSoftMask ? value["S"].EqualsName("Luminosity") : m_state.inLuminosityMask && role != RoleResources;
  const ZEB::CScopedValue luminosityMask(m_state.inLuminosityMask, inLuminosityMask);

  // A value that holds no other nests no deeper, so that the cut takes the dictionaries and arrays beyond the bound
  // and the one that held them keeps the rest of what it says: an action there still names its type.
  if (!value.IsDictionary() && !value.IsArray()) return CSigner::Traverse(value);
  const ZEB::CDepthGuard depth(m_copyDepth, kMaxCopyDepth);
  if (!depth) {
    AddMessage({TEventKind::Corrupt}, u"Remove objects that are nested too deeply.");
    return {};
  }
  return CSigner::Traverse(value);
}

// Wherever an integer stands, in private data too, it fits 32 bits (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13). From
// PDF/A-2 on a larger one in the data of an application, in a dictionary of no kind that the copy knows, keeps its
// value as a real, which the writer gives its point, as one does where a number is expected (RoleNumber). Elsewhere
// the key may be one of integers, which the analysis holds to 32 bits, and PDF/A-1 holds reals to 32,767: there the
// integer is held to the limit.
CObjectPtr CConverter::OnInteger(const CObjectPtr& integer) {
  const int64_t value = integer.GetInteger64Value();
  if (value >= kIntegerRange.min && value <= kIntegerRange.max) return integer;
  if (!IsPDFA1() && !m_state.inKnownDictionary) return MakeReal(static_cast<double>(value));
  return ClipNumber(integer, kIntegerRange);
}

CObjectPtr CConverter::OnReal(const CObjectPtr& real) {
  // PDF/A-1 holds reals to 32,767 (ISO 19005-1, 6.1.12), later parts to the range of reals (ISO 19005-2, 6.1.13); the
  // writer keeps the point of a real beyond the 32-bit integers.
  const double value = real.GetRealValue();
  if (IsPDFA1()) {
    return std::abs(value) > Limits::kMaxRealOfPart1 ? MakeInteger(ZEB::SaturatingCast<int32_t>(value)) : real;
  }
  return std::abs(value) > Limits::kMaxReal ? MakeReal(std::copysign(kClippedReal, value)) : real;
}

// The limit holds for the bytes that are written: a text in UTF-8 is written anew first, in UTF-16 perhaps longer
// than it was, and then cut where it must be, so that it is cut between whole characters and keeps its encoding.
CObjectPtr CConverter::OnString(const CObjectPtr& string) {
  const CObjectPtr written = m_state.inColorSpace ? string : EncodeUtf8TextAnew(string);
  const CString bytes = written.GetStringValue();
  const size_t limit = GetStringLimit();
  if (bytes.size() > limit) {
    if (m_state.role == RoleFieldValue || m_state.role == RoleTitle) return MakeString(CutString(bytes.View(), limit));
    if (const std::optional<CEventType> loss = GetLossOfCutText(m_state.role)) return CutText(bytes, *loss);
    ZEB::TraceError(kConverterComponent, "Unable to fix string length overflow %d.", bytes.size());
  }
  return written;
}

// A text for people whose whole is beyond the limit of the part would leave the output beyond it (ISO 19005-1, 6.1.12;
// ISO 19005-2, 6.1.13). It keeps the longest beginning that fits, as a field value and an outline title do, and the
// loss is told where it lies: the entries of the document information that XMP mirrors keep their text there, so the
// others are metadata lost; what a reader shows of an annotation, a field or a file changes; what a structure element
// says of its content is lost to the structure.
std::optional<CEventType> CConverter::GetLossOfCutText(TRole role) {
  switch (role) {
    case RoleInfoText:
      return CEventType{TEventKind::Metadata, kDocumentMetadataSubCode};
    case RoleShownText:
      return CEventType{TEventKind::VisualDiff};
    case RoleStructText:
      return CEventType{TEventKind::Structure};
    default:
      return std::nullopt;
  }
}

CObjectPtr CConverter::CutText(const CString& bytes, CEventType loss) {
  AddMessage(loss, ZEB::GetBoundedMessage(ZEB::CError(PDF_W_STRINGLENGTH)));
  return MakeString(CutString(bytes.View(), GetStringLimit()));
}

CObjectPtr CConverter::OnName(const CObjectPtr& name) {
  if (m_state.role == RoleColorSpace) return m_colors->ConvertName(name);
  if (m_state.role == RoleRemoteDestination) {
    const std::optional<std::string> remote = FindRemoteName(name.GetName());
    if (remote) return MakeName(*remote);
  }
  CObjectPtr valid = MakeValidName(name);
  if (m_state.role != RoleDestination) return valid;
  // Readers look a name up in the catalog's Dests dictionary before the name tree, and the copy writes the keys of
  // that dictionary as it writes this name, so the name still leads there.
  if (GetInput().GetCatalog()["Dests"][name.GetName()]) return valid;
  const std::string* uncut = FindUncutName(name.GetName());
  if (uncut || valid.GetName() != name.GetName()) {
    const CObjectPtr destination = FindDestinationOfInputName(uncut ? *uncut : name.GetName());
    if (destination.IsArray()) return TraverseUnderKey(destination, RoleDestination);
  }
  return valid;
}

// The keys of the Dests name tree are strings and kept whole. A name that was cut to the limit as the input was read,
// or that the target writes as other text, no longer names its destination there: the name that the input had does,
// also where the tree holds a key of the new name's text, which is another name's. Of two equal keys, the first holds.
CObjectPtr CConverter::FindDestinationOfInputName(std::string_view inputName) {
  if (!m_inputDestinations) {
    m_inputDestinations.emplace();
    for (CNameTreeEntry& entry : GetNameTreeEntries(GetInput().GetCatalog()["Names"]["Dests"])) {
      m_inputDestinations->emplace(entry.name.View(), std::move(entry.value));
    }
  }
  const auto found = m_inputDestinations->find(std::string(inputName));
  if (found == m_inputDestinations->end()) return {};
  return found->second.IsDictionary() ? found->second["D"] : found->second;
}

const std::string* CConverter::FindUncutName(std::string_view name) const {
  return GetInputFile().GetCutNames().FindUncut(name);
}

std::optional<std::string> CConverter::FindRemoteName(std::string_view name) const {
  const std::string* uncut = FindUncutName(name);
  const std::string_view input = uncut ? std::string_view(*uncut) : name;
  if (input.size() > Limits::kMaxNameLength || (IsPDFA2OrLater() && FixNameText(input))) return std::nullopt;
  return std::string(input);
}

std::string CConverter::MakeValidName(std::string_view text) const {
  std::optional<std::string> repaired = RepairName(text);
  return repaired ? std::move(*repaired) : std::string(text);
}

CObjectPtr CConverter::MakeValidName(const CObjectPtr& name) const {
  const std::optional<std::string> repaired = RepairName(name.GetName());
  return repaired ? MakeName(*repaired) : name;
}

// Names that the copy makes, such as a font's under its subset tag, may be longer than the names read.
std::optional<std::string> CConverter::RepairName(std::string_view text) const {
  return IsPDFA2OrLater() ? FixNameText(text, m_repairedNameCuts) : CutNameText(text, m_repairedNameCuts);
}

// What content draws is not the form of a soft mask that is being copied.
CObjectPtr CConverter::CopyContentXObject(const CObjectPtr& xobject) {
  const ZEB::CScopedValue luminosityMask(m_state.inLuminosityMask, false);
  return TraverseUnderKey(xobject, RoleXObject);
}

CObjectPtr CConverter::CopyXObjectReference(const CObjectPtr& object) {
  const ZEB::CScopedValue role(m_state.role, RoleXObject);
  return OnIndirect(object);
}

CObjectPtr CConverter::CopyFontDictionary(const CObjectPtr& dictionary) {
  const ZEB::CScopedValue role(m_state.role, RoleFont);
  return OnDictionary(dictionary);
}

}  // namespace PDF
