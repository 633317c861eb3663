// SPDX-License-Identifier: Apache-2.0
#include "annotations/standard_stamps.h"

#include <iterator>

namespace PDF {
namespace {

using enum TStandardStamp;
using enum TStampColorScheme;

constexpr CStandardStamp kStamps[] = {
    {Approved, "Approved", u"APPROVED", Green},
    {Experimental, "Experimental", u"EXPERIMENTAL", Blue},
    {NotApproved, "NotApproved", u"NOT APPROVED", Red},
    {AsIs, "AsIs", u"AS IS", Blue},
    {Expired, "Expired", u"EXPIRED", Red},
    {NotForPublicRelease, "NotForPublicRelease", u"NOT FOR PUBLIC RELEASE", Blue},
    {Confidential, "Confidential", u"CONFIDENTIAL", Blue},
    {Final, "Final", u"FINAL", Green},
    {Sold, "Sold", u"SOLD", Green},
    {Departmental, "Departmental", u"DEPARTMENTAL", Blue},
    {ForComment, "ForComment", u"FOR COMMENT", Blue},
    {TopSecret, "TopSecret", u"TOP SECRET", Blue},
    {Draft, "Draft", u"DRAFT", Blue},
    {ForPublicRelease, "ForPublicRelease", u"FOR PUBLIC RELEASE", Blue},
    {Completed, "Completed", u"COMPLETED", Green},
    {Void, "Void", u"VOID", Red},
    {PreliminaryResults, "PreliminaryResults", u"PRELIMINARY RESULTS", Blue},
    {InformationOnly, "InformationOnly", u"INFORMATION ONLY", Blue},
};

}  // namespace

const CStandardStamp* GetStandardStamp(TStandardStamp stamp) {
  const auto index = static_cast<size_t>(stamp);
  return index < std::size(kStamps) ? &kStamps[index] : nullptr;
}

// The longest match counts: "NotApproved" also ends with "Approved".
TStandardStamp StandardStampFromName(std::string_view name) {
  const CStandardStamp* best = nullptr;
  for (const CStandardStamp& stamp : kStamps) {
    if (name.ends_with(stamp.name) && (!best || stamp.name.size() > best->name.size())) best = &stamp;
  }
  return best ? best->stamp : Custom;
}

TStampPalette GetStampPalette(TStampColorScheme scheme) {
  switch (scheme) {
    case Red:
      return {{{1.0, 0.78, 0.78}, {0.976, 0.922, 0.91}, {0.56862, 0.05882, 0.01961}, {0.56862, 0.05882, 0.01961}}};
    case Blue:
      return {{{0.792, 0.812, 0.89}, {0.898, 0.949, 1.0}, {0.16078, 0.2549, 0.41568}, {0.2549, 0.2549, 0.41568}}};
    default:
      return {{{0.812, 0.878, 0.776}, {0.949, 0.969, 0.922}, {0.16078, 0.25882, 0.07059}, {0.2549, 0.41568, 0.1098}}};
  }
}

}  // namespace PDF
