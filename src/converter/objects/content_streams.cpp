// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/content_streams.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/walk_guards.h"
#include "converter/content/content_copier.h"
#include "converter/conversion_streams.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/objects/holder_entries.h"
#include "pdf/content/alpha_limits.h"
#include "pdf/document/page.h"
#include "pdf/document/page_tree.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/syntax/generator.h"
#include "streams/filter.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

constexpr int kUncoloredPaintType = 2;
constexpr CRect kBoxOfEmptyForm(0, 0, 100, 100);

// One content stream between its frame in the input and its frame in the output. Contents nest, so keep it off the
// stack.
struct CContentConversion {
  CContentConversion(CConverter& owner, const ZEB::CStreamPtr& content, const CRect& box, CObjectPtr resources)
      : converter(owner),
        source(&owner.GetInput(), std::move(resources)),
        target(MakeDictionary()),
        copier(owner, content ? content : ZEB::CStreamPtr(ZEB::MakeObject<ZEB::CMemoryStream>()), box,
               owner.GetPageRotation()) {}

  // Content without StructParents, or whose StructParents lead to no entry of the ParentTree, has no entries: the
  // elements that claim its marked content find it through their page or stream alone, as the analysis does, and the
  // copy keeps those identifiers.
  void UseStructParentsOf(const CObjectPtr& holder) {
    const CObjectPtr key = holder["StructParents"];
    const CObjectPtr entry =
        key.IsInteger() ? converter.GetInput().GetStructParentTree(key.GetIntegerValue()) : nullptr;
    if (entry.IsDictionary()) return copier.SetStructParentEntries(MakeArray({entry}));
    if (entry.IsArray()) return copier.SetStructParentEntries(entry);
    copier.SetContentWithoutStructParents(holder.GetObjNumber());
  }

  void WriteTo(const CObjectPtr& stream) {
    const ZEB::CStreamPtr encoder = stream.GetEncodeFilter("FlateDecode");
    WriteTo(encoder);
    ZEB::FinishEncoding(encoder);
  }

  // The device space of a form's transparency group takes the defaults of the form's resources (ISO 32000-1,
  // 8.6.5.6), which are these, while the copy of the form's dictionary sees those of the content that draws the form.
  void ConvertGroupSpace(const CObjectPtr& copy) {
    const CObjectPtr group = copy["Group"];
    const CObjectPtr space = group["CS"];
    if (!space.IsName()) return;
    CCopyState& state = converter.GetCopyState();
    const ZEB::CScopedValue sourceResources(state.sourceResources, source.resources.GetObject());
    const ZEB::CScopedValue targetResources(state.targetResources, target.resources.GetObject());
    CopyEntry(converter, group, "CS", space, RoleColorSpace);
  }

  void WriteTo(const ZEB::CStreamPtr& output) {
    CCopyState& state = converter.GetCopyState();
    const ZEB::CScopedValue sourceResources(state.sourceResources, source.resources.GetObject());
    const ZEB::CScopedValue targetResources(state.targetResources, target.resources.GetObject());
    const ZEB::CScopedValue sourceContext(state.sourceContext, &source);
    const ZEB::CScopedValue graphicsState(state.graphicsState, &copier.GetState());
    CTransformMatrix space = source.initialState.ctm;
    if (state.patternMatrix) space.Multiply(*state.patternMatrix);
    const ZEB::CScopedValue contentSpace(state.contentSpace, std::optional(space));
    const ZEB::CScopedValue drawnByReaders(state.drawnByReaders, false);
    const ZEB::CScopedValue inheritsColours(state.inheritsColours, copier.InheritsColours());
    const ZEB::CScopedValue reportsIgnoredColours(state.reportsIgnoredColours, copier.ReportsIgnoredColours());
    copier.Copy(source, target, output);
  }

  CConverter& converter;
  CParserContext source;
  CGeneratorContext target;
  CConverterContentCopier copier;
};

// A form that is one content item as a whole, of a structure element whose replacement text stands for it.
bool IsItemWithActualText(CConverter& converter, const CObjectPtr& form) {
  const CObjectPtr key = form["StructParent"];
  if (!key.IsInteger() || !form["StructParents"].IsNull() || converter.GetAnalysis().structureRemoved) return false;
  return converter.GetInput().GetStructParentTree(key.GetIntegerValue())["ActualText"].IsString();
}

