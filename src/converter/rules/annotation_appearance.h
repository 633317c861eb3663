// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "converter/objects/dictionary_rules.h"

namespace PDF {

// Gives the output annotation the one normal appearance that PDF/A wants, if it is of a kind that has one.
void WriteAppearance(CDictionaryCopy& annotation);

// Empty unless the appearance is a stream.
CObjectPtr CopyAppearance(CConverter& converter, const CObjectPtr& annotation, const CObjectPtr& appearance);

}  // namespace PDF
