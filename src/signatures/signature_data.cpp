// SPDX-License-Identifier: Apache-2.0
#include "signatures/signature_data.h"

#include <string_view>

#include "base/unicode.h"
#include "streams/net/uri.h"

// Sets the default colours of a signature description and puts its certificate choice into words,
// for which FormatCertificateSelector() borrows the text of GetSignerFingerprintStr().
TQuarnelSignatureData::TQuarnelSignatureData() {
  strokeColor.SetRGB(0x804040);
  fillColor.SetRGB(0xFFC0C0);
}

std::u16string GetSignerFingerprintStr(const TQuarnelSignatureData& description) {
  constexpr std::u16string_view kDigits = u"0123456789abcdef";
  std::u16string text;
  for (const uint8_t byte : description.signerFingerprint) {
    if (!text.empty()) text += u' ';
    // The high nibble comes first and zeros are kept: 0x3A gives "3a", 0x05 gives "05".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// The first criterion that is set wins. An issuer without a serial number is passed over, and so
// is the reverse.
std::u16string FormatCertificateSelector(const TQuarnelSignatureData& description) {
  if (description.HasFingerprint())
    return u"using certificate with fingerprint \"" + GetSignerFingerprintStr(description) + u'"';
  if (!description.issuer.empty() && !description.serialNumber.empty())
    return u"using certificate from " + description.issuer + u" with serial number " + description.serialNumber;
  if (!description.name.empty()) return u"for " + description.name;
  // Just the host is shown, so path, query and user info of the URL stay out of the text.
  if (description.kind == PDF::TSignatureKind::DocumentTimeStamp && !description.timeStampURL.empty())
    return u"from " +
           ZEB::AnsiToWide(
               ZEB::CUri(ZEB::WideToAnsi(description.timeStampURL)).authority.value_or(ZEB::CUriAuthority()).host);
  return {};
}
