// SPDX-License-Identifier: Apache-2.0
// The exports that hand files and an invoice to the next conversion.

#include "converter/attachments.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "api/c/handles.h"
#include "base/date.h"
#include "base/format.h"
#include "streams/memory_stream.h"
#include "xmp/schema/value_syntax.h"

namespace API {
namespace {

using TFilePtr = ZEB::CObjectPtr<PDF::CEmbeddedFile>;

struct CCallerData {
  const void* data;
  size_t size;
};

template <class Char>
TFilePtr CreateFile(TQuarnelConverter& self, const Char* path, const PDF::CEmbeddedFileAttributes& attributes = {}) {
  return PDF::CEmbeddedFile::CreateFromFile(WidePath(path), &self.errors, attributes);
}

TFilePtr CreateFile(TQuarnelConverter&, CCallerData source, const PDF::CEmbeddedFileAttributes& attributes = {}) {
  if (!source.data && source.size != 0) return nullptr;
  const std::span bytes(static_cast<const uint8_t*>(source.data), source.size);
  return PDF::CEmbeddedFile::CreateFromStream(ZEB::MakeObject<ZEB::CMemoryStream>(bytes), attributes);
}

ZEB::CDate ToDate(const TQuarnelDate* date) {
  constexpr int16_t kLocalOffset = -1;
  ZEB::CDate result;
  if (!date) return result;
  const auto [year, month, day, hour, minute, second, offset] = *date;
  if (year || month || day || hour || minute || second || offset)
    result.Set(year, month, day, hour, minute, second, ZEB::CDate::kOmitted,
               offset == kLocalOffset ? ZEB::CDate::kLocalZone : offset);
  return result;
}

// ISO 32000-1, 7.9.4: a date has a year of four digits and each other field its range, as the date parser reads them,
// and a day that its month has; a field may be left out. A conversion could only write a date that no reader takes, so
// the call refuses it at once.
struct CDateFieldRange {
  uint16_t TQuarnelDate::*field;
  uint16_t lowest;
  uint16_t highest;
};

constexpr CDateFieldRange kDateFieldRanges[] = {
    {&TQuarnelDate::wYear, 0, 9999}, {&TQuarnelDate::wMonth, 1, 12},  {&TQuarnelDate::wDay, 1, 31},
    {&TQuarnelDate::wHour, 0, 23},   {&TQuarnelDate::wMinute, 0, 59}, {&TQuarnelDate::wSecond, 0, 59},
};
constexpr uint16_t kFieldNotGiven = 0xFFFF;
constexpr int kLargestOffset = 23 * 60 + 59;

bool IsUsableDate(TQuarnelConverter& self, const TQuarnelDate* date) {
  if (!date || !ToDate(date).IsSet()) return true;
  const bool isInRange = std::ranges::all_of(kDateFieldRanges, [&](const CDateFieldRange& range) {
    const uint16_t value = date->*range.field;
    const bool mayBeLeftOut = range.field != &TQuarnelDate::wYear;
    return (mayBeLeftOut && value == kFieldNotGiven) || (value >= range.lowest && value <= range.highest);
  });
  const bool isDayOfItsMonth = date->wMonth == kFieldNotGiven || date->wDay == kFieldNotGiven ||
                               ZEB::IsDayOfMonth(date->wYear, date->wMonth, date->wDay);
  const bool isZoneUsable = date->iTZOffset == -1 || std::abs(date->iTZOffset) <= kLargestOffset;
  if (isInRange && isDayOfItsMonth && isZoneUsable) return true;
  const std::u16string text = ZEB::FormatW(u"modification date %u-%u-%u %u:%u:%u %d", date->wYear, date->wMonth,
                                           date->wDay, date->wHour, date->wMinute, date->wSecond, date->iTZOffset);
  ZEB::ReportError(&self.errors, ZEB_E_INVARG, {{"argument", text}});
  return false;
}

template <class Char>
struct CFileArguments {
  const Char* name;
  int32_t associate = PDF::kAssociateDocument;
  const Char* relationship = nullptr;
  const Char* mimeType = nullptr;
  const Char* description = nullptr;
  const TQuarnelDate* modified = nullptr;
};

// ISO 19005-3, 6.8: the file's Subtype is its media type (RFC 2046). A conversion could only end with one that is
// not, so the call refuses it at once.
bool IsUsableMimeType(TQuarnelConverter& self, std::u16string_view mimeType) {
  if (mimeType.empty() || XMP::IsMimeType(mimeType)) return true;
  ZEB::ReportError(&self.errors, ZEB_E_INVARG, {{"argument", u"MIME type '" + std::u16string(mimeType) + u"'"}});
  return false;
}

// ISO 19005-3, 6.8: a relationship is one of the names that PDF/A-3 defines for it, or a second-class name (a
// registered prefix of four characters and an underscore, ISO 32000-1, Annex E). The output is PDF/A, and only PDF/A-3
// writes the relationship, so the call refuses any other at once rather than let the conversion write a name that the
// output may not hold, such as the Schema that ISO 32000-2 adds, or one that readers do not know.
constexpr std::u16string_view kRelationships[] = {u"Source", u"Data", u"Alternative", u"Supplement", u"Unspecified"};

bool IsUsableRelationship(TQuarnelConverter& self, std::u16string_view relationship) {
  const bool isSecondClass = relationship.size() > 4 && relationship[4] == u'_';
  if (relationship.empty() || isSecondClass ||
      std::ranges::find(kRelationships, relationship) != std::end(kRelationships)) {
    return true;
  }
  ZEB::ReportError(&self.errors, ZEB_E_INVARG,
                   {{"argument", u"AFRelationship '" + std::u16string(relationship) + u"'"}});
  return false;
}

template <class Char, class Source>
bool AddFile(TQuarnelConverter* handle, Source source, const CFileArguments<Char>& arguments) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    if (!IsUsableMimeType(self, Wide(arguments.mimeType)) ||
        !IsUsableRelationship(self, Wide(arguments.relationship)) || !IsUsableDate(self, arguments.modified)) {
      return false;
    }
    const TFilePtr file = CreateFile(self, source,
                                     {.fileName = Wide(arguments.name),
                                      .associate = arguments.associate,
                                      .relationship = Wide(arguments.relationship),
                                      .mimeType = Wide(arguments.mimeType),
                                      .description = Wide(arguments.description),
                                      .modDate = ToDate(arguments.modified)});
    if (file) self.converter.GetAttachments().AddFile(file);
    return static_cast<bool>(file);
  });
}

