// SPDX-License-Identifier: Apache-2.0
// How COCRContentProcessor has one image recognised, and draws the outcome.

#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/format.h"
#include "base/string.h"
#include "base/trace.h"
#include "color/images/image.h"
#include "color/spaces/color_space.h"
#include "imaging/ocr/barcode_embedder.h"
#include "imaging/ocr/image_preparation.h"
#include "imaging/ocr/ocr_content_processor.h"
#include "imaging/ocr/ocr_processor.h"
#include "imaging/ocr/plugin.h"
#include "imaging/ocr/text_generator.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

constexpr double kPointsPerInch = 72;

// The value of the TIFF tag Orientation that asks for this clockwise turn.
enum TOrientation { eUpright = 1, eHalfTurn = 3, eQuarterTurn = 6, eThreeQuarterTurn = 8 };

TOrientation GetOrientationOfTurn(uint32_t degrees) {
  return degrees == 90 ? eQuarterTurn : degrees == 180 ? eHalfTurn : degrees == 270 ? eThreeQuarterTurn : eUpright;
}

CTransformMatrix FromOrientation(int orientation) {
  CTransformMatrix matrix;
  matrix.SetOrientation(orientation);
  return matrix;
}

CTransformMatrix Inverse(CTransformMatrix matrix) {
  matrix.Invert();
  return matrix;
}

// Turns an image clockwise about the centre of its box on the page, and scales it to have that box again.
CTransformMatrix GetDeskewMatrix(const CTransformMatrix& placement, double angle) {
  if (!std::isnormal(angle)) return {};
  ZEB::TraceDebug(kOCRComponent, "Calculate skew matrix for angle %f of image.", angle);
  CTransformMatrix fromPage = placement;
  if (!fromPage.Invert()) return {};
  const CRect box = placement.TransformRect({0, 0, 1, 1});
  const CTransformMatrix turn(std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle), 0, 0);
  const CRect turned = turn.TransformRect(box);
  const CTransformMatrix fit(box.GetWidth() / turned.GetWidth(), 0, 0, box.GetHeight() / turned.GetHeight(), 0, 0);
  const CTransformMatrix toCentre(1, 0, 0, 1, (box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2);
  return placement * Inverse(toCentre) * turn * fit * toCentre * fromPage;
}

bool HasSize(const TIFF::COCRImage* image) {
  return image && image->width > 0 && image->height > 0 && image->xResolution > 0 && image->yResolution > 0;
}

}  // namespace

struct COCRContentProcessor::CRecognition {
  CObjectPtr source;
  int orientation;                // Of the source, as the page shows it.
  const TIFF::COCRImage& record;  // What the engine was given.
  const TIFF::COCRImage* result;
  TIFF::IOcrElement* text;
};

CObjectPtr COCRContentProcessor::RecognizeAndDraw(std::string_view name, const CObjectPtr& image) {
  CImageResolutionInfo prepared(CImage(image), GetTargetDocument(), GetState().ctm);
  if (!prepared.IsValid()) return {};
  const int orientation = (GetState().ctm * CTransformMatrix(GetRotation(), GetBox())).GetOrientation();
  TIFF::COCRImage record;
  record.returnImage = m_processor.GetOCRSettings().reembedImages;
  record.reserved = 0;
  bool succeeded = Prepare(prepared, record, orientation);
  ZEB::TraceDebug(kOCRComponent, "Do ocr of image %d.", image.GetObjNumber());
  ZEB::TraceDebug(kOCRComponent, " - image was %s.", prepared.IsModified() ? "modified" : "not modified");

  TIFF::COCREngine job(*m_processor.m_engine);
  if (succeeded) {
    ZEB::TraceDebug(kOCRComponent, " - resolution: %lg x %lg", record.xResolution, record.yResolution);
    succeeded = job.Recognize(record) && job.GetResult();
    if (!succeeded) m_processor.FailImage(ZEB::ViewOf(m_processor.m_engine->GetErrorMessage()));
  }
  std::free(std::exchange(record.pixels, nullptr));
  ZEB::TraceDebug(kOCRComponent, " - ocr %s", succeeded ? "successful" : "failed");
  return succeeded ? DrawRecognition(name, {image, orientation, record, job.GetImage(), job.GetText()}) : nullptr;
}

