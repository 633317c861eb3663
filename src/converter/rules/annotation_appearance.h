// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "converter/objects/dictionary_rules.h"

namespace PDF {

class CDocument;

// Gives the output annotation the one normal appearance that PDF/A wants, if it is of a kind that has one.
void WriteAppearance(CDictionaryCopy& annotation);

// ISO 19005-1, 6.5.3: under PDF/A-1 an annotation keeps its colours C and IC only with an RGB output intent.
bool DropsAnnotationColors(CConverter& converter);

// True when the appearance that viewers show of the annotation paints nothing, as the one that the conversion gives an
// annotation that was hidden: it draws nothing, whatever its opacity or blend mode.
bool ShowsNothing(CDocument& document, const CObjectPtr& annotation);

// Empty unless the appearance is a stream.
CObjectPtr CopyAppearance(CConverter& converter, const CObjectPtr& annotation, const CObjectPtr& appearance);

}  // namespace PDF
