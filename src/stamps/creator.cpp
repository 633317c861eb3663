// SPDX-License-Identifier: Apache-2.0
#include "stamps/creator.h"

#include "base/bytes.h"
#include "fonts/installed/installed_font.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/pdf/font_file.h"
#include "stamps/creator/composite_font.h"
#include "stamps/creator/simple_font.h"
#include "streams/hash.h"

namespace PDF {
namespace {

constexpr int kWesternCodePage = 1252;

void Release(const CObjectPtr& object) {
  object.Unlock();
  object.Flush();
}

}  // namespace

// A document that lost a font program is not written at all: the base class is not called when
// Finish fails.
bool CCreator::Save() { return Finish() && CDocument::Save(); }

bool CCreator::Close() {
  m_outputColorSpaces = {};
  // The result is kept rather than returned at once, so that the base class closes the document
  // even after a failure. The flag is cleared after Finish has read it, so that the loss does not
  // carry over to the next document.
  const bool finished = Finish();
  m_hasLostProgram = false;
  return CDocument::Close() && finished;
}

bool CCreator::Finish() {
  if (const CObjectPtr collection = GetCatalog()["Collection"]; collection.IsLocked()) Release(collection);

  // The fonts are about to be completed and can take no more glyphs, so a later request must not
  // find them here.
  m_fonts.clear();
  m_sharedDescriptors.clear();
  // Emptying the member keeps a second call, such as Close after Save, from completing the same
  // fonts again.
  const std::vector<CFont*> fonts = std::exchange(m_openFonts, {});
  const CCompliance& compliance = GetPDFAIdentification();
  for (CFont* font : fonts) {
    if (TakeCompletion(font->IsComposite() ? CompleteCompositeFont(*font, compliance)
                                           : PDF::CompleteSimpleFont(*font, compliance)))
      Release(font->GetObject());
  }
  // A loop of its own, because the members of a family are in the same list, put there by
  // CreateFont, and have to be completed before the family is finished.
  for (CFont* font : fonts) {
    if (CCompoundFont* family = font->GetCompoundFont()) family->Finish();
  }
  // The flag outlives the list of fonts: a repeated call finds nothing to complete and still
  // returns false.
  return !m_hasLostProgram;
}

bool CCreator::TakeCompletion(TFontCompletion completion) {
  if (completion == TFontCompletion::ProgramLost) {
    // An empty or partial program would pass for the font's own, and its text would not show.
    ZEB::ReportError(GetFile(), PDF_CREATOR_E_FONTPROG);
    m_hasLostProgram = true;
  }
  return completion == TFontCompletion::Completed;
}

CFont* CCreator::CreateFont(const ZEB::CStreamPtr& data, std::u16string_view name, std::string_view encoding,
                            CFontWishes wishes) {
  const auto bytes = ZEB::IsUsable(data) ? ZEB::ReadAll(data) : std::nullopt;
  // No data is no font program that could not be read, and is not reported.
  if (!bytes || bytes->empty()) return nullptr;
  // Fonts are told apart by content, so two streams with the same bytes lead to one font.
  const std::string digest = ZEB::ToHex(ZEB::CHashMD5::Of(*bytes));
  const TFontKey key(digest, name, encoding, wishes.subset, wishes.embed);
  if (const auto known = m_fonts.find(key); known != m_fonts.end()) return known->second;

  std::optional<CNewFont> plan = CNewFont::Plan(*data, name, encoding, wishes);
  if (!plan) {
    ZEB::ReportError(GetFile(), PDF_CREATOR_E_FONTPROG);
    return nullptr;
  }

  // Only fonts that are not embedded share a descriptor, and only one that a font took: an embedded font writes its
  // program into the font file of its own descriptor.
  const TDescriptorKey descriptorKey(digest, plan->name);
  // The end iterator stands for "make a new one", both for an embedded font and for a first
  // request.
  const auto shared = plan->embed ? m_sharedDescriptors.end() : m_sharedDescriptors.find(descriptorKey);
  const CObjectPtr descriptor =
      shared != m_sharedDescriptors.end() ? shared->second : plan->CreateDescriptor(*GetFile());
  CFont* font =
      plan->cmap ? CreateCompositeFont(*this, *plan, descriptor) : PDF::CreateSimpleFont(*this, *plan, descriptor);
  if (!font) return nullptr;
  if (!plan->embed) m_sharedDescriptors.try_emplace(descriptorKey, descriptor);

  if (plan->embed) {
    CFontFile* fontFile = font->GetFontFileFromDescriptor();
    if (!fontFile) return nullptr;
    fontFile->SetProgram(std::move(plan->program));
    // The whole program can be written now. A subset has to wait for Finish, when the glyphs shown
    // are known.
    if (!plan->subset && !fontFile->Write(plan->GetUse(), "FlateDecode")) return nullptr;
  }
  // A subset font stays open until Finish, embedded or not; the others are complete and are
  // flushed.
  if (plan->subset) {
    m_openFonts.push_back(font);
    font->Load();
  } else {
    font->Flush();
  }
  if (plan->isCompound)
    CCompoundFont::Attach(*font, kWesternCodePage, *this, *this, data, name, std::move(plan->program));
  // The failures above return before this, so a failed request is tried afresh the next time.
  return m_fonts[key] = font;
}

CFont* CCreator::CreateInstalledFont(const CInstalledFont& face, std::string_view encoding, CFontWishes wishes) {
  // "installed" takes the place of the digest and cannot clash with one, which is 32 hex digits. A
  // hit here saves opening and hashing the font file.
  const TFontKey key("installed", face.GetName(), encoding, wishes.subset, wishes.embed);
  if (const auto known = m_fonts.find(key); known != m_fonts.end()) return known->second;
  CFont* font = CreateFont(face.OpenStream(GetFile()), face.GetName(), encoding, wishes);
  // Generated faces have no name to tell them apart.
  if (font && !face.GetName().empty()) m_fonts[key] = font;
  return font;
}

CFont* CCreator::CreateCompositeMember(const ZEB::CStreamPtr& fontSource, std::u16string_view name,
                                       std::string_view cmapName) {
  // With Identity-H the codes select glyphs of this very program, so the text has no meaning
  // without it; hence the embedding.
  return CreateFont(fontSource, name, cmapName, {.subset = true, .embed = cmapName == kIdentityH});
}

bool CCreator::CompleteSimpleFont(CFont& font) {
  // Goes through TakeCompletion so that a program lost here also makes Finish fail.
  return TakeCompletion(PDF::CompleteSimpleFont(font, GetPDFAIdentification()));
}

}  // namespace PDF
