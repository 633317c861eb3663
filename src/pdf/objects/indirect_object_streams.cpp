// SPDX-License-Identifier: Apache-2.0
#include "base/scoped_value.h"
#include "base/trace.h"
#include "pdf/objects/file.h"
#include "pdf/objects/filters/filter_factory.h"
#include "pdf/objects/indirect_object.h"
#include "pdf/objects/stream_objects.h"
#include "pdf/objects/trace_components.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Reading goes through every filter of the chain by recursion.
constexpr int kMaxFilterCount = 32;

}  // namespace

// Returns the data without running the filters of the dictionary over it; OnGetDecodedStream does
// that.
ZEB::CStreamPtr CIndirectObject::GetStream() { return GetStreamObject().GetStream(); }

ZEB::CStreamPtr CIndirectObject::OnGetDecodedStream() {
  // The parameters of a filter may lead back to this stream.
  if (m_buildingDecoder) return {};
  const CObjectPtr self(this);
  // Declared after self, because its destructor writes to a member and the object must still exist
  // then.
  const ZEB::CScopedValue building(m_buildingDecoder, true);

  const CObjectPtr streamObject = GetStreamObject();
  // A stream object that can supply decoded data itself needs no filters, so the dictionary is not
  // consulted.
  if (ZEB::CStreamPtr unencoded = streamObject.GetDecodedStream(); ZEB::IsUsable(unencoded)) return unencoded;
  ZEB::CStreamPtr data = streamObject.GetStream();
  if (!ZEB::IsUsable(data)) return {};
  data->Reset();
  return CreateDecodeChain(std::move(data));
}

ZEB::CStreamPtr CIndirectObject::CreateDecodeChain(ZEB::CStreamPtr data) {
  const CFile* file = GetFile();
  // Inline images are exempt, since short keys are their normal form.
  const bool forbidsShortKeys = file && file->GetCompliance().isPdfA && m_generation != kInlineImageGeneration;
  const auto getEntry = [&](std::string_view key, std::string_view shortKey, ObjectType singleType) {
    CObjectPtr value = (*this)[key];
    if (value) return value;
    value = (*this)[shortKey];
    // In an ordinary stream, F normally names an external file by a string or dictionary. Only a
    // name or an array is taken for an abbreviated Filter and reported; for DP it is a dictionary
    // or an array.
    if (forbidsShortKeys && (value.GetValueType() == singleType || value.IsArray())) {
      ReportError(PDF_W_ABBREV, {{"name", shortKey}});
    }
    return value;
  };
  const CObjectPtr filter = getEntry("Filter", "F", ObjectType::Name);
  const CObjectPtr parameters = getEntry("DecodeParms", "DP", ObjectType::Dictionary);

  if (filter.IsName()) return CreateDecodeFilter(filter.GetName(), parameters, data);
  // With no filter, or an F that is a file specification, the data is passed on as it is.
  if (!filter.IsArray()) return data;
  if (filter.GetSize() > kMaxFilterCount) {
    // Names the first filter beyond the limit: with 33 entries, that is index 32.
    ReportError(PDF_E_FILTER, {{"name", filter[kMaxFilterCount].GetName()}});
    return {};
  }
  // Each filter reads from the one before. For [ASCII85Decode FlateDecode], ASCII85Decode wraps
  // the stored data and FlateDecode wraps that result. A filter that fails yields null, which ends
  // the loop and is returned.
  for (int i = 0; data && i < filter.GetSize(); ++i)
    data = CreateDecodeFilter(filter[i].GetName(), parameters[i], data);
  return data;
}

