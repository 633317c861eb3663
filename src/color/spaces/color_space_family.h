// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace DOC {

// Numbers the colour space families; the values index a table of names, so a change here must be
// matched there.
enum class TColorSpaceFamily {
  eDeviceGray = 0,
  eDeviceRGB = 1,
  eDeviceCMYK = 2,
  eCalGray = 3,
  eCalRGB = 4,
  eLab = 5,
  eICCBased = 6,
  eIndexed = 7,
  ePattern = 9,
  eSeparation = 10,
  eDeviceN = 11,  // Also NChannel.
};

// Relies on the device families having the lowest values.
constexpr bool IsDeviceFamily(TColorSpaceFamily family) { return family <= TColorSpaceFamily::eDeviceCMYK; }

}  // namespace DOC
