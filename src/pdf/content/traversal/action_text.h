// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <string_view>

#include "pdf/objects/object_ptr.h"
#include "streams/charset_reader.h"
#include "streams/text_input_stream.h"

// What an action dictionary says in text.
namespace PDF {

// PDFDocEncoding to code points. A byte without a character gives U+0000.
class CPdfDocDecodeReader final : public ZEB::CCharsetDecodeReader<uint8_t> {
 public:
  using CCharsetReader::CCharsetReader;
  size_t OnRead(std::span<char32_t> buffer) override;
};

// Empty if the action has none.
inline std::string_view GetActionType(const CObjectPtr& action) { return action["S"].GetName(); }
inline CObjectPtr GetActionFile(const CObjectPtr& action) { return action["F"]; }
ZEB::CObjectPtr<ZEB::CTextInputStream> GetActionJavaScript(const CObjectPtr& action);
// The URI entry, or the address that the first line of a script passes to app.launchURL.
CTextString GetActionURI(const CObjectPtr& action);

}  // namespace PDF
