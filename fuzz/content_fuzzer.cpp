// SPDX-License-Identifier: Apache-2.0
// The input is a content stream, and also the content of a form and of a pattern that it can name. It is walked, copied
// and searched for images.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error_handler.h"
#include "pdf/content/copier/content_copier.h"
#include "pdf/content/extractor/content_extractor.h"
#include "pdf/content/traversal/content_traverser.h"
#include "pdf/content/traversal/doc_traverser.h"
#include "pdf/document/document.h"
#include "pdf/objects/copier.h"
#include "streams/memory_stream.h"

namespace {

using namespace PDF;

// Sets up a source document and a PDF/A-1b target, then runs a traverser, a copier and an
// extractor over the input in turn. The three share one context, whose resources are these fixed
// ones plus a nested stream made of the input, so that content can reach fonts, colour spaces and
// the rest by the names given here. Each gets a new stream over the same bytes, so none depends on
// where another stopped reading.
constexpr std::string_view kResources =
    "<</Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
    "/J<</Type/Font/Subtype/Type0/BaseFont/J/Encoding/90ms-RKSJ-V"
    "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/J>>]>>>>"
    "/ColorSpace<</I[/Indexed/DeviceRGB 1<000000FFFFFF>]/U[/Pattern/DeviceCMYK]>>"
    "/ExtGState<</G<</LW 2/D[[1 2]3]/BM/Multiply/SMask<</S/Alpha>>>>>>"
    "/Properties<</O<</Type/OCMD>>>>/Shading<</S<<>>>>>>";

ZEB::CStreamPtr NewStream(std::span<const uint8_t> data = {}) { return ZEB::MakeObject<ZEB::CMemoryStream>(data); }

CObjectPtr MakeResources(CFile& file, std::span<const uint8_t> content) {
  CParser parser(nullptr, ZEB::MakeObject<ZEB::CMemoryStream>(kResources));
  parser.GetScanner().NextToken();
  const CObjectPtr resources = parser.ParseObject();
  // One object plays both parts: its dictionary has the keys of a form and of a tiling pattern,
  // and it is entered as X and as P. As it holds the same bytes as the outer content, input that
  // draws X meets the same operator again inside the form.
  const CObjectPtr nested = file.CreateIndirectObject(
      MakeDictionary({{"Subtype", MakeName("Form")}, {"PatternType", MakeInteger(1)}, {"PaintType", MakeInteger(1)}}));
  nested.Encode(content);
  nested.Flush();
  resources.AddEntry("XObject", MakeDictionary({{"X", nested}}));
  resources.AddEntry("Pattern", MakeDictionary({{"P", nested}}));
  return resources;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span content(data, size);
  ZEB::CErrorHandler errors;
  errors.SetThreshold(ZEB::TReportThreshold::Everything);
  CDocument source(&errors);
  CDocument target(&errors);
  source.Create(NewStream());
  target.SetCompliance(ePDFA1b);
  target.Create(NewStream());
  // The nested stream becomes an indirect object of the source's file, so source.Create has to
  // come first.
  CExtractorContext context(&source, MakeResources(*source.GetFile(), content), {});

  CDocTraverser traverser(source);
  traverser.CreateContentTraverser(NewStream(content), {}, 0)->Parse(&context);

  CObjectCopier objects(source.GetFile(), target.GetFile());
  CGeneratorContext copied(MakeDictionary());
  CContentCopier(source, NewStream(content), {}, 0, target, objects).Copy(&context, copied, NewStream());

  CContentExtractor extractor(source, NewStream(content));
  extractor.SetContext(&context);
  extractor.Reset(TPageTransform::Apply);
  // The body is empty because GetNextImage itself moves through the content; the loop ends when it
  // finds no further image.
  while (extractor.GetNextImage()) {
  }
  return 0;
}