bool RemovesGroupTransparency(CConverter& converter, const CObjectPtr& stream) {
  const CCopyState& state = converter.GetCopyState();
  if (!state.graphicsState || !stream["Group"]["S"].EqualsName("Transparency")) return state.groupTransparency;
  return converter.IsPDFA1() && (state.groupTransparency || state.graphicsState->blendMode != TBlendMode::Normal ||
                                 state.graphicsState->fill.alpha < kSeeThroughAlpha);
}

// Whether a stream of the output file holds these bytes.
bool HoldsContent(const CObjectPtr& stream, std::span<const uint8_t> bytes) {
  const std::optional<std::vector<uint8_t>> data = ZEB::ReadAll(stream.GetDecodedStream());
  return data && std::ranges::equal(*data, bytes);
}

// The number of the converted copy of the metadata of a resource dictionary or content stream that the copy rebuilds,
// or 0 where it has none or none could be kept.
int ConvertMetadataOfRebuilt(CConverter& converter, const CObjectPtr& source) {
  const CObjectPtr metadata = source["Metadata"];
  if (!metadata.IsStream() || !metadata.IsIndirect()) return 0;
  return converter.ConvertMetadata(metadata).GetObjNumber();
}

// A new stream of the output file for the content, or the one of an earlier page with the same content and the same
// metadata. A page names its resources in its own dictionary, so that pages with other resources can share the stream
// all the same. Streams whose content hashes alike are compared byte for byte.
CObjectPtr FindOrWritePageContent(CConverter& converter, const ZEB::CMemoryStream& content, int metadata) {
  const std::span<const uint8_t> bytes = content.GetBytes();
  const size_t key = std::hash<std::string_view>()(ZEB::AsText(bytes));
  auto& pageContents = converter.GetCopyProgress().pageContents;
  for (auto [earlier, end] = pageContents.equal_range(key); earlier != end; ++earlier) {
    const CObjectPtr stream = converter.GetOutputFile().GetObject(earlier->second);
    if (stream["Metadata"].GetObjNumber() == metadata && HoldsContent(stream, bytes)) return stream;
  }

  const CObjectPtr stream = converter.GetOutputFile().CreateIndirectObject(MakeDictionary());
  const ZEB::CStreamPtr encoder = stream.GetEncodeFilter("FlateDecode");
  encoder->WriteAll(bytes);
  ZEB::FinishEncoding(encoder);
  if (metadata) stream.AddEntry("Metadata", converter.GetOutputFile().GetObject(metadata));
  pageContents.emplace(key, stream.GetObjNumber());
  return stream;
}

// The first of the page's content streams that has metadata.
CObjectPtr FindContentWithMetadata(const CPage& page) {
  const CObjectPtr contents = page.GetContentsObject();
  if (!contents.IsArray()) return contents["Metadata"].IsStream() ? contents : CObjectPtr();
  for (const CObjectPtr& stream : contents.Elements()) {
    if (stream["Metadata"].IsStream()) return stream;
  }
  return {};
}

// ISO 32000-1, 7.7.3.3: a page's Contents is a stream or an array of them. Anything else there, such as the two
// numbers that a reference whose R is glued to them reads as, is content that the page draws for no reader. So is an
// element of the array that is no stream: poppler draws none of the page's content then, and MuPDF leaves the element
// out, also an array whose streams the copy draws.
bool HoldsUndrawableContent(const CObjectPtr& contents) {
  if (contents.IsNull() || contents.IsStream()) return false;
  if (!contents.IsArray()) return true;
  return std::ranges::any_of(contents.Elements(), [](const CObjectPtr& element) { return !element.IsStream(); });
}