bool COCRContentProcessor::Prepare(CImageResolutionInfo& prepared, TIFF::COCRImage& record, int orientation) {
  const COCRSettings& settings = m_processor.GetOCRSettings();
  if (settings.bitonalRecognition && !prepared.IsBitonal()) prepared.ToBitonal();
  prepared.Resample(settings.resolutionDPI, settings.thresholdDPI);
  if (!prepared.PrepareForEngine()) return false;
  switch (prepared.FillOCRImage(record)) {
    case CImageResolutionInfo::TFilling::Filled:
      if (OrientUpright(record, orientation)) return true;
      break;
    case CImageResolutionInfo::TFilling::SamplesShort:
      // A damaged image is not read, as one that cannot be prepared is not; copying it reports the damage.
      ZEB::TraceInfo(kOCRComponent, "Skip image: its samples run short.");
      return false;
    case CImageResolutionInfo::TFilling::OutOfMemory:
      break;
  }
  m_processor.FailImage(u"Failed to allocate memory");
  return false;
}

CObjectPtr COCRContentProcessor::DrawRecognition(std::string_view name, const CRecognition& recognition) {
  const COCRSettings& settings = m_processor.GetOCRSettings();
  const TIFF::COCRImage* result = recognition.result;
  const TOrientation turn = GetOrientationOfTurn(result ? result->rotation : 0);
  if (turn != eUpright && settings.rotatePage) m_processor.TurnPage(static_cast<int>(result->rotation));
  // From the unit square of what the engine has read to that of the source.
  const CTransformMatrix toSource = Inverse(FromOrientation(recognition.orientation) * FromOrientation(turn));

  CContentGeneratorEx& generator = GetGenerator();
  CObjectPtr drawn = result && settings.reembedImages ? Reembed(recognition) : nullptr;
  generator.SaveGraphicsState();
  if (drawn) {
    generator.ConcatMatrix(toSource);
    MarkPainted();
    // The source's name has to stay free for a later drawing of the source.
    std::string freshName;
    do {
      freshName = ZEB::FormatA("OCR%u", GetTargetDocument().TakeResourceNumber());
    } while (GetResources().GetXObject(freshName) || GetTargetResources().GetXObject(freshName));
    GetTargetResources().SetResource("XObject", freshName, drawn);
    generator.DoXObject(std::string_view(freshName));
    ZEB::TraceDebug(kOCRComponent, "embed image from ocr engine.");
  } else {
    drawn = DrawDeskewed(name, recognition);
    generator.ConcatMatrix(toSource);
  }

  if (recognition.text) {
    const TIFF::COCRImage& read = HasSize(result) ? *result : recognition.record;
    const CRecognizedImage image{.width = static_cast<double>(read.width),
                                 .height = static_cast<double>(read.height),
                                 .widthInPoints = read.width * kPointsPerInch / read.xResolution,
                                 .heightInPoints = read.height * kPointsPerInch / read.yResolution,
                                 .toPage = toSource * GetState().ctm,
                                 .pageNumber = m_processor.GetPageCounter(),
                                 .objectNumber = recognition.source.GetObjNumber()};
    const bool isMember = BeginMembershipOf(recognition.source);
    DrawText(*recognition.text, image);
    if (settings.embedBarcodes) COcrBarcodeEmbedder(GetTargetDocument()).EmbedBarcodes(*recognition.text, image);
    if (isMember) {
      generator.EndText();
      generator.EndMarkedContent();
    }
  }
  generator.RestoreGraphicsState();
  return drawn;
}

// The text of an image in optional content is in it too, so that it is found only where the image shows (ISO 32000-1,
// 8.11.3.2). False if the image is in none in the output.
bool COCRContentProcessor::BeginMembershipOf(const CObjectPtr& image) {
  const CObjectPtr membership = image["OC"];
  if (!membership || !ShowsAllOptionalContent()) return false;
  const CObjectPtr copy = m_processor.CopyMembership(membership);
  if (!copy) return false;
  const std::string name = GetTargetResources().AddResource(&GetTargetDocument(), "Properties", "OCR", copy,
                                                            GetResources().GetObject()["Properties"]);
  if (name.empty()) return false;
  GetGenerator().EndText();
  const CContentOperand operand = CContentOperand::FromName(name);
  GetGenerator().BeginMarkedContent("OC", {&operand, 1});
  return true;
}

