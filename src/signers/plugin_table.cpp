// SPDX-License-Identifier: Apache-2.0
#include "signers/plugin_table.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string_view>

#include "base/date.h"
#include "base/error_codes.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "signers/session.h"
#include "signers/signed_message.h"

// Fills a table of ten functions through which a caller signs and verifies PDF signatures, turning
// its C records and callbacks into calls on a CSession, and a CSigningError into a code and
// message in the session record. CreateSession must come first: it puts this state into the
// record, and DestroySession takes it out. GetSignatureSize leaves its pending signature here, and
// CreateSignature finishes that one instead of preparing another. Names handed back in a request
// point into the texts here, so they last until their slot is written again or the session ends.
struct TPfSessionState {
  std::unique_ptr<SIG::CSession> session;
  std::unique_ptr<SIG::IPendingSignature> estimate;
  std::array<std::u16string, 6> texts;
};

namespace SIG {
namespace {

constexpr char kComponent[] = "PDF Signature Plugin";
constexpr char kTimeStampComponent[] = "CMS Sig Val";
constexpr char kFilter[] = "Adobe.PPKLite";
constexpr char kDetached[] = "adbe.pkcs7.detached";
constexpr char kCAdES[] = "ETSI.CAdES.detached";
constexpr char kDocumentTimeStamp[] = "ETSI.RFC3161";
constexpr char kContentTimeStamp[] = "1.2.840.113549.1.9.16.2.20";
constexpr size_t kBlockSize = 8192;
constexpr int32_t kFailure = -1;
constexpr int32_t kUnknownAlgorithm = -2;

std::u16string ToText(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }
std::string ToNarrow(const char* text) { return text ? std::string(text) : std::string(); }

void SetResult(TPfSession& session, int32_t code, std::u16string_view message) {
  session.code = code;
  // One place is kept for the closing zero; a longer message is cut.
  const size_t length = std::min<size_t>(message.size(), std::size(session.message) - 1);
  std::ranges::copy(message.substr(0, length), session.message);
  session.message[length] = 0;
}

// The low byte of a SIG_CREA_E_ code, by which the table's callers know it.
int32_t ToPluginCode(uint32_t code) {
  // The two highest values become negative, so that they agree with kFailure and
  // kUnknownAlgorithm: 0xFF gives -1 and 0xFE gives -2, while 0x0A stays 10.
  const int32_t low = static_cast<int32_t>(code & 0xFF);
  return low >= 0xFE ? low - 0x100 : low;
}

void SetResult(TPfSession& session, const CSigningError& error) {
  SetResult(session, ToPluginCode(error.code), error.message);
}

// Copies the caller's properties by walking its positions from begin to end. A null source or
// context gives an empty set.
CSessionProperties ReadProperties(const TPfPropertySource* source) {
  CSessionProperties properties;
  if (!source || !source->context) return properties;
  void* context = source->context;
  for (int32_t position = source->begin(context); position != source->end(context);
       position = source->next(context, position)) {
    const std::u16string name = ToText(source->name(context, position));
    switch (source->kind(context, name.c_str())) {
      case 0:
        properties.Set(name, ToText(source->text(context, name.c_str())));
        break;
      case 1: {
        // The first call, without a buffer, asks for the size, and the second fills it. Either may
        // answer differently or negatively: after a size of 10, an answer of 7 shortens the value
        // to 7, 12 leaves it at 10, and -1 empties it.
        TBytes value(std::max<int64_t>(source->bytes(context, name.c_str(), nullptr, 0), 0));
        const int64_t length = source->bytes(context, name.c_str(), value.data(), std::ssize(value));
        value.resize(std::clamp<int64_t>(length, 0, std::ssize(value)));
        properties.Set(name, std::move(value));
        break;
      }
      default:
        // The name is kept without a value, so it can still be told from a property that was never
        // given.
        properties.Set(name, std::monostate());
    }
  }
  return properties;
}

// The store's three arrays. Items that it already holds are not added again.
class CDSSProvider {
 public:
  // Keeps only a reference, so the provider must not outlive the caller's store.
  explicit CDSSProvider(const TPdfDocumentSecurityStore& store) : m_store(store) {}

