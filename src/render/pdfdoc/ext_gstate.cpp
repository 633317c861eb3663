// SPDX-License-Identifier: Apache-2.0
// The gs operator: an ExtGState dictionary applied to the render state (ISO 32000-1, 8.4.5).

#include "base/error_codes.h"
#include "base/trace.h"
#include "fonts/pdf/font.h"
#include "pdf/objects/error.h"
#include "render/pdfdoc/content_stream_parser.h"

namespace PDFDOC {
namespace {

using PDF::CObjectPtr;

// Applies one named ExtGState dictionary to the parser's current graphics state. SetExtGState
// walks the dictionary once: simple entries go straight into the state through a table of small
// typed setters, while overprint, black generation, undercolor removal and transfer functions are
// collected and handled after the walk. Fonts, halftones and soft masks have branches of their
// own, and a soft mask also reaches the callback object. Only a font that cannot be obtained stops
// the operator; unsupported features are reported and the walk goes on.
constexpr std::string_view kTraceComponent = "doc pdf";

}  // namespace

// The entries that count only once all are read, the later of two spellings winning.
struct CContentStreamParser::CDeferredEntries {
  // An empty object here means that the dictionary had no such entry, which ApplyDeferredEntries
  // tells apart from an entry of the wrong type.
  CObjectPtr strokeOverprint;
  CObjectPtr fillOverprint;
  CObjectPtr blackGeneration;
  CObjectPtr undercolorRemoval;
  CObjectPtr transfer;
};

namespace {

using TStateRule = void (*)(CGraphicsState&, const CObjectPtr&);

// The setter is a template argument, so each instantiation is a plain function that fits
// TStateRule and can sit in the constexpr table.
template <auto Setter>
void Number(CGraphicsState& state, const CObjectPtr& value) {
  if (value.IsNumber()) (state.*Setter)(value.GetRealValue());
}

// Readers leave the style of caps or joins, and the overprint mode, as they were where a real stands for them.
template <auto Setter>
void Integer(CGraphicsState& state, const CObjectPtr& value) {
  if (value.IsInteger()) (state.*Setter)(value.GetIntegerValue());
}

template <auto Setter>
void Boolean(CGraphicsState& state, const CObjectPtr& value) {
  if (value.IsBoolean()) (state.*Setter)(value.GetBooleanValue());
}

template <TPaintSide side>
void Alpha(CGraphicsState& state, const CObjectPtr& value) {
  if (value.IsNumber()) state.SetAlpha(side, value.GetRealValue());
}

// For [[3 2] 1], SetDash receives the phase 1 and the count 2, and the loop then writes 3 and 2
// into the span it returned.
void Dash(CGraphicsState& state, const CObjectPtr& value) {
  const CObjectPtr lengths = value[0];
  if (!value.IsArray() || !lengths.IsArray()) return;
  const std::span<double> dash = state.SetDash(value[1].GetRealValue(), static_cast<size_t>(lengths.GetSize()));
  // The bound is the size of the returned span, not of the array, so writes stay inside the
  // storage that the state handed out.
  for (size_t i = 0; i < dash.size(); ++i) dash[i] = lengths[static_cast<int>(i)].GetRealValue();
}

void BlendMode(CGraphicsState& state, const CObjectPtr& value) {
  if (value.IsName() || value.IsArray()) state.SetBlendMode(value);
}

struct CStateRule {
  std::string_view key;
  TStateRule apply;
};

// The entries that set the state at once. Values of the wrong type are skipped.
constexpr CStateRule kStateRules[] = {
    {"LW", Number<&CGraphicsState::SetLineWidth>},
    {"LC", Integer<&CGraphicsState::SetLineCap>},
    {"LJ", Integer<&CGraphicsState::SetLineJoin>},
    {"ML", Number<&CGraphicsState::SetMiterLimit>},
    {"D", Dash},
    {"RI", [](CGraphicsState& state, const CObjectPtr& value) { state.SetRenderingIntent(value); }},
    {"OPM", Integer<&CGraphicsState::SetOverprintMode>},
    {"FL", Number<&CGraphicsState::SetFlatness>},
    {"SM", Number<&CGraphicsState::SetSmoothness>},
    {"SA", Boolean<&CGraphicsState::SetStrokeAdjustment>},
    {"BM", BlendMode},
    {"CA", Alpha<TPaintSide::Stroke>},
    {"ca", Alpha<TPaintSide::Fill>},
    {"AIS", Boolean<&CGraphicsState::SetAlphaIsShape>},
    {"TK", Boolean<&CGraphicsState::SetTextKnockout>},
};

}  // namespace

// A name that leads to no dictionary changes nothing and returns 1, just as success does.
size_t CContentStreamParser::SetExtGState(std::string_view name) {
  struct CDeferredRule {
    std::string_view key;
    CObjectPtr CDeferredEntries::*entry;
  };
  static constexpr CDeferredRule kDeferredRules[] = {
      {"BG", &CDeferredEntries::blackGeneration},    {"BG2", &CDeferredEntries::blackGeneration},
      {"UCR", &CDeferredEntries::undercolorRemoval}, {"UCR2", &CDeferredEntries::undercolorRemoval},
      {"TR", &CDeferredEntries::transfer},           {"TR2", &CDeferredEntries::transfer},
      {"OP", &CDeferredEntries::strokeOverprint},    {"op", &CDeferredEntries::fillOverprint},
  };

  const CObjectPtr state = m_resources.GetExtGState(name);
  if (!state.IsDictionary()) return 1;

  CDeferredEntries deferred;
  for (const auto& [key, value] : state.Entries()) {
    // Keys are compared with their case: CA and ca set the stroke and fill alpha, and OP and op
    // fill separate deferred slots.
    if (const auto rule = std::ranges::find(kStateRules, key, &CStateRule::key); rule != std::end(kStateRules)) {
      rule->apply(m_state, value);
    } else if (const auto later = std::ranges::find(kDeferredRules, key, &CDeferredRule::key);
               later != std::end(kDeferredRules)) {
      deferred.*later->entry = value;
    } else if (key == "Font") {
      // Stopping here keeps the entries already applied but drops the deferred ones, since
      // ApplyDeferredEntries is not reached.
      if (!SetExtGStateFont(value)) return kStop;
    } else if (key == "HT") {
      if (!value.EqualsName("Default")) Report(ZEB_E_NOTIMPL, {{"feature", "half tone"}});
    } else if (key == "SMask") {
      SetSoftMaskEntry(value);
    }
  }
  ApplyDeferredEntries(deferred);
  return 1;
}

// Returns false only when no font is obtained. An entry that is no array is traced and leaves the
// current font in place.
bool CContentStreamParser::SetExtGStateFont(const CObjectPtr& entry) {
  if (!entry.IsArray()) {
    ZEB::TraceError(kTraceComponent, "Expected array");
    return true;
  }
  // The font is a reference to a font dictionary (ISO 32000-1, Table 58); a name is looked up among the resources.
  const CObjectPtr reference = entry[0];
  PDF::CFont* font = reference.IsName()         ? m_resources.GetFont(&GetDocument(), reference.GetName())
                     : reference.IsDictionary() ? PDF::CFont::Create(GetDocument(), reference)
                                                : nullptr;
  if (!font) {
    Report(PDF_E_UNKFONT, {{"name", reference.IsName() ? reference.GetName() : std::string_view("Font")}});
    return false;
  }
  m_state.SetFont(font, entry[1].GetRealValue());
  return true;
}

void CContentStreamParser::ApplyDeferredEntries(const CDeferredEntries& deferred) {
  if (deferred.strokeOverprint.IsBoolean())
    m_state.SetOverprint(TPaintSide::Stroke, deferred.strokeOverprint.GetBooleanValue());
  // The fill follows OP only when op is absent. OP true alone sets both sides; OP true with op
  // false sets the stroke only. An op that is no boolean still blocks the fallback, so the fill
  // keeps its value.
  const CObjectPtr& fillOverprint = deferred.fillOverprint ? deferred.fillOverprint : deferred.strokeOverprint;
  if (fillOverprint.IsBoolean()) m_state.SetOverprint(TPaintSide::Fill, fillOverprint.GetBooleanValue());

  if (deferred.blackGeneration && !deferred.blackGeneration.EqualsName("Default")) {
    Report(ZEB_E_NOTIMPL, {{"feature", "black generation"}});
  }
  if (deferred.undercolorRemoval && !deferred.undercolorRemoval.EqualsName("Default")) {
    Report(ZEB_E_NOTIMPL, {{"feature", "undercolor removal"}});
  }

  const CObjectPtr& transfer = deferred.transfer;
  // Without TR or TR2 the functions already in the state stay.
  if (!transfer) return;
  // These slots start empty and stay so for Identity, Default and invalid values, so each of those
  // replaces earlier functions with four empty ones. An array counts only with exactly four
  // entries; a single dictionary or stream is used for all four.
  std::array<CObjectPtr, 4> functions;
  if (transfer.IsArray() && transfer.GetSize() == 4) {
    for (int i = 0; i < 4; ++i) functions[i] = transfer[i];
  } else if (transfer.IsDictionary() || transfer.IsStream()) {
    functions.fill(transfer);
  } else if (!transfer.EqualsName("Identity") && !transfer.EqualsName("Default")) {
    ZEB::TraceError(kTraceComponent, "Invalid transfer function (TR/TR2) parameter");
  }
  m_state.SetTransferFunctions(functions);
}

// A soft mask is a dictionary or the name None; anything else leaves none.
void CContentStreamParser::SetSoftMaskEntry(const CObjectPtr& value) {
  // A dictionary and the name None pass through unchanged; the branches below empty the object for
  // other values.
  CObjectPtr softMask = value;
  if (value.IsName() && !value.EqualsName("None")) {
    ZEB::TraceDebug(kTraceComponent, "GS: Soft mask %s.", value.GetName());
    softMask.Release();
  } else if (!value.IsName() && !value.IsDictionary()) {
    ZEB::TraceDebug(kTraceComponent, "GS: Soft mask is not dictionary.");
    softMask.Release();
  }
  // The callback runs before the new mask is stored, so the state it sees still holds the previous
  // mask, along with the entries applied so far. m_callbacks must be set by then.
  m_callbacks->SetSoftMask(m_resources, softMask, m_state);
  m_state.SetSoftMask(softMask);
}

}  // namespace PDFDOC
