// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "base/geometry/transform_matrix.h"
#include "color/images/image.h"
#include "converter/objects/roles.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CConverter;

// Re-encodes the stream data that cannot stay as it is, and turns soft masks into masks.
class CImageConverter {
 public:
  explicit CImageConverter(CConverter& converter) : m_converter(converter) {}

  // For every stream that is neither a form nor a tiling pattern. The target has its dictionary and the source's data.
  void RecodeStream(const CObjectPtr& source, const CObjectPtr& target, TRole role);

  // Whether the copy of the image `source` under `role` is that of a soft mask, whose space is DeviceGray. An image
  // that the analysis found to be a soft mask is copied as one also where it is drawn, if both uses are drawn alike.
  bool IsSoftMaskCopy(const CObjectPtr& source, TRole role) const;
  // Whether one copy of an image draws as the input both where it is drawn as an image and where it is a soft mask.
  static bool ServesBothUses(const CObjectPtr& image);

  // The stencil mask that stands for a soft-mask image, or for the alpha channel in the JPEG 2000 data of an image.
  // Empty, with an event, if none can be made.
  CObjectPtr ConvertSoftMask(const CObjectPtr& softMask);
  CObjectPtr ConvertSoftMaskInData(const CObjectPtr& image);

  // Whether a stencil mask made here for the soft mask `holder` is coarser where the image is drawn under `placement`
  // than where it was made, and coarser than its dither needs. The copy of an image keeps the mask made for the first
  // place that draws it.
  bool IsCoarserThanMade(const CObjectPtr& mask, const CImage& holder, const CTransformMatrix& placement) const;
  bool IsDithered(const CObjectPtr& mask) const { return m_madeFor.contains(mask.GetObjNumber()); }

  // An image drawn through such a mask: the mask, the soft mask it was made of, and the image's matrix.
  struct CMaskedDraw {
    CObjectPtr mask;
    CObjectPtr holder;
    CTransformMatrix placement;
  };
  // A form is copied once for the places that draw it alike, so the images that its content draws through such masks
  // are kept by the form's number, placed in its space, to be checked again where it is drawn later.
  void NoteDrawnInForm(int form, CMaskedDraw draw) { m_drawnInForms[form].push_back(std::move(draw)); }
  std::vector<CMaskedDraw> GetDrawnInForm(int form) const {
    const auto drawn = m_drawnInForms.find(form);
    return drawn == m_drawnInForms.end() ? std::vector<CMaskedDraw>() : drawn->second;
  }

  // An image whose samples fall short of the size at the depth that the copy gave it, which the analysis of the input
  // measured at another one.
  void NoteShortOfTakenDepth(int image) { m_shortOfTakenDepth.insert(image); }
  bool IsShortOfTakenDepth(int image) const { return m_shortOfTakenDepth.contains(image); }

  void Reset() {
    m_masks.clear();
    m_madeFor.clear();
    m_drawnInForms.clear();
    m_shortOfTakenDepth.clear();
  }

 private:
  // The number of the object that holds the alpha values, and their resolution on the page.
  using TMaskKey = std::tuple<int, int, int>;

  // A partial `range` is the Decode array of a soft mask that is never fully opaque or never fully transparent.
  CObjectPtr ConvertAlpha(const CImage& holder, CImage::CSamples alpha, bool isOpaqueAtZero,
                          std::span<const double> range = {});

  CConverter& m_converter;
  std::map<TMaskKey, CObjectPtr> m_masks;
  // The resolution on the page of each dithered mask where it was made, by its object number.
  std::map<int, CImage::CResolution> m_madeFor;
  std::map<int, std::vector<CMaskedDraw>> m_drawnInForms;
  std::set<int> m_shortOfTakenDepth;
};

}  // namespace PDF