  void Add(const CValidationData& data) const {
    Add(data.certificates, m_store.certificateCount, m_store.certificateGet, m_store.certificateAdd);
    Add(data.ocspResponses, m_store.ocspCount, m_store.ocspGet, m_store.ocspAdd);
    Add(data.crls, m_store.crlCount, m_store.crlGet, m_store.crlAdd);
  }

  std::vector<TBytes> GetCertificates() const { return Read(m_store.certificateCount, m_store.certificateGet); }
  CValidationData ReadAll() const {
    return {GetCertificates(), Read(m_store.ocspCount, m_store.ocspGet), Read(m_store.crlCount, m_store.crlGet)};
  }

 private:
  using TCount = uint64_t (*)(void*);
  using TGet = uint64_t (*)(void*, uint64_t, uint8_t*, uint64_t);
  using TAdd = int32_t (*)(void*, const uint8_t*, uint64_t);

  // Asks for each item twice, for its size and then for its bytes. Items that are empty, or whose
  // second answer differs from the first, are left out. A missing callback gives an empty list.
  std::vector<TBytes> Read(TCount count, TGet get) const {
    std::vector<TBytes> items;
    const uint64_t total = count ? count(m_store.context) : 0;
    for (uint64_t i = 0; get && i < total; ++i) {
      TBytes item(get(m_store.context, i, nullptr, 0));
      if (!item.empty() && get(m_store.context, i, item.data(), item.size()) == item.size())
        items.push_back(std::move(item));
    }
    return items;
  }

  void Add(const std::vector<TBytes>& items, TCount count, TGet get, TAdd add) const {
    if (!add) return;
    std::vector<TBytes> present = Read(count, get);
    std::set<TBytes> known(std::make_move_iterator(present.begin()), std::make_move_iterator(present.end()));
    for (const TBytes& item : items) {
      // The set holds what the store had and what this loop has added, so an item that occurs
      // twice in the input is also added just once.
      if (known.insert(item).second) add(m_store.context, item.data(), item.size());
    }
  }