template <class Char>
bool AddNamedData(TQuarnelConverter* handle, CCallerData source, const CFileArguments<Char>& arguments) {
  return !ZEB::ViewOf(arguments.name).empty() && AddFile(handle, source, arguments);
}

template <class Char, class Source>
bool AddInvoice(TQuarnelConverter* handle, uint32_t types, Source source, const Char* relationship) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    if (!IsUsableRelationship(self, Wide(relationship))) return false;
    const TFilePtr file = CreateFile(self, source);
    if (file) self.converter.GetAttachments().SetInvoice(types, file, Narrow(relationship));
    return static_cast<bool>(file);
  });
}

}  // namespace
}  // namespace API

using namespace API;

int32_t QuarnelAddEmbeddedFileA(TQuarnelConverter* handle, const char* path, const char* name) {
  return AddFile<char>(handle, path, {name});
}

int32_t QuarnelAddEmbeddedFileW(TQuarnelConverter* handle, const char16_t* path, const char16_t* name) {
  return AddFile<char16_t>(handle, path, {name});
}

int32_t QuarnelAddAssociatedFileA(TQuarnelConverter* handle, const char* path, const char* name, int32_t associate,
                                  const char* relationship, const char* mimeType, const char* description,
                                  const TQuarnelDate* modified) {
  return AddFile<char>(handle, path, {name, associate, relationship, mimeType, description, modified});
}

int32_t QuarnelAddAssociatedFileW(TQuarnelConverter* handle, const char16_t* path, const char16_t* name,
                                  int32_t associate, const char16_t* relationship, const char16_t* mimeType,
                                  const char16_t* description, const TQuarnelDate* modified) {
  return AddFile<char16_t>(handle, path, {name, associate, relationship, mimeType, description, modified});
}

int32_t QuarnelAddAssociatedFileMemA(TQuarnelConverter* handle, const void* data, size_t size, const char* name,
                                     int32_t associate, const char* relationship, const char* mimeType,
                                     const char* description, const TQuarnelDate* modified) {
  return AddNamedData<char>(handle, {data, size}, {name, associate, relationship, mimeType, description, modified});
}

int32_t QuarnelAddAssociatedFileMemW(TQuarnelConverter* handle, const void* data, size_t size, const char16_t* name,
                                     int32_t associate, const char16_t* relationship, const char16_t* mimeType,
                                     const char16_t* description, const TQuarnelDate* modified) {
  return AddNamedData<char16_t>(handle, {data, size}, {name, associate, relationship, mimeType, description, modified});
}

int32_t QuarnelAddInvoiceXmlA(TQuarnelConverter* handle, uint32_t types, const char* path, const char* relationship) {
  return AddInvoice(handle, types, path, relationship);
}

int32_t QuarnelAddInvoiceXmlW(TQuarnelConverter* handle, uint32_t types, const char16_t* path,
                              const char16_t* relationship) {
  return AddInvoice(handle, types, path, relationship);
}

int32_t QuarnelAddInvoiceXmlMemA(TQuarnelConverter* handle, uint32_t types, const void* data, size_t size,
                                 const char* relationship) {
  return AddInvoice(handle, types, CCallerData{data, size}, relationship);
}

int32_t QuarnelAddInvoiceXmlMemW(TQuarnelConverter* handle, uint32_t types, const void* data, size_t size,
                                 const char16_t* relationship) {
  return AddInvoice(handle, types, CCallerData{data, size}, relationship);
}

int32_t QuarnelAddZUGFeRDXmlA(TQuarnelConverter* handle, const char* path) {
  return AddInvoice(handle, ePDFInvoiceZugferd, path, "");
}

int32_t QuarnelAddZUGFeRDXmlW(TQuarnelConverter* handle, const char16_t* path) {
  return AddInvoice(handle, ePDFInvoiceZugferd, path, "");
}

int32_t QuarnelAddZUGFeRDXmlMem(TQuarnelConverter* handle, const void* data, size_t size) {
  return AddInvoice(handle, ePDFInvoiceZugferd, CCallerData{data, size}, "");
}
