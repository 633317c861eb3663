// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/encoded_font.h"

namespace PDF {

// A composite font (ISO 32000-1, 9.7): a CMap that turns codes into CIDs, and a descendant that answers for the CIDs.
class CType0Font final : public CEncodedFont {
 public:
  CType0Font(CFontStore& store, CObjectPtr dictionary) : CEncodedFont(store, std::move(dictionary)) {}

  // Null if DescendantFonts holds no CIDFont.
  CCIDFont* GetDescendantFont();

  bool IsComposite() const override { return true; }
  FontFormat GetFontProgramFormat() override;
  std::string GetName() override;

  double GetWidth(uint16_t cid) override;
  std::span<double> GetWidths() override;
  double GetDefaultWidth() override { return GetAverageWidth(); }
  double GetAverageWidth() override;
  double GetVerticalAdvance(uint16_t cid) override;
  std::optional<CVerticalMetrics> GetVerticalMetrics(uint16_t cid) override;

  CFontDescriptor* GetFontDescriptor() override;
  size_t GetCodeCount() override;
  std::span<const uint16_t> GetCodeToGIDMap() override;
  void SetCodeCount(size_t oldCount, size_t newCount) override;

 private:
  std::unique_ptr<CEncoding> CreateEncoding() override;
  std::optional<int> GetNameCodePage() override;
  std::u16string DecodeName() override;

  std::optional<CCIDFont*> m_descendant;
};

}  // namespace PDF