// The copy draws every stream of the page's contents, also those of arrays nested in its array.
void ReportExternalContentData(CConverter& converter, const CObjectPtr& contents) {
  ZEB::CVisitedSet<CObjectPtr> arrays;
  int depth = 0;
  const std::function<void(const CObjectPtr&)> report = [&](const CObjectPtr& element) {
    converter.ReportExternalData(element);
    if (!element.IsArray()) return;
    const ZEB::CDepthGuard level(depth, ZEB::kMaxWalkDepth);
    if (!level || !arrays.Visit(element)) return;
    for (const CObjectPtr& nested : element.Elements()) report(nested);
  };
  report(contents);
}

}  // namespace

// ISO 32000-1, 14.3.2: a resource dictionary or a content stream may have metadata of its own. The copy rebuilds
// both, and the converted metadata goes with what stands for them in the output, or else it would be lost unseen.
void KeepMetadataOfRebuilt(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target) {
  if (const int copy = ConvertMetadataOfRebuilt(converter, source)) {
    target.AddEntry("Metadata", converter.GetOutputFile().GetObject(copy));
  }
}

// The content decoded whole before it is copied, so that a filter that fails on it is told from the failures of the
// resources that the copy reads on its way: readers draw only what was decoded, and the rest is lost. Content larger
// than memory should hold, as a few bytes of a filter can claim, waits in a scratch file.
ZEB::CStreamPtr DecodeContent(CConverter& converter, const ZEB::CStreamPtr& content) {
  constexpr int64_t kMaxContentInMemory = int64_t{64} << 20;
  const ZEB::CScopedValue decoding(converter.GetCopyState().decodingContent, true);
  if (!content || !(content->Reset() || content->Tell() == 0) || !content->IsValid()) return content;
  const auto memory = ZEB::MakeObject<ZEB::CMemoryStream>();
  if (!memory->CopyFrom(content, kMaxContentInMemory)) return content;
  if (memory->GetLength() < kMaxContentInMemory) return memory->Reset() ? memory : content;
  const ZEB::CStreamPtr scratch = CreateScratchStream();
  const bool isCopied = scratch->WriteAll(memory->GetBytes()) && scratch->CopyFrom(content) && scratch->Reset();
  return isCopied ? scratch : content;
}

// The largest of the four numbers of a form's box, or nothing where the box is not four numbers.
std::optional<double> FindLargestBoxNumber(const CObjectPtr& source) {
  const CObjectPtr box = source["BBox"].Resolve();
  if (!box.IsArray() || box.GetSize() != 4) return {};
  double largest = 0;
  for (const CObjectPtr& number : box.Elements()) {
    if (!number.IsNumber()) return {};
    largest = std::max(largest, std::abs(number.GetRealValue()));
  }
  return largest;
}

bool IsBoxCutForPart1(const CObjectPtr& source) {
  if (!FindLargestBoxNumber(source)) return false;
  return std::ranges::any_of(source["BBox"].Resolve().Elements(), [](const CObjectPtr& number) {
    const double value = number.GetRealValue();
    return !IsWithinLimits(value, TNumberLimits::General) ||
           (!IsWithinLimits(value, TNumberLimits::PdfA1) && value != std::trunc(value));
  });
}

bool PassesNumberLimitOfPart1(const std::optional<double>& largest) {
  return largest && std::isfinite(*largest) && *largest > Limits::kMaxRealOfPart1;
}

// ISO 19005-1, 6.1.12: no real passes 32,767 at PDF/A-1. A form's box beyond it has its space scaled down by a power
// of ten until the box fits, its Matrix scaled up to match and its content drawn through the same scale, which draws
// the same, also where the box lies beyond the integers, which would be cut. A pattern paints in the space of the form,
// which would move, so a form whose resources hold one keeps its box in integers, cut only beyond them. The scale, or
// nothing where none is needed or fits.
std::optional<double> FindFormScale(const CObjectPtr& source, const CObjectPtr& target, const CObjectPtr& resources) {
  constexpr double kLimit = Limits::kMaxRealOfPart1;
  const std::optional<double> largest = FindLargestBoxNumber(source);
  if (!PassesNumberLimitOfPart1(largest) || resources["Pattern"].GetSize() != 0) return {};
  const double scale = std::pow(10.0, -std::ceil(std::log10(*largest / kLimit)));
  const CTransformMatrix matrix = ReadMatrix(target["Matrix"]);
  if (std::max({std::abs(matrix.a), std::abs(matrix.b), std::abs(matrix.c), std::abs(matrix.d)}) / scale > kLimit) {
    return {};
  }
  return scale;
}

