// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "color/images/image.h"
#include "color/spaces/color_space_family.h"
#include "fonts/installed/compound_font.h"
#include "pdf/document/document.h"

namespace PDF {

class CInstalledFont;

inline constexpr std::string_view kCreatorComponent = "PDF Creator";

struct CFontWishes {
  // Completes the font when the creator finishes, for just the glyphs that were shown.
  bool subset = false;
  bool embed = false;
};

// What the completion of a font that the creator kept open came to.
enum class TFontCompletion {
  Completed,
  // The font showed nothing: it stays as it was made, and no program is written.
  NothingShown,
  // Its program could not be written whole, as where its file was cut while it was read: the font would show
  // nothing of its text, so the document is not to be saved.
  ProgramLost,
};

// The output document of a conversion, which also makes the objects that come from no input.
class CCreator : public CDocument, private CCompoundFont::IMaker {
 public:
  explicit CCreator(ZEB::IErrorContext* context = nullptr) : CDocument(context) {}

  bool Save() override;
  bool Close() override;
  // Completes and writes the objects that were kept open. Save and Close do this first. False, until Close, where the
  // program of a font that showed text could not be written: the document would not show that text, and Save and
  // Close then fail.
  bool Finish();

  // Fonts. The document owns them, and answers a repeated request with the same one. Null on failure.

  // The encoding is "WinAnsiEncoding", a predefined CMap such as "Identity-H", or the name of a code-page file. The
  // name selects the face of a collection. Errors that are thrown while the program is read reach the caller.
  CFont* CreateFont(const ZEB::CStreamPtr& data, std::u16string_view name, std::string_view encoding,
                    CFontWishes wishes);
  CFont* CreateInstalledFont(const CInstalledFont& face, std::string_view encoding, CFontWishes wishes);
  using CDocument::CreateInstalledFont;

  // Colour spaces.

  // What new content in a device colour has to use to conform. Null for other families.
  CColorSpace* GetOutputColorSpace(DOC::TColorSpaceFamily family);
  // Replaces the device spaces within a colour space by the output spaces. It changes the object that it is given.
  CObjectPtr ConvertColorSpace(const CObjectPtr& colorSpace) { return ConvertColorSpace(colorSpace, 0); }
  CColorSpace* GetColorSpaceByName(std::string_view deviceName);
  CColorSpace* CreateCalGrayColorSpace(std::span<const double, 3> whitePoint, double gamma);
  CColorSpace* CreateCalRGBColorSpace(std::span<const double, 9> matrix, std::span<const double, 3> whitePoint,
                                      std::span<const double, 3> gamma);
  // Both approximate sRGB.
  CColorSpace* CreateDefaultCalGray();
  CColorSpace* CreateDefaultCalRGB();
  // Without an alternate, only for an RGB or CMYK profile.
  CColorSpace* CreateICCBasedColorSpace(const ZEB::CStreamPtr& profile, const CColorSpace* alternate = nullptr);

  // An image XObject that suits the document's conformance; an empty one if the file cannot be read.
  CImage CreateImage(const ZEB::CStreamPtr& imageFile, int* orientation = nullptr);

 private:
  // What identifies the program, its name, and what is asked of it.
  using TFontKey = std::tuple<std::string, std::u16string, std::string, bool, bool>;
  using TDescriptorKey = std::pair<std::string, std::u16string>;

  CFont* CreateCompositeMember(const ZEB::CStreamPtr& fontSource, std::u16string_view name,
                               std::string_view cmapName) override;
  bool CompleteSimpleFont(CFont& font) override;
  // True for a font that was completed. One whose program is lost is reported.
  bool TakeCompletion(TFontCompletion completion);
  CColorSpace* ChooseOutputColorSpace(DOC::TColorSpaceFamily family);
  CObjectPtr ConvertColorSpace(const CObjectPtr& colorSpace, int depth);

  std::array<CColorSpace*, 3> m_outputColorSpaces{};
  std::vector<CFont*> m_openFonts;
  std::map<TFontKey, CFont*> m_fonts;
  // Those of fonts that are not embedded, by program and name.
  std::map<TDescriptorKey, CObjectPtr> m_sharedDescriptors;
  bool m_hasLostProgram = false;
};

}  // namespace PDF
