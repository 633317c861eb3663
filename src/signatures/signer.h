#pragma once

#include <optional>
#include <string>

#include "imaging/ocr/ocr_processor.h"

struct TQuarnelSignatureData;

namespace PDF {

struct CSignatureFieldInfo;

struct CSignerSettings {
  // Bypass the disk caches of time stamps, OCSP responses and CRLs.
  bool noCache = false;
  // Write no document security store.
  bool noDSS = false;
};

// The layer of the copier chain that signs the output.
class CSigner : public COCRProcessor {
 public:
  using COCRProcessor::COCRProcessor;

  CSignerSettings& GetSignerSettings() { return m_signerSettings; }
  const CSignerSettings& GetSignerSettings() const { return m_signerSettings; }

  // Attaches a description, which is not owned, for the next conversion. Null detaches it.
  void SetSignature(TQuarnelSignatureData* description);
  TQuarnelSignatureData* GetSignature() const { return m_signature; }

  // Signs and saves the output document. Reports why it fails.
  bool Sign(TQuarnelSignatureData& description);

  // Names a signature field of the input, as in: document signature of "Jane Doe".
  std::optional<std::u16string> DescribeSignature(const CSignatureFieldInfo& field);

  // At the end of every conversion. Detaches the description.
  void Reset();

 private:
  CSignerSettings m_signerSettings;
  TQuarnelSignatureData* m_signature = nullptr;
};

}  // namespace PDF
