// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/bytes.h"
#include "pdf/content/generator/content_generator_ex.h"
#include "stamps/creator.h"
#include "streams/memory_stream.h"
#include "support/error_collector.h"

namespace PDF {

// A new document in memory.
class CCreatedDocument {
 public:
  explicit CCreatedDocument(TPDFCompliance compliance) {
    creator.SetCompliance(compliance);
    EXPECT_TRUE(creator.Create(m_output));
  }

  void AddPage(const std::function<void(CContentGeneratorEx&)>& paint) {
    const CObjectPtr resources = MakeDictionary();
    const auto content = ZEB::MakeObject<ZEB::CMemoryStream>();
    CContentGeneratorEx generator(&creator, resources, content);
    paint(generator);
    EXPECT_TRUE(generator.Finish());

    CFile& file = *creator.GetFile();
    const CObjectPtr contents = file.CreateIndirectObject();
    contents.Encode(content->GetBytes());
    creator.GetPageTree()->CopyPage(
        file.CreateIndirectObject(MakeDictionary({{"Type", MakeName("Page")},
                                                  {"MediaBox", MakeRealArray(std::array{0.0, 0.0, 200.0, 100.0})},
                                                  {"Resources", resources},
                                                  {"Contents", contents}})));
  }

  void AddText(CFont* font, std::u16string_view text) {
    ASSERT_TRUE(font);
    AddPage([&](CContentGeneratorEx& generator) {
      generator.SetFont(font);
      generator.SetFontSize(20);
      generator.SetTextMatrix({1, 0, 0, 1, 10, 40});
      EXPECT_TRUE(generator.ShowTextUnicode(text));
    });
  }

  std::string Close() {
    creator.SetModified();
    EXPECT_TRUE(creator.Close());
    return std::string(ZEB::AsText(m_output->GetBytes()));
  }

  Support::CErrorCollector errors;
  CCreator creator{&errors};

 private:
  ZEB::CObjectPtr<ZEB::CMemoryStream> m_output = ZEB::MakeObject<ZEB::CMemoryStream>();
};

}  // namespace PDF
