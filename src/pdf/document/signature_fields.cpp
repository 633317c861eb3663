// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/signature_fields.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/checked_size.h"
#include "base/scoped_value.h"
#include "base/walk_guards.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/file/xref_table.h"

namespace PDF {
namespace {

// Finds the signature fields of a document's form and reads from each its placement, signer
// details, signed byte ranges, signature value and kind. The document keeps the object numbers of
// the fields, and GetSignatureField turns an index into the object. LoadSignatureField then fills
// one info record step by step, and later steps use what earlier ones stored there: the signature
// value can be read only once the field number, the signed flag and the byte range are set.
// Offsets from the file are checked against its length before anything is read at them.
constexpr int kByteRangeSize = 4;
// The angle brackets around the signature value.
constexpr int64_t kDelimiterCount = 2;

// The two signed stretches of a file (ISO 32000-1, table 252).
struct CSignedRanges {
  // Nothing unless both lie inside the file, with room for a string between them.
  static std::optional<CSignedRanges> From(std::vector<int64_t> values, int64_t fileLength) {
    // The values 0, 100, 300, 50 in a file of 350 bytes give a first stretch from 0 to 100, a gap
    // from 100 to 300 and an end at 350.
    values.resize(kByteRangeSize);
    // Bounding each value first keeps the sums below from overflowing.
    if (!std::ranges::all_of(values, [=](int64_t value) { return value >= 0 && value <= fileLength; })) return {};
    const CSignedRanges ranges = {values[0], values[0] + values[1], values[2], values[2] + values[3]};
    // The gap test also turns away stretches that overlap or stand in reverse order, as their gap
    // is negative.
    if (ranges.gapEnd - ranges.gapStart < kDelimiterCount || ranges.end > fileLength) return {};
    return ranges;
  }

