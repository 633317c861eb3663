// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "quarnel/conversion_error.h"

namespace PDF {

// What an event is about. It decides the conversion-error category.
enum class TEventKind : uint32_t {
  VisualDiff = 0x1,
  Corrupt = 0x2,
  ColorManagement = 0x4,
  Colorants = 0x8,
  ExternalContent = 0x10,
  FontEmbedding = 0x20,
  FontSubstitution = 0x40,
  Transparency = 0x80,
  Annotation = 0x100,
  Multimedia = 0x200,
  Action = 0x400,
  Metadata = 0x800,
  Structure = 0x1000,
  OptionalContent = 0x2000,
  EmbeddedFileKept = 0x4000,
  EmbeddedFileRemoved = 0x8000,
  Signature = 0x10000,
};

struct CEventType {
  TEventKind kind;
  // Tells events of one kind apart; mostly 0.
  uint32_t subCode = 0;
};

// Of a Metadata event about the document's own metadata, rather than those of a part of it.
inline constexpr uint32_t kDocumentMetadataSubCode = 0x0C000000;

// Of a PDF_M_PDFA_EVNT_ message. Any other code tells of a corrupt input.
CEventType GetEventType(uint32_t messageCode);
TPDFConversionError GetEventCategory(CEventType type);
// What the log line of an event begins with.
std::string_view GetEventPrefix(TEventKind kind);

// The line that sums up a category. Its one argument is the mark.
struct CCategoryLine {
  TPDFConversionError category;
  uint32_t messageCode;
};
std::span<const CCategoryLine> GetCategoryLines();

// Something that the conversion changed, removed or could not keep.
struct CConversionEvent {
  // The text that follows the message in the log, as in " (image on page 3)".
  std::u16string FormatPlace() const;

  CEventType type;
  std::u16string message;
  std::u16string contextText;
  std::u16string inputName;
  int page = 0;
  // Its place in the order of first occurrence.
  uint32_t index = 0;
  uint32_t count = 1;
};

// The distinct events of a conversion. Events are equal if sub-code, page, message and input name are.
class CConversionEventSet {
 public:
  // The record that stands for the event; its count is 1 if it is new.
  const CConversionEvent& Add(CConversionEvent event);
  // Takes over the events of the other set.
  void Merge(CConversionEventSet& other);
  void Clear() { m_events.clear(); }
  size_t GetCount() const { return m_events.size(); }

 private:
  using TKey = std::tuple<uint32_t, int, std::u16string, std::u16string>;

  std::map<TKey, CConversionEvent> m_events;
};

}  // namespace PDF
