// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <string>

#include "annotations/annotation_fixture.h"

namespace PDF {

// The content of a form, on one line.
inline std::string OperatorsOf(const CObjectPtr& form) {
  std::string content = TextOf(form.GetDecodedStream());
  std::ranges::replace(content, '\n', ' ');
  return content;
}

// An annotation with these entries, after it was asked for the normal appearance of its state.
struct CDrawn : CAnnotatedPage {
  explicit CDrawn(const std::string& entries) : CAnnotatedPage(entries) {
    result = At().CreateAppearance(TAppearanceKind::Normal, At().GetAppearanceState(), TAppearanceFonts::Standard);
    form = At().GetAppearance(TAppearanceKind::Normal, At().GetAppearanceState());
    if (form) operators = OperatorsOf(form);
  }

  bool result = false;
  CObjectPtr form;
  std::string operators;
};

}  // namespace PDF
