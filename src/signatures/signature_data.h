// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/secret.h"
#include "color/spaces/color.h"
#include "pdf/document/signature_fields.h"

// The description of a signature that is to be made. Copies are independent of each other.
struct TQuarnelSignatureData : PDF::CSignatureFieldInfo {
  using TFontProgram = std::shared_ptr<const std::vector<uint8_t>>;
  static constexpr uint32_t kMachineStore = 0;
  static constexpr uint32_t kUserStore = 1;

  TQuarnelSignatureData();

  bool HasFingerprint() const { return signerFingerprint != PDF::TSignerFingerprint{}; }

  // What selects the certificate, besides the name.
  std::u16string provider;
  std::u16string store;
  uint32_t storeLocation = kUserStore;
  PDF::TSignerFingerprint signerFingerprint{};
  std::u16string issuer;
  std::u16string serialNumber;

  bool embedRevocationInfo = true;
  std::u16string timeStampURL;
  ZEB::CSecret<std::string> timeStampCredentials;

  // The appearance.
  DOC::CColor strokeColor;
  DOC::CColor fillColor;
  double lineWidth = 2;
  std::u16string imageFileName;
  std::u16string text1;
  std::u16string text2;
  std::u16string fontName1;
  std::u16string fontName2;
  TFontProgram font1;
  TFontProgram font2;
  double fontSize1 = 16;
  double fontSize2 = 8;
};

// Lowercase hexadecimal pairs, separated by blanks.
std::u16string GetSignerFingerprintStr(const TQuarnelSignatureData& description);

// One line that says how the certificate will be chosen; empty if nothing selects one.
std::u16string FormatCertificateSelector(const TQuarnelSignatureData& description);
