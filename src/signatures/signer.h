#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/ocr/ocr_processor.h"
#include "signers/session.h"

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

  // Sessions. Without one, each signing opens its own. The first two report why they fail.
  bool BeginSession(std::u16string_view provider);
  bool TestSession();
  void EndSession();
  // For the next session that is begun or tested, or the next signing, which uses them up.
  SIG::CSessionProperties& GetSessionProperties() { return m_properties; }

  // Signs and saves the output document. Reports why it fails.
  bool Sign(TQuarnelSignatureData& description);

  // Names a signature field of the input, as in: document signature of "Jane Doe".
  std::optional<std::u16string> DescribeSignature(const CSignatureFieldInfo& field);

  // At the end of every conversion. Detaches the description.
  void Reset();

 private:
  bool CreateSignature(TQuarnelSignatureData& description, const SIG::CSessionProperties& properties);
  void OpenSession(std::u16string_view provider, SIG::CSessionProperties properties);
  CObjectPtr MakeBuildProperties(const SIG::CSessionProperties& properties) const;
  void WriteDSS(const SIG::CValidationData& data);
  bool ReportProblems(SIG::IPendingSignature& signature) const;
  void Report(const SIG::CSigningError& error) const;

  CSignerSettings m_signerSettings;
  TQuarnelSignatureData* m_signature = nullptr;
  SIG::CSessionProperties m_properties;
  std::unique_ptr<SIG::CSession> m_session;
  bool m_isCallersSession = false;
};

}  // namespace PDF