  int64_t start;
  int64_t gapStart;
  int64_t gapEnd;
  int64_t end;
};

// A file that is not open counts as empty. The range checks then fail before its stream is used.
int64_t GetFileLength(CFile& file) { return file.IsOpen() ? file.GetWorkStream()->GetLength() : 0; }

std::optional<std::vector<uint8_t>> ReadAt(ZEB::IByteStream& stream, int64_t position, size_t count) {
  // The count comes from numbers in the file, so it is limited before memory is taken for it.
  if (count > ZEB::kMaxAllocation) return std::nullopt;
  // The stream is shared with other readers, so its position is put back on every way out from
  // here, failed reads included.
  const ZEB::CScopeExit restore([&stream, previous = stream.Tell()] { stream.Seek(previous); });
  std::vector<uint8_t> bytes(count);
  if (!stream.Seek(position) || stream.ReadBlock(bytes) != count) return std::nullopt;
  return bytes;
}

void LoadPlacement(CDocument& document, const CObjectPtr& field, CSignatureFieldInfo& info) {
  // A field with Kids is placed by its first widget; otherwise field and widget are the same
  // dictionary.
  const CObjectPtr widget = field["Kids"] ? field["Kids"][0] : field;
  CBTree* pages = document.GetPageTree();
  if (!pages) return;
  // The number is 0 if the tree does not hold the page. GetPage then gives an empty object.
  info.pageNumber = pages->GetPageNumber(widget["P"]);
  const CPage page(pages->GetPage(info.pageNumber));
  info.rect = TransformRect(page, ReadRect(widget["Rect"]), TPageSpace::Displayed).value_or(CRect());
}

void LoadByteRange(CFile& file, const CObjectPtr& byteRange, CSignatureFieldInfo& info) {
  if (!byteRange.IsArray() || byteRange.GetSize() != kByteRangeSize) return;
  // An element without a usable number becomes -1, which the range checks reject.
  for (const CObjectPtr& value : byteRange.Elements()) info.byteRange.push_back(value.GetInteger64Value(-1));
  const int64_t fileLength = GetFileLength(file);
  // Read before the ranges are checked as a whole, so a byte range whose only fault is its last
  // number still yields the signature value.
  info.signatureValue = ReadSignatureContents(info, file).value_or(std::vector<uint8_t>());
  const std::optional<CSignedRanges> ranges = CSignedRanges::From(info.byteRange, fileLength);
  if (!ranges) return;
  // True as well for a signature that once covered everything, if the file has grown since: an end
  // at 350 in a file of 400 bytes.
  info.notWholeFile = ranges->start != 0 || ranges->end < fileLength;
  for (int revision = 0; revision < file.GetRevisionCount(); ++revision) {
    // The signature belongs to the first revision that ends beyond the length of the first
    // stretch. That revision's end is then set to where the signed bytes end.
    if (info.byteRange[1] >= file.GetRevisionEnd(revision)) continue;
    info.revision = revision;
    file.SetRevisionEnd(revision, ranges->end);
    break;
  }
}

void LoadKind(const CObjectPtr& signature, CSignatureFieldInfo& info) {
  if (signature["Type"].EqualsName("DocTimeStamp")) {
    info.kind = TSignatureKind::DocumentTimeStamp;
    return;
  }
  info.kind = TSignatureKind::Approval;
  for (const CObjectPtr& reference : signature["Reference"].Elements()) {
    const CObjectPtr method = reference["TransformMethod"];
    // FieldMDP does not decide the kind, so the search goes on. The first reference with another
    // method settles it, and without one the signature stays an approval.
    if (method.EqualsName("FieldMDP")) continue;
    if (method.EqualsName("DocMDP")) {
      info.kind = TSignatureKind::Certification;
      info.docMdpPermissions = reference["TransformParams"]["P"].GetIntegerValue();
    } else {
      info.kind = method.EqualsName("UR") ? TSignatureKind::UsageRights : TSignatureKind::None;
    }
    return;
  }
}

std::vector<int> CollectSignatureFields(const CObjectPtr& fields) {
  std::vector<int> numbers;
  // Kids may lead back to a field above them; visiting each object once makes the walk end.
  ZEB::CVisitedSet<CObjectPtr> visited;
  std::vector<CObjectPtr> waiting = {fields};
  while (!waiting.empty()) {
    const CObjectPtr object = std::move(waiting.back());
    waiting.pop_back();
    if (!visited.Visit(object)) continue;
    if (object.IsArray()) {
      // The last element pushed is the first taken, so pushing backwards yields the fields in the
      // order of the array.
      for (int index = object.GetSize() - 1; index >= 0; --index) waiting.push_back(object[index]);
    } else if (object.IsDictionary()) {
      if (object["FT"].EqualsName("Sig")) numbers.push_back(object.GetObjNumber());
      waiting.push_back(object["Kids"]);
    }
  }
  return numbers;
}

CObjectPtr GetField(CFile& file, int number) {
  // Numbers of 0 or less name no indirect object and give an empty result without a look at the
  // table.
  return number > 0 ? file.GetXRefTable().GetEntryObject(number) : nullptr;
}

}  // namespace

int CDocument::GetSignatureFieldCount() {
  // A list that came out empty is collected again at the next call, while one with entries is
  // kept.
  if (m_signatureFields.empty()) {
    if (const CObjectPtr fields = GetAcroForm()["Fields"]; fields.IsArray()) {
      m_signatureFields = CollectSignatureFields(fields);
    }
  }
  return static_cast<int>(m_signatureFields.size());
}

CObjectPtr CDocument::GetSignatureField(int index) {
  return index >= 0 && index < GetSignatureFieldCount() ? GetField(*m_file, m_signatureFields[index]) : nullptr;
}

CSignatureFieldInfo LoadSignatureField(CDocument& document, const CObjectPtr& field) {
  CSignatureFieldInfo info;
  info.fieldObjectNumber = field.GetObjNumber();
  info.fieldName = field["T"].GetText();
  info.date = ReadDate(field["M"]);
  LoadPlacement(document, field, info);

  const CObjectPtr signature = field["V"];
  // An unsigned field returns here with its name, placement and own date.
  if (!signature.IsDictionary()) return info;
  info.isSigned = true;
  info.filter = signature["Filter"].GetName();
  info.subFilter = signature["SubFilter"].GetName();
  info.name = signature["Name"].GetText();
  // The date of the signature takes the place of the one read from the field.
  info.date = ReadDate(signature["M"]);
  info.location = signature["Location"].GetText();
  info.reason = signature["Reason"].GetText();
  info.contactInfo = signature["ContactInfo"].GetText();
  LoadByteRange(*document.GetFile(), signature["ByteRange"], info);
  LoadKind(signature, info);
  return info;
}

std::optional<std::vector<uint8_t>> ReadSignatureContents(const CSignatureFieldInfo& field, CFile& file) {
  if (!field.isSigned || !GetField(file, field.fieldObjectNumber)["V"]["Contents"]) return std::nullopt;
  // The value lies between the two signed stretches; where the second one ends does not matter here.
  std::vector<int64_t> range = field.byteRange;
  range.resize(kByteRangeSize);
  const int64_t fileLength = GetFileLength(file);
  const auto isInFile = [fileLength](int64_t position) { return position >= 0 && position <= fileLength; };
  if (!isInFile(range[0]) || !isInFile(range[1]) || !isInFile(range[2])) return std::nullopt;
  const int64_t gapStart = range[0] + range[1];
  if (range[2] - gapStart < kDelimiterCount) return std::nullopt;
  // The two brackets are taken off and two digits make a byte. A gap of 200 gives 99 bytes; in a
  // gap of 201 the odd last digit is left out.
  const auto size = static_cast<size_t>((range[2] - gapStart - kDelimiterCount) / 2);
  const std::optional<std::vector<uint8_t>> digits = ReadAt(*file.GetWorkStream(), gapStart + 1, 2 * size);
  // A closing bracket among the digits means that the string ends before the gap does, so the
  // range does not fit it.
  if (!digits || std::ranges::count(*digits, '>') != 0) return std::nullopt;

  // A character that is no hexadecimal digit counts as 0.
  const auto valueAt = [&digits](size_t index) { return std::max(ZEB::HexDigitValue((*digits)[index]), 0); };
  std::vector<uint8_t> value(size);
  for (size_t i = 0; i < size; ++i) value[i] = static_cast<uint8_t>(valueAt(2 * i) << 4 | valueAt(2 * i + 1));
  // A value of nothing but zero bytes is returned as empty, which differs from no value at all.
  if (std::ranges::all_of(value, std::logical_not())) value.clear();
  return value;
}

void SetSignerFingerprintFromHex(TSignerFingerprint& fingerprint, std::u16string_view text) {
  fingerprint = {};
  size_t digitCount = 0;
  for (const char16_t character : text) {
    const int digit = ZEB::HexDigitValue(character);
    // Separators such as spaces and colons are skipped, as are digits beyond the size of the
    // fingerprint. Bytes without digits stay 0.
    if (digit < 0 || digitCount == 2 * fingerprint.size()) continue;
    // The first digit of a pair fills the upper half of the byte: "A1 B" gives A1 and then B0.
    fingerprint[digitCount / 2] |= digitCount % 2 == 0 ? digit << 4 : digit;
    ++digitCount;
  }
}

}  // namespace PDF