// A new image XObject; empty if the result cannot stand in for the source.
CObjectPtr COCRContentProcessor::Reembed(const CRecognition& recognition) {
  const TIFF::COCRImage& result = *recognition.result;
  const CImage source(recognition.source);
  const bool isBitonal = result.bitsPerPixel == 1, isColor = result.bitsPerPixel == 24;
  const auto samples = ZEB::MakeObject<COCRImgDecodeFilter>(result);
  if (!samples->IsValid() || !std::in_range<int>(result.width) || !std::in_range<int>(result.height)) return {};
  if (source.IsImageMask() && !isBitonal) return {};

  const CObjectPtr object = GetTargetDocument().GetFile()->CreateIndirectObject(MakeDictionary());
  CImage image(object);
  image.InitXObject();
  image.SetWidth(static_cast<int>(result.width));
  image.SetHeight(static_cast<int>(result.height));
  image.SetBitsPerComponent(isBitonal ? 1 : 8);
  if (source.IsImageMask()) {
    image.SetImageMask(true);
  } else {
    image.SetColorSpace(m_processor.CopyContentObject(MakeName(isColor ? "DeviceRGB" : "DeviceGray")));
  }
  if (const CObjectPtr membership = recognition.source["OC"]; membership && ShowsAllOptionalContent()) {
    if (const CObjectPtr copy = m_processor.CopyMembership(membership)) object.AddEntry("OC", copy);
  }

  bool written;
  if (isBitonal) {
    written = image.SetSamples(samples, "CCITTFaxDecode", MakeGroup4Parameters(image.GetWidth()));
  } else if (source.GetColorSpace()->GetFamily() == DOC::TColorSpaceFamily::eIndexed) {
    written = image.SetSamples(samples, "FlateDecode");
  } else {
    const CObjectPtr quality = MakeInteger(m_processor.GetOCRSettings().imageQuality);
    written = image.SetSamples(samples, "DCTDecode", MakeDictionary({{"Quality", quality}}));
  }
  if (!written) return {};
  object.Flush();
  return object;
}

// Draws a copy of the source, and leaves the generator in the space in which the image is straight.
CObjectPtr COCRContentProcessor::DrawDeskewed(std::string_view name, const CRecognition& recognition) {
  ZEB::TraceDebug(kOCRComponent, "copy original image.");
  CContentGeneratorEx& generator = GetGenerator();
  const CTransformMatrix deskew =
      GetDeskewMatrix(generator.GetCurrentMatrix(), recognition.result ? recognition.result->skewAngle : 0);
  const bool compensates = !deskew.IsIdentity() && m_processor.GetOCRSettings().deskewImage;
  if (compensates) {
    ZEB::TraceDebug(kOCRComponent, "Compensate skew angle of image.");
    generator.SaveGraphicsState();
    generator.ConcatMatrix(deskew);
  }
  const CObjectPtr copy = DrawCopy(name, recognition.source);
  if (compensates) {
    generator.RestoreGraphicsState();
  } else if (!deskew.IsIdentity()) {
    ZEB::TraceDebug(kOCRComponent, "Apply image skew matrix to text.");
    generator.ConcatMatrix(Inverse(deskew));
  }
  return copy;
}

void COCRContentProcessor::DrawText(TIFF::IOcrElement& text, const CRecognizedImage& image) {
  CContentGeneratorEx& generator = GetGenerator();
  const DOC::CColor& color = m_processor.GetOCRSettings().textColor;
  if (color.IsSet()) SetTextColor(color);
  generator.SetTextRenderingMode(color.IsSet() ? 0 : kInvisibleTextMode);
  generator.SetCharSpacing(0);
  generator.SetWordSpacing(0);
  generator.SetTextRise(0);
  // One unit of text space is one point of the image drawn at its resolution.
  generator.SetTextMatrix({1 / image.widthInPoints, 0, 0, 1 / image.heightInPoints, 0, 0});
  ZEB::CTextOutputStream* const textExport = m_processor.m_textExport.Get();
  COcrTextGenerator(m_processor.GetCreator(), generator, image, textExport).GenerateText(text);
  // A row that never reaches the export file would make the table incomplete without a word: the image fails.
  if (textExport && !textExport->Flush()) m_processor.FailImage(u"Unable to write the text export file.");
}

// The colour is RGB, and DeviceRGB is what the document's own content would say; ISO 19005-1 6.2.3.3 and -2 6.2.4.3
// allow it only under an RGB output intent, so it takes the space that DeviceRGB becomes in the output, as the
// re-embedded image does.
void COCRContentProcessor::SetTextColor(const DOC::CColor& color) {
  CContentGeneratorEx& generator = GetGenerator();
  const CObjectPtr space = m_processor.CopyContentObject(MakeName("DeviceRGB"));
  if (!space || space.IsName())
    return generator.SetDeviceColor(DOC::TColorSpaceFamily::eDeviceRGB, color, TPaintSide::Fill);
  generator.SetFillColorSpace(GetTargetResources().AddColorSpace(&GetTargetDocument(), space));
  generator.SetFillColorN(color);
}

}  // namespace PDF