void ScaleFormSpace(const CObjectPtr& source, const CObjectPtr& target, double scale) {
  const CObjectPtr box = MakeArray();
  for (const CObjectPtr& number : source["BBox"].Resolve().Elements()) {
    box.Add(MakeReal(std::clamp(number.GetRealValue() * scale, -Limits::kMaxRealOfPart1, Limits::kMaxRealOfPart1)));
  }
  target.AddEntry("BBox", box);
  const CTransformMatrix matrix = ReadMatrix(target["Matrix"]);
  target.AddEntry("Matrix", MakeMatrixArray({matrix.a / scale, matrix.b / scale, matrix.c / scale, matrix.d / scale,
                                             matrix.e, matrix.f}));
}

bool HasOwnResources(const CObjectPtr& stream) { return !stream["Resources"].IsNull(); }

namespace {

const CParserContext* EnclosingContent(CConverter& converter) {
  const CCopyState& state = converter.GetCopyState();
  const bool inContent = state.sourceContext && state.sourceResources &&
                         state.sourceContext->resources.GetObject().Get() == state.sourceResources.Get();
  return inContent ? state.sourceContext : nullptr;
}

}  // namespace

// Old files leave a form to use the resources of the page, or an appearance those of the interactive form.
CObjectPtr FindContentResources(CConverter& converter, const CObjectPtr& stream) {
  if (HasOwnResources(stream)) return stream["Resources"];
  if (const CObjectPtr inherited = FindInheritedResources(converter)) return inherited;
  return converter.GetInput().GetAcroForm()["DR"];
}

CObjectPtr FindInheritedResources(CConverter& converter) {
  if (const CParserContext* content = EnclosingContent(converter)) return content->InheritedResources();
  return converter.GetCopyState().sourceResources;
}

void ConvertPageContent(CConverter& converter, const CPage& source, const CObjectPtr& target) {
  const CContentContextDescription where(converter.GetContextStack());
  ReportExternalContentData(converter, source.GetContentsObject());
  if (HoldsUndrawableContent(source.GetContentsObject())) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "Contents"}, {"type", "stream"}});
  }
  const auto conversion = std::make_unique<CContentConversion>(
      converter, DecodeContent(converter, source.GetContents()), source.GetMediaBox(), source.GetResources());
  target.AddEntry("Resources", conversion->target.resources.GetObject());
  KeepMetadataOfRebuilt(converter, source.GetResources(), conversion->target.resources.GetObject());
  conversion->UseStructParentsOf(source);
  // The output keeps the page's UserUnit, which readers take where it is a positive number.
  const CObjectPtr unit = source["UserUnit"];
  conversion->copier.SetDrawnInPageSpace(unit.IsNumber() && unit.GetRealValue() > 0 ? unit.GetRealValue() : 1);

  const auto content = ZEB::MakeObject<ZEB::CMemoryStream>();
  conversion->WriteTo(content);
  converter.GetEmbeddedFiles().ReportFilesOfUnusedResources(source.GetResources());
  const CObjectPtr withMetadata = FindContentWithMetadata(source);
  const int metadata = ConvertMetadataOfRebuilt(converter, withMetadata);
  target.AddEntry("Contents", FindOrWritePageContent(converter, *content, metadata));
  // The page's streams become one, which can hold the metadata of only one of them.
  for (const CObjectPtr& stream : source.GetContentsObject().Elements()) {
    const CObjectPtr other = stream["Metadata"];
    if (other.IsStream() && other.GetObjNumber() != withMetadata["Metadata"].GetObjNumber()) {
      converter.DropMetadata(other);
    }
  }
}