ZEB::CStreamPtr CIndirectObject::CreateDecodeFilter(std::string_view name, const CObjectPtr& parameters,
                                                    const ZEB::CStreamPtr& source) {
  const uint32_t reportedBefore = m_reportedErrors;
  ZEB::CStreamPtr filter = CFilterFactory::CreateDecodeFilter(source, name, this, parameters);
  if (!ZEB::IsUsable(filter)) {
    // A known filter whose codec could not start on the data, such as JPEG 2000 data too large for it, has reported
    // why; the filter is not unknown.
    if (!filter || m_reportedErrors == reportedBefore) ReportError(PDF_E_FILTER, {{"name", name}});
    return {};
  }
  // Runs only for a filter that works, and only reports: a forbidden filter still decodes.
  CheckFilterAllowed(name, parameters);
  return filter;
}

void CIndirectObject::CheckFilterAllowed(std::string_view name, const CObjectPtr& parameters) {
  const CFile* file = GetFile();
  if (!file || file->GetCompliance().code == ePDFUnk) return;
  const CCompliance& compliance = file->GetCompliance();
  const auto prohibitIf = [&](bool prohibited) {
    if (prohibited) ReportError(PDF_W_KEYPROHIB, {{"key", name}});
  };

  // The comparison relies on the order of the compliance codes; ePDFUnk has already been ruled out
  // above.
  prohibitIf(compliance.code <= ePDFA1a && name == "JPXDecode");
  // The full name is compared, so that the abbreviation LZW is caught as well.
  prohibitIf(compliance.isPdfA && CFilterFactory::GetFullName(name) == "LZWDecode");
  // A missing Name counts as Identity, which is allowed here.
  prohibitIf(compliance.isPdfA && name == "Crypt" && parameters["Name"].GetName("Identity") != "Identity");
  if (m_generation == kInlineImageGeneration) {
    // ISO 19005-2, 6.1.10, forbids Crypt in an inline image whatever its parameters.
    prohibitIf(name == "JBIG2Decode" || name == "JPXDecode" || (compliance.part >= 2 && name == "Crypt"));
  } else if (CFilterFactory::IsAbbreviatedName(name)) {
    ReportError(PDF_W_ABBREV, {{"name", name}});
  }
}

void CIndirectObject::RemoveFilterEntries() {
  // DeleteEntry makes a dictionary only for an object that is already marked as changed. This line
  // also covers a clean one whose read failed.
  if (!Value()) m_value = MakeDictionary();
  for (const char* key : {"Filter", "DecodeParms", "F", "DP", "Length"}) DeleteEntry(key);
}

ZEB::CStreamPtr CIndirectObject::OnGetEncodeFilter(std::string_view filter, const CObjectPtr& parameters) {
  const CObjectPtr self(this);
  const CName name(filter);  // The text may belong to the entry that is about to go.
  const ZEB::CStreamPtr data = ZEB::MakeObject<ZEB::CMemoryStream>();
  RemoveFilterEntries();
  // The memory stream is attached before anything is written, so what the caller writes to the
  // returned stream ends up in this object.
  SetStreamObject(MakeStreamObject(data));
  if (name.empty()) return data;

  ZEB::CStreamPtr encoder = CFilterFactory::CreateEncodeFilter(data, name, self, parameters);
  if (!ZEB::IsUsable(encoder)) {
    ReportError(PDF_E_FILTER, {{"name", name}});
    // The caller can still write, but unencoded. No filter entries have been added, so the
    // dictionary matches that data.
    return data;
  }
  AddFilterEntries(self, name, CFilterFactory::KeepsParameters(name) ? parameters : nullptr);
  return encoder;
}

// Takes the data from the caller instead of returning a stream to write to. The filter name and
// parameters go into the stream object; no filter entries are added here.
bool CIndirectObject::Encode(const ZEB::CStreamPtr& data, std::string_view filter, const CObjectPtr& parameters) {
  const CName name(filter);
  RemoveFilterEntries();
  if (name.empty()) return SetStreamObject(MakeStreamObject(data));
  if (const CFile* file = GetFile(); !file || !file->IsWritable()) {
    ZEB::TraceError(kObjectComponent, "Unable to create encode filter, file is not writable.");
  }
  return SetStreamObject(ZEB::MakeObject<CEncodedStreamObject>(data, name, this, parameters));
}

}  // namespace PDF
