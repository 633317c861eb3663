// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "color/images/dithering_algorithm.h"
#include "color/images/image_info.h"
#include "pdf/objects/semantic_object.h"

struct CTransformMatrix;

namespace PDF {

class CCodec;
class CColorSpaceStore;

// The view of an image XObject, or of the dictionary of an inline image, for one operation on it. Over an empty object
// it answers the defaults and changes nothing.
class CImage : public CTypedObject {
 public:
  // In dots per inch.
  struct CResolution {
    double x = 72;
    double y = 72;
  };

  enum class TMasks { eIgnore, eConsider };

  // The depth at which readers that draw an image without BitsPerComponent, other than a stencil mask, read it.
  static constexpr int kMissingDepth = 8;

  struct CSplitSamples {
    ZEB::CStreamPtr color;
    ZEB::CStreamPtr alpha;
  };

  CImage() = default;
  // Unless a store is given, the colour space comes from the document that the object belongs to.
  explicit CImage(CObjectPtr object, CColorSpaceStore* colorSpaces = nullptr)
      : CTypedObject(std::move(object)), m_colorSpaces(colorSpaces) {}

  bool IsImage() const { return IsSubtype("Image"); }
  int GetWidth() const { return GetEntry("Width", "W").GetIntegerValue(); }
  int GetHeight() const { return GetEntry("Height", "H").GetIntegerValue(); }
  // Readers read a stencil mask whose depth is a real, as 2.0, at 1 bit, its only depth.
  int GetBitsPerComponent() const;
  bool IsImageMask() const { return GetEntry("ImageMask", "IM").GetBooleanValue(); }
  // ISO 32000-1, tables 89 and 91: an image gives its depth as a number unless it is a stencil mask or holds JPEG 2000
  // data, whose decoder enters theirs. True for one that does not: one of another kind, as a name, is none to readers.
  bool LacksDepth() const;
  bool GetInterpolate() const { return (*this)["Interpolate"].GetBooleanValue(); }
  CObjectPtr GetDecode() const { return GetEntry("Decode", "D"); }
  // A stencil mask or a colour key.
  CObjectPtr GetMask() const { return (*this)["Mask"]; }
  CImage GetSMask() const { return CImage((*this)["SMask"], m_colorSpaces); }

  // DeviceGray for an image mask and for a missing or unusable entry; null only without a document.
  CColorSpace* GetColorSpace() const;
  CImageInfo GetInfo() const { return {GetColorSpace(), GetBitsPerComponent(), GetWidth(), GetHeight()}; }
  bool IsBitonal() const { return GetBitsPerComponent() == 1 && GetComponentCount() == 1; }
  // Both are 0 if a factor is negative, and the largest value if they overflow.
  int64_t GetBytesPerRow() const;
  int64_t GetDataSize() const;
  // Where an ICC profile has other components than the N of its stream, the device space of N, and the size that the
  // samples have in it: readers take samples of that size in that space. Null and nothing otherwise.
  CColorSpace* GetDeclaredDeviceSpace() const;
  std::optional<int64_t> GetDeclaredDataSize() const;

  // The decoded samples, all complemented if the first pair of Decode descends. The same stream until SetSamples.
  ZEB::CStreamPtr GetSampleStream() const;
  // The Decode values, two for each component, that still apply to that stream; empty if they are the default. A
  // component for which Decode has no pair is mapped as if it had the default one.
  std::vector<double> GetRemainingDecode() const;
  // Samples that need no Decode at all, and their format: GetSampleStream, widened to 8 bits if a mapping remains.
  struct CSamples {
    ZEB::CStreamPtr stream;
    CImageInfo info;
  };
  CSamples GetMappedSamples() const;
  // Nothing unless SMaskInData is set and the JPEG 2000 data have an 8-bit alpha channel. Both streams draw on one
  // decoder, so it is fastest to read one after the other.
  std::optional<CSplitSamples> SplitSMaskInData();

  // As drawn with this matrix, possibly by the finer grid of its mask. Infinite for a degenerate matrix.
  CResolution GetResolution(const CTransformMatrix& placement, TMasks masks = TMasks::eIgnore) const;
  // A note that the image carries for its users; nothing derives it from the entries.
  double GetXResolution() const { return m_resolution.x; }
  double GetYResolution() const { return m_resolution.y; }
  void SetXResolution(double resolution) { m_resolution.x = resolution; }
  void SetYResolution(double resolution) { m_resolution.y = resolution; }

  void InitXObject();
  void SetWidth(int width) { AddEntry("Width", MakeInteger(width)); }
  void SetHeight(int height) { AddEntry("Height", MakeInteger(height)); }
  void SetBitsPerComponent(int bits) { AddEntry("BitsPerComponent", MakeInteger(bits)); }
  void SetColorSpace(CObjectPtr colorSpace);
  // Also removes ColorSpace.
  void SetImageMask(bool isMask);
  void SetMask(CObjectPtr mask) { AddEntry("Mask", std::move(mask)); }
  void SetSMask(CObjectPtr softMask) { AddEntry("SMask", std::move(softMask)); }
  void SetMatte(CObjectPtr matte) { AddEntry("Matte", std::move(matte)); }

  // Replaces the data, and removes Decode: the entries must already describe the new samples.
  bool SetSamples(const ZEB::CStreamPtr& samples, std::string_view filter = {}, const CObjectPtr& parameters = {});
  // Stores the same picture with another filter. Decode stays if the samples cannot do without it.
  bool Recompress(std::string_view filter, const CObjectPtr& parameters = {});

  // These fill an empty indirect object of a file that is being written. On failure some entries may have been set.
  // The orientation, when asked for, is the TIFF or Exif one in which the samples are meant to be shown (1 to 8).
  bool CreateFromImageFile(const ZEB::CStreamPtr& imageFile, int* orientation = nullptr);
  bool CreateFromCodec(CCodec& codec);

  // Chooses a filter for the image and for its masks, where they have none. Always true.
  bool Compress();
  // These leave the new samples unencoded. On failure the image is unchanged, or, for the last, possibly gray.
  bool ConvertIndexedToBase();
  bool ConvertTo8BitGray();
  bool ConvertToBitonal(TDitheringAlgorithm algorithm);

 private:
  CObjectPtr GetEntry(std::string_view key, std::string_view abbreviation) const;
  int GetComponentCount() const;
  bool IsComplemented() const;
  void CompressSamples();
  bool ReplaceSamples(const ZEB::CStreamPtr& samples, CObjectPtr colorSpace, int bitsPerComponent);

  CColorSpaceStore* m_colorSpaces = nullptr;
  mutable CColorSpace* m_colorSpace = nullptr;
  mutable ZEB::CStreamPtr m_samples;
  CResolution m_resolution;
};

// The parameters of CCITTFaxDecode for Group 4 data of that width.
CObjectPtr MakeGroup4Parameters(int width);

// Samples straight from a JPEG 2000 decoder take the data's own depth, whatever the dictionary says, and lose the
// channels that the colour space has no use for. Other samples are left as they are.
void FitJPXSamples(CImage::CSamples& samples);

}  // namespace PDF
