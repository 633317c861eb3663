// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "imaging/ocr/ocr_processor.h"
#include "signers/plugin_table.h"
#include "signers/session.h"
#include "streams/stream.h"

struct TQuarnelSignatureData;

namespace PDF {

class CByteRangeObject;
class CContentsObject;
class CDSS;
class CFile;
struct CSignatureFieldInfo;

struct CSignerSettings {
  // Bypass the disk caches of OCSP responses and CRLs.
  bool noCache = false;
  // Hand the size estimate no document security store, so that nothing is added to /DSS.
  bool noDSS = false;
};

// The layer of the copier chain that signs the output. It reaches the signing side only through the signature plug-in
// table, with one session record that a session opened through the API or by a signing occupies.
class CSigner : public COCRProcessor {
 public:
  explicit CSigner(ZEB::IErrorContext* errorContext = nullptr);
  ~CSigner() override;
  CSigner(const CSigner&) = delete;
  CSigner& operator=(const CSigner&) = delete;

  CSignerSettings& GetSignerSettings() { return m_signerSettings; }
  const CSignerSettings& GetSignerSettings() const { return m_signerSettings; }

  // Attaches a description, which is not owned, for the next conversion. Null detaches it.
  void SetSignature(TQuarnelSignatureData* description);
  TQuarnelSignatureData* GetSignature() const { return m_signature; }

  // Sessions. Without one, each signing opens its own. Each reports why it fails.
  bool BeginSession(std::u16string_view provider);
  bool TestSession();
  bool EndSession();
  // The provider of the open session, empty when there is none.
  std::u16string GetSessionProvider() const { return m_session.state ? m_provider : std::u16string(); }
  // Unloads what the signing side has loaded for the whole process.
  static void Terminate();

  // For the next session that is begun or tested, or the next signing, which use them up.
  void SetSessionPropertyString(std::u16string_view name, std::u16string_view text);
  void SetSessionPropertyBytes(std::u16string_view name, std::span<const uint8_t> bytes);

  // Signs and saves the output document. Reports why it fails. The description records the field's name, the byte
  // range and whether the signature is in the file, which it may be after a failure that cost only a time stamp or
  // revocation data. When the output is to be linearized, which moves every byte, the saved document keeps its
  // placeholders and SignLinearizedOutput makes the signature.
  bool Sign(TQuarnelSignatureData& description);
  bool HasPendingSignature() const { return m_pending != nullptr; }
  // Finds the placeholders of the pending signature again in the linearized output, which it reads and patches, and
  // fills them in.
  bool SignLinearizedOutput(const ZEB::CStreamPtr& output);

  // Names a signature field of the input, as in: document signature of "Jane Doe".
  std::optional<std::u16string> DescribeSignature(const CSignatureFieldInfo& field);

  // At the end of every conversion. Detaches the description and drops the document security store.
  void Reset();

 private:
  bool OpenSessionFor(const TQuarnelSignatureData& description);
  // A signing from its size estimate to its signature. The request points into it.
  struct CSigning {
    std::string filter;
    std::string subFilter;
    TPfSignatureRequest request{};
    TQuarnelSignatureData* description = nullptr;
    uint64_t size = 0;
    bool isEstimated = true;
  };

  bool CreateSignature(std::unique_ptr<CSigning> signing, const CObjectPtr& field);
  bool FillPlaceholders(CSigning& signing, CFile& file, CByteRangeObject& byteRange);
  CObjectPtr MakeBuildProperties(const TPfSignatureRequest& request) const;
  using TSessionEntry = int32_t (*)(TPfSession*);
  // Nothing when the entry threw, which is reported.
  std::optional<int32_t> CallSessionEntry(std::string_view entry, TSessionEntry TPfTable::*member);
  // The error of a plug-in code, with the session record's message; the second also traces it.
  void ReportPluginCode(int32_t code) const;
  void ReportPluginFailure(std::string_view trace, int32_t code) const;
  void ReportEstimateProblem(TPfSignatureRequest& request);
  // Has the plug-in sign the saved file's ranges of the description, and puts the signature into its place.
  bool WriteSignature(TPfSignatureRequest& request, CFile& file, CContentsObject& contents, uint64_t size,
                      TQuarnelSignatureData& description);

  CSignerSettings m_signerSettings;
  TQuarnelSignatureData* m_signature = nullptr;
  SIG::CSessionProperties m_properties;
  TPfPropertySource m_propertySource;
  std::u16string m_provider;
  TPfSession m_session{};
  bool m_isImplicitSession = false;
  std::unique_ptr<CDSS> m_dss;
  std::unique_ptr<CSigning> m_pending;
};

}  // namespace PDF