void ConvertStreamContent(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target, TRole role) {
  const CContentContextDescription where(converter.GetContextStack());
  const auto conversion =
      std::make_unique<CContentConversion>(converter, DecodeContent(converter, source.GetDecodedStream()),
                                           ReadRect(source["BBox"]), FindContentResources(converter, source));
  target.AddEntry("Resources", conversion->target.resources.GetObject());
  // Resources taken from where the content is drawn keep their metadata there.
  if (HasOwnResources(source)) {
    KeepMetadataOfRebuilt(converter, source["Resources"], conversion->target.resources.GetObject());
  }
  conversion->UseStructParentsOf(source);
  conversion->source.owner = source;
  // A form or pattern with resources of its own passes on those of the content that draws it, where what it draws
  // without resources finds the names that its own lack.
  if (HasOwnResources(source)) conversion->source.enclosing = EnclosingContent(converter);
  if (role == RoleForm) conversion->ConvertGroupSpace(target);

  CCopyState& state = converter.GetCopyState();
  CGraphicsState& initialState = conversion->source.initialState;
  if (role == RoleTilingPattern) {
    initialState.uncolored = source["PaintType"].GetIntegerValue() == kUncoloredPaintType;
    if (initialState.uncolored) conversion->copier.ReportIgnoredColours();
  } else if (state.graphicsState) {
    initialState = *state.graphicsState;
    initialState.ctm.Concat(ReadMatrix(source["Matrix"]));
    if (role == RoleForm && initialState.uncolored && state.reportsIgnoredColours) {
      conversion->copier.ReportIgnoredColours();
    }
  }

  std::optional<CTransformMatrix> patternMatrix = state.patternMatrix;
  if (role == RoleTilingPattern) {
    patternMatrix = ReadMatrix(source["Matrix"]);
    if (state.contentSpace) patternMatrix->Multiply(*state.contentSpace);
  }
  const ZEB::CScopedValue patternSpace(state.patternMatrix, patternMatrix);
  const ZEB::CScopedValue groupTransparency(state.groupTransparency, RemovesGroupTransparency(converter, source));
  conversion->copier.SetRemoveGroupTransparency(state.groupTransparency);
  conversion->copier.SetFlag();
  if (role == RoleForm && state.inheritsColours) conversion->copier.InheritColours();
  // As the analysis has it, the replacement text of the place that draws the form does not cover its content.
  if (role == RoleForm) conversion->copier.SetUnderActualText(IsItemWithActualText(converter, source));
  if (role == RoleTilingPattern) conversion->copier.TakeNoActualTextFromStructure();
  const ZEB::CCycleGuard<int> open(role == RoleTilingPattern ? state.openPatterns : state.openForms,
                                   source.GetObjNumber());
  const std::optional<double> scale = role == RoleForm && converter.IsPDFA1()
                                          ? FindFormScale(source, target, conversion->source.resources.GetObject())
                                          : std::nullopt;
  if (scale) {
    ScaleFormSpace(source, target, *scale);
    const ZEB::CStreamPtr output = target.GetEncodeFilter("FlateDecode");
    const std::string factor = CGenerator::RealToText(*scale);
    output->Write(ZEB::AsBytes(factor + " 0 0 " + factor + " 0 0 cm\n"));
    conversion->WriteTo(output);
    ZEB::FinishEncoding(output);
  } else {
    // Every part keeps the integers of a box (ISO 19005-1, 6.1.12), and the reals of PDF/A-1 become integers, which
    // cut off their fraction. A box that this or the limit of the integers moves is written cut, and what the form
    // draws beyond it is lost.
    if (role == RoleForm && converter.IsPDFA1() && IsBoxCutForPart1(source))
      converter.ReportEvent(PDF_M_PDFA_EVNT_CLIP);
    conversion->WriteTo(target);
  }
  if (const TInheritedStyle taken = conversion->copier.GetTakenStyle();
      role == RoleForm && state.graphicsState && taken != TInheritedStyle::None) {
    converter.GetCopyProgress().inheritedStyles.emplace(target.GetObjNumber(),
                                                        CInheritedStyle::Of(*state.graphicsState, taken));
  }
  if (conversion->copier.IsNothingPainted() && !target["BBox"].IsArray()) {
    target.AddEntry("BBox", MakeRectArray(kBoxOfEmptyForm));
  }
  if (HasOwnResources(source)) converter.GetEmbeddedFiles().ReportFilesOfUnusedResources(source["Resources"]);
}

}  // namespace PDF