  const TPdfDocumentSecurityStore& m_store;
};

// The entries that take a request call this before anything else that follows these pointers;
// FreeSignature alone does without it. It is also false after a CreateSession that failed, which
// leaves a state without a session.
bool HasSession(const TPfSignatureRequest* request) {
  return request && request->session && request->session->state && request->session->state->session;
}

// Writes to the session record on a mismatch, so HasSession must have succeeded before.
bool CheckVersion(TPfSignatureRequest& request) {
  if (request.version == kPfRequestVersion) return true;
  ZEB::TraceError(kComponent, "Version mismatch.");
  SetResult(*request.session, kFailure, u"Version mismatch.");
  return false;
}

// Entries 3, 4 and 7 alike; the kind follows from the SubFilter, or from the request for a document time stamp.
CSigningParameters FillParameters(TPfSignatureRequest& request, const CSessionProperties& properties) {
  CSigningParameters parameters;
  parameters.store = ToText(request.store);
  parameters.name = ToText(request.name);
  parameters.issuer = ToText(request.issuer);
  parameters.serialNumber = ToText(request.serialNumber);
  parameters.timeStampURL = ZEB::WideToAnsi(ToText(request.timeStampURL));
  parameters.timeStampCredentials = ToNarrow(request.timeStampCredentials);
  parameters.proxyCredentials = ToNarrow(request.proxyCredentials);
  std::ranges::copy(request.signerFingerprint, parameters.fingerprint.begin());
  parameters.isUserStore = request.storeLocation != 0;
  parameters.embedRevocationInfo = request.embedRevocationInfo != 0;
  parameters.noCache = request.noCache != 0;
  parameters.properties = properties;
  // The request's proxy replaces a property of the same name, but only in this copy; the caller's
  // properties stay as they are.
  if (request.proxy) parameters.properties.Set(u"Proxy", ToText(request.proxy));
  // In entries 3 and 4 this must be read before SettleSubFilter, which may overwrite the field.
  parameters.isCAdES = request.subFilter && std::string_view(request.subFilter) == kCAdES;
  return parameters;
}

// What entries 3 and 4 make, as the request says: the SubFilter, and which of the session's operations prepares it.
using TPrepare = std::unique_ptr<IPendingSignature> (CSession::*)(const CSigningParameters&);

// Writes its choice back into the request, as pointers to constants that nobody has to free. A
// document time stamp wins over any SubFilter given; otherwise all but CAdES, null included,
// become detached, so "adbe.pkcs7.sha1" turns into "adbe.pkcs7.detached".
TPrepare SettleSubFilter(TPfSignatureRequest& request) {
  request.filter = kFilter;
  if (request.timeStamp) {
    request.subFilter = kDocumentTimeStamp;
    return &CSession::PrepareTimeStamp;
  }
  if (!request.subFilter || std::string_view(request.subFilter) != kCAdES) request.subFilter = kDetached;
  return &CSession::Prepare;
}

// One per entry: the estimate tells of a missing response, and the signature then of the missing time stamp.
void TakeProblem(TPfSession& session, IPendingSignature& pending) {
  // Such a problem does not stop the entry: CreateSignature still hands out the signature, and
  // GetSignatureSize the size, beside a code that may not be 0. It has to come after the record
  // was reset, or it would be lost.
  if (const std::optional<CSigningError> problem = pending.TakeProblem()) SetResult(session, *problem);
}

int32_t CreateSession(TPfSession* record) {
  if (!record) return kFailure;
  // A record holds one session; an earlier one would otherwise be lost with its token login.
  delete std::exchange(record->state, new TPfSessionState);
  SetResult(*record, 0, u"");
  try {
    // If this throws, the state stays in the record with a null session, which the other entries
    // check for.
    record->state->session = CSession::Create(ToText(record->provider), ReadProperties(record->properties));
    return 0;
  } catch (const CSigningError& error) {
    // The code is 1 whatever the error's own code was; only its message is passed on, or a general
    // one if it is empty.
    SetResult(*record, 1, error.message.empty() ? u"Invalid provider specified." : error.message);
    return 1;
  }
}

int32_t DestroySession(TPfSession* record) {
  if (!record) return kFailure;
  // Clearing the pointer makes a second call harmless, as deleting null does nothing.
  delete std::exchange(record->state, nullptr);
  return 0;
}

int32_t TestSession(TPfSession* record) {
  // With no session to test the answer is 0, not kFailure, and the record is left untouched.
  if (!record || !record->state || !record->state->session) return 0;
  ReadProperties(record->properties);
  SetResult(*record, 0, u"");
  try {
    record->state->session->TestSession();
  } catch (const CSigningError& error) {
    SetResult(*record, error);
  }
  return record->code;
}

// Prepares the signature in order to learn its largest size, and keeps it for CreateSignature. A
// return of 0 means failure; the reason is in the record, if the request has a session.
uint64_t GetSignatureSize(TPfSignatureRequest* request, const TPdfDocumentSecurityStore* dss) {
  if (!HasSession(request) || !CheckVersion(*request)) return 0;
  TPfSession& record = *request->session;
  TPfSessionState& state = *record.state;
  const CSessionProperties properties = ReadProperties(record.properties);
  SetResult(record, 0, u"");
  const CSigningParameters parameters = FillParameters(*request, properties);
  const TPrepare prepare = SettleSubFilter(*request);
  // A failed estimate leaves none, so that no later signature is made with one for another request.
  state.estimate.reset();
  try {
    state.estimate = (*state.session.*prepare)(parameters);
  } catch (const CSigningError& error) {
    SetResult(record, error);
    return 0;
  }
  if (dss) CDSSProvider(*dss).Add(state.estimate->GetValidationData());
  // Slots 4 and 5 are used here, while VerifySignature fills 0 to 3. A text that is not found
  // leaves the request's field as the caller set it.
  for (const auto& [slot, name, field] : {std::tuple(4, u"Prop_Build.App.Name", &request->appName),
                                          std::tuple(5, u"Prop_Build.App.REx", &request->appREx)}) {
    if (const std::optional<std::u16string> text = state.session->FindText(name, properties)) {
      state.texts[slot] = *text;
      *field = state.texts[slot].c_str();
    }
  }
  TakeProblem(record, *state.estimate);
  return state.estimate->GetMaxSize();
}

int32_t CreateSignature(TPfSignatureRequest* request, const TPfDataReader* data, const TPdfDocumentSecurityStore* dss) {
  if (!HasSession(request) || !data) return kFailure;
  if (!CheckVersion(*request)) return kFailure;
  TPfSession& record = *request->session;
  TPfSessionState& state = *record.state;
  const CSessionProperties properties = ReadProperties(record.properties);
  SetResult(record, 0, u"");
  request->filter = kFilter;

  constexpr std::u16string_view kAlgorithms[] = {u"SHA-1",   u"SHA-256",    u"SHA-384",
                                                 u"SHA-512", u"RIPEMD-160", u"RIPEMD-256"};
  CSigningParameters parameters = FillParameters(*request, properties);
  if (const std::optional<std::u16string> algorithm =
          state.session->FindText(u"MessageDigestAlgorithm", properties, CSession::TNoValue::PassOver)) {
    // The name must match the list exactly and also have a working hash, so "SHA-256" can pass but
    // "sha256" gives kUnknownAlgorithm. This return comes before the estimate is taken, which
    // therefore stays for another attempt.
    if (!std::ranges::count(kAlgorithms, *algorithm) || !CSession::CreateHash(ZEB::WideToAnsi(*algorithm))) {
      ZEB::TraceError(kComponent, "Unknown or unimplemented message digest algorithm %S.", *algorithm);
      SetResult(record, kUnknownAlgorithm, u"Unknown message digest algorithm.");
      return kUnknownAlgorithm;
    }
  }
  const TPrepare prepare = SettleSubFilter(*request);
  try {
    // Moving it out means that an estimate serves one signature at most, even if signing fails;
    // the next call prepares afresh. When there is one, the parameters built above are not used,
    // and the signature follows the request as it was when its size was asked.
    std::unique_ptr<IPendingSignature> pending = std::move(state.estimate);
    if (!pending) pending = (*state.session.*prepare)(parameters);
    const TBytes signature = pending->Sign([&](const auto& consume) {
      std::array<uint8_t, kBlockSize> block;
      // The reader's count is held to the block size, so a larger answer cannot lead past the
      // buffer. The block is overwritten in each round, so the consumer must be done with the span
      // when it returns.
      while (const uint64_t count = data->read(data->context, block.data(), block.size()))
        consume(std::span<const uint8_t>(block.data(), std::min<uint64_t>(count, block.size())));
    });
    // A signature made without an estimate gathered its validation data only now.
    if (dss) CDSSProvider(*dss).Add(pending->GetValidationData());
    TakeProblem(record, *pending);
    request->signatureSize = signature.size();
    // Comes from malloc because FreeSignature releases it with free. At least one byte is asked
    // for, since malloc(0) may return null, which would be taken for a lack of memory.
    request->signature = static_cast<uint8_t*>(std::malloc(std::max<size_t>(signature.size(), 1)));
    if (!request->signature) throw std::bad_alloc();
    std::ranges::copy(signature, request->signature);
  } catch (const CSigningError& error) {
    SetResult(record, error);
  }
  return record.code;
}

// The opening of entries 5 to 7: kFailure or the kind.
std::optional<int32_t> OpenRequest(TPfSignatureRequest& request, TSignatureKind& kind, bool keepsMessage = false) {
  // An empty result tells the caller to go on; a value is what the entry must return at once.
  if (!CheckVersion(request)) return kFailure;
  if (!keepsMessage) SetResult(*request.session, 0, u"");
  kind = GetSubFilterKind(request.subFilter);
  if (kind == TSignatureKind::Unknown) {
    // Sets the code alone. With keepsMessage the message of an earlier entry is therefore still
    // there; otherwise it was emptied above.
    request.session->code = kUnknownAlgorithm;
    return kUnknownAlgorithm;
  }
  if (keepsMessage) SetResult(*request.session, 0, u"");
  return std::nullopt;
}

std::span<const uint8_t> GetSignature(const TPfSignatureRequest& request) {
  return request.signature ? std::span<const uint8_t>(request.signature, request.signatureSize)
                           : std::span<const uint8_t>();
}

void WriteDate(char16_t (&field)[20], const ZEB::CDate& date) {
  // The field has 20 places, so at most 19 characters are copied before the closing zero.
  const std::u16string text = date.FormatW(ZEB::TDateForm::Pdf).substr(0, std::size(field) - 1);
  std::ranges::copy(text, field);
  field[text.size()] = 0;
}

int32_t VerifySignature(TPfSignatureRequest* request, const TPfDataReader* data, const TPdfDocumentSecurityStore* dss) {
  if (!HasSession(request) || !data || !CheckVersion(*request)) return kFailure;
  // Cleared before the first step that can fail, so that fingerprints of an earlier request are
  // not taken for results of this one.
  std::ranges::fill(request->signerFingerprint, 0);
  std::ranges::fill(request->timeStampFingerprint, 0);
  TSignatureKind kind{};
  if (const std::optional<int32_t> refused = OpenRequest(*request, kind)) return *refused;
  TPfSession& record = *request->session;
  TPfSessionState& state = *record.state;
  const std::optional<CSignedMessage> message = CSignedMessage::Decode(GetSignature(*request));
  if (!message) {
    ZEB::TraceError(kComponent, "Unable to decode CMS.");
    SetResult(record, 1, u"");
    return 1;
  }
  if (!message->IsDer()) ZEB::TraceError(kComponent, "Signature is not DER encoded.");

  std::string algorithm;
  // The algorithm has to be known before the data is read, because the reader is run through once
  // and nothing here rewinds it. Any code but 0 ends the entry.
  if (const TVerification code = state.session->GetDigestAlgorithm(GetSignature(*request), kind, algorithm)) {
    ZEB::TraceError(kComponent, "Unable to get digest algorithm of CMS.");
    SetResult(record, code, state.session->GetLastErrorText());
    return code;
  }
  const std::unique_ptr<CHash> hash = CSession::CreateHash(algorithm);
  if (!hash) {
    SetResult(record, kFailure, u"");
    return kFailure;
  }
  std::array<uint8_t, kBlockSize> block;
  while (const uint64_t count = data->read(data->context, block.data(), block.size()))
    hash->Update(std::span<const uint8_t>(block.data(), std::min<uint64_t>(count, block.size())));

  ZEB::CDate signingTime;
  // An empty field leaves the date unset. After Verify the date is written back if it is set, so
  // the field serves as input and output.
  if (request->signingTime[0]) signingTime.ParseW(request->signingTime, ZEB::TDateForm::Pdf);
  const TVerification code = state.session->Verify(GetSignature(*request), *hash, signingTime, kind,
                                                   dss ? CDSSProvider(*dss).ReadAll() : CValidationData());
  SetResult(record, code, state.session->GetLastErrorText());
  if (signingTime.IsSet()) WriteDate(request->signingTime, signingTime);

  // The signer's details are filled in even if Verify reported a failure, so the caller can still
  // show whose signature it was.
  if (const std::optional<CCertificate> signer = message->GetSignerCertificate()) {
    std::ranges::copy(signer->GetFingerprint(), request->signerFingerprint);
    // Assigns all six slots and so empties 3 to 5. The stamper's name must be stored after this,
    // and pointers handed out earlier from any slot no longer hold.
    state.texts = {signer->GetName(), signer->GetEmailAddress(), signer->GetIssuerName()};
    request->name = state.texts[0].c_str();
    request->email = state.texts[1].c_str();
    request->issuer = state.texts[2].c_str();
  }
  const std::optional<CSignedMessage> token = message->GetUnsignedMessage(kTimeStampToken);
  if (const std::optional<CCertificate> stamper = token ? token->GetSignerCertificate() : std::nullopt) {
    state.texts[3] = stamper->GetName();
    request->timeStampSigner = state.texts[3].c_str();
    std::ranges::copy(stamper->GetFingerprint(), request->timeStampFingerprint);
  }
  const bool isPades = kind == TSignatureKind::Pkcs7Detached || kind == TSignatureKind::DocumentTimeStamp ||
                       kind == TSignatureKind::CAdESDetached;
  // A signature that passed but is not in DER gets code 10 for these three kinds. A code that is
  // already set is not replaced, and the message is left as Verify gave it.
  if (record.code == 0 && !message->IsDer() && isPades) record.code = 10;
  return record.code;
}

int32_t GetTimeStampTime(TPfSignatureRequest* request) {
  if (!HasSession(request)) return kFailure;
  TSignatureKind kind{};
  // Keeps the record's message until the kind is accepted, unlike the other entries that open a
  // request this way.
  if (const std::optional<int32_t> refused = OpenRequest(*request, kind, true)) return *refused;
  request->signingTime[0] = 0;
  std::optional<CSignedMessage> message = CSignedMessage::Decode(GetSignature(*request));
  if (!message) {
    ZEB::TraceError(kComponent, "Unable to decode CMS.");
    SetResult(*request->session, 1, u"");
    return 1;
  }
  // The time stamp over the signature comes first, then the one over the content. In a document
  // time stamp the message is itself the token and replaces both; it is moved last, as the lookups
  // before still need it.
  std::optional<CSignedMessage> token = message->GetUnsignedMessage(kTimeStampToken);
  if (!token) token = message->GetSignedMessage(kContentTimeStamp);
  if (kind == TSignatureKind::DocumentTimeStamp) token = std::move(message);
  // No time stamp is not an error: the result is 0 and signingTime stays empty, which is how the
  // caller can tell.
  if (!token) return 0;
  if (!token->HasTSTInfo()) {
    ZEB::TraceError(kTimeStampComponent, "Invalid TSTInfo in time-stamp signature.");
    return 1;
  }
  const std::optional<ZEB::CDate> time = token->GetGenTime();
  if (!time) {
    ZEB::TraceError(kTimeStampComponent, "Invalid or missing genTime in time-stamp signature.");
    return 1;
  }
  WriteDate(request->signingTime, *time);
  return 0;
}

// Revocation data for the chain of the message's signer, as far as it can be had. The session judges what was
// decoded, also when nothing was.
int32_t AddValidationInformation(TPfSignatureRequest* request, const TPdfDocumentSecurityStore* dss) {
  if (!HasSession(request) || !dss) return kFailure;
  TPfSession& record = *request->session;
  const CSigningParameters parameters = FillParameters(*request, ReadProperties(record.properties));
  TSignatureKind kind{};
  if (const std::optional<int32_t> refused = OpenRequest(*request, kind)) return *refused;
  const std::optional<CSignedMessage> message = CSignedMessage::Decode(GetSignature(*request));
  const CDSSProvider store(*dss);
  CValidationData added;
  if (const std::optional<CSigningError> problem = record.state->session->AddValidationInformation(
          message ? &*message : nullptr, parameters, store.ReadAll(), added))
    SetResult(record, *problem);
  // Runs after a reported problem too, so that whatever was gathered until then reaches the store.
  store.Add(added);
  return record.code;
}

void FreeSignature(TPfSignatureRequest* request) {
  // For signatures that CreateSignature allocated. The request keeps the old pointer, so it must
  // not be used or passed here again.
  if (request) std::free(request->signature);
}

void TerminateAll() { Terminate(); }

}  // namespace

const TPfTable& GetPluginTable() {
  // The order is the contract with the caller, as the functions are matched to the table's fields
  // by position. Counted from 0, it also gives the entry numbers in the comments above:
  // GetSignatureSize is 3 and AddValidationInformation 7.
  static const TPfTable table{CreateSession,   DestroySession,  TestSession,      GetSignatureSize,
                              CreateSignature, VerifySignature, GetTimeStampTime, AddValidationInformation,
                              FreeSignature,   TerminateAll};
  return table;
}

// Names must match exactly. A null name is told apart from an unknown one because OpenRequest
// refuses only the latter and lets NoSubFilter through.
TSignatureKind GetSubFilterKind(const char* subFilter) {
  if (!subFilter) {
    ZEB::TraceInfo(kComponent, "Missing signature SubFilter.");
    return TSignatureKind::NoSubFilter;
  }
  const std::string_view name(subFilter);
  if (name == "adbe.pkcs7.sha1") return TSignatureKind::Pkcs7Sha1;
  if (name == kDetached) return TSignatureKind::Pkcs7Detached;
  if (name == kCAdES) return TSignatureKind::CAdESDetached;
  if (name == kDocumentTimeStamp) return TSignatureKind::DocumentTimeStamp;
  ZEB::TraceInfo(kComponent, "Unknown signature SubFilter \"%s\".", name);
  return TSignatureKind::Unknown;
}

}  // namespace SIG
