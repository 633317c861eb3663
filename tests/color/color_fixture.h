// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "color/spaces/color_space_store.h"
#include "pdf/objects/file.h"
#include "streams/memory_stream.h"
#include "support/error_collector.h"
#include "support/files.h"
#include "support/pdf_builder.h"

namespace Support {

using TBytes = std::vector<uint8_t>;

inline ZEB::CStreamPtr StreamOf(const TBytes& bytes) { return ZEB::MakeObject<ZEB::CMemoryStream>(std::span(bytes)); }
inline TBytes BytesOf(const ZEB::CStreamPtr& stream) { return ZEB::ReadAll(stream).value(); }

MATCHER_P(IsWithin, levels, "") { return std::abs(std::get<0>(arg) - std::get<1>(arg)) <= levels; }

// Whether two rows of samples differ nowhere by more than `levels`.
inline auto SamplesNear(const TBytes& expected, int levels) { return testing::Pointwise(IsWithin(levels), expected); }

// Objects are added to m_pdf first; Parse then reads each value from a file that holds them all.
class CColorFixture : public testing::Test {
 protected:
  ~CColorFixture() override { m_store.Clear(); }

  PDF::CObjectPtr Parse(const std::string& text) {
    const std::string holder = m_pdf.Add("[" + text + "]");
    PDF::CFile& file = *m_files.emplace_back(std::make_unique<PDF::CFile>(&m_errors));
    EXPECT_TRUE(file.Parse(ZEB::MakeObject<ZEB::CMemoryStream>(m_pdf.Build())));
    m_store.SetFile(&file);
    return file.GetObject(std::stoi(holder))[0];
  }

  PDF::CColorSpace* Space(const std::string& text) { return m_store.Create(Parse(text)); }

  CPdfBuilder m_pdf;
  CErrorCollector m_errors;
  std::vector<std::unique_ptr<PDF::CFile>> m_files;
  PDF::CColorSpaceStore m_store{nullptr, DOC::CCMS::Create()};
};

}  // namespace Support
