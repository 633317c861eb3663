// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "pdf/objects/copier.h"
#include "pdf/objects/file.h"
#include "pdf/objects/syntax/generator.h"
#include "pdf/objects/syntax/parser.h"
#include "streams/memory_stream.h"
#include "support/error_collector.h"
#include "support/files.h"

namespace Support {

using Codes = std::vector<uint32_t>;

inline ZEB::CObjectPtr<ZEB::CMemoryStream> Memory(std::string_view bytes = {}) {
  return ZEB::MakeObject<ZEB::CMemoryStream>(bytes);
}

inline std::string Syntax(const PDF::CObjectPtr& object) { return PDF::CGenerator::ObjectToText(object); }

inline PDF::CObjectPtr ParseValue(std::string_view text, PDF::CFile* file = nullptr) {
  PDF::CParser parser(file, Memory(text));
  // The parser works from the scanner's current token, so the first one has to be read before
  // ParseObject.
  parser.GetScanner().NextToken();
  return parser.ParseObject();
}

inline std::string Decoded(const PDF::CObjectPtr& stream) {
  const auto data = stream.GetDecodedData();
  // The marker keeps data that cannot be decoded apart from a stream that decodes to nothing.
  return data ? Text(*data) : "<not readable>";
}

// Changes the first occurrence only: "2 0 obj" with "2 0" and "7 0" gives "7 0 obj". The text must
// contain old, as find otherwise returns npos and replace throws std::out_of_range.
inline std::string Replaced(std::string text, std::string_view old, std::string_view replacement) {
  return text.replace(text.find(old), old.size(), replacement);
}

// The errors of the losses that the file found, each once, in the order met.
inline Codes LossCodes(const PDF::CFile& file) {
  Codes codes;
  for (const PDF::CObjectLoss& loss : file.GetObjectLosses()) {
    if (std::ranges::count(codes, loss.code) == 0) codes.push_back(loss.code);
  }
  return codes;
}

// A file in memory, and what it has reported.
struct CMemoryFile {
  std::string Bytes() const { return Text(stream->GetBytes()); }

  ZEB::CObjectPtr<ZEB::CMemoryStream> stream = Memory();
  // Declared before file, which is given its address: members are destroyed in reverse order, so
  // the collector outlives the file.
  CErrorCollector errors;
  PDF::CFile file{&errors};
};

struct CInput : CMemoryFile {
  explicit CInput(std::string_view bytes, TPDFCompliance compliance = ePDFUnk,
                  PDF::FileAccess access = PDF::FileAccess::ReadOnly) {
    stream = Memory(bytes);
    // Set before Parse, so that the compliance level already applies while the file is read.
    file.SetCompliance(compliance);
    isParsed = file.Parse(stream, access);
  }

  // A failed parse does not fail the test here, as some inputs are meant to be refused; callers
  // check this themselves.
  bool isParsed;
};

struct COutput : CMemoryFile {
  explicit COutput(PDF::CVersion version = {1, 4}, bool useObjectStreams = false) {
    file.Open(stream, {.fileId = "0123456789abcdef", .useObjectStreams = useObjectStreams});
    file.UpgradeVersion(version);
  }

  std::string Close() {
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(file.Close());
    return Bytes();
  }

  std::string CopyAndClose(PDF::CFile& input) {
    PDF::CObjectCopier copier(&input, &file);
    copier.SetObjectStreamGroup(PDF::ObjectStreamGroup::First);
    file.SetRoot(copier.Copy(input.GetRoot()));
    file.SetInfo(copier.Copy(input.GetInfo()));
    return Close();
  }
};

}  // namespace Support
