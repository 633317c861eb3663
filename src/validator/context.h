// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pdf/objects/object_ptr.h"

// Where in a document a finding lies, in words: "appearance of widget of check box field".
namespace PDF {

class CColorSpace;
class CContextDescription;
class CDocument;
class CFont;

// The descriptions that are alive in one walk.
class CContextStack {
 public:
  // That of the innermost description; empty if there is none.
  std::u16string_view GetText() const;

 private:
  friend class CContextDescription;

  CContextDescription* m_top = nullptr;
};

// Is on top of its stack for a scope. The text is built when it is first asked for.
class CContextDescription {
 public:
  virtual ~CContextDescription() { m_stack.m_top = m_outer; }
  CContextDescription(const CContextDescription&) = delete;
  CContextDescription& operator=(const CContextDescription&) = delete;

  const std::u16string& GetText() const;
  const CContextDescription* GetOuter() const { return m_outer; }

 protected:
  // Defined out of line, so that the compiler does not take a local pushed here for a dangling pointer: the destructor
  // pops it.
  explicit CContextDescription(CContextStack& stack);

  virtual std::u16string BuildText() const = 0;

 private:
  CContextStack& m_stack;
  CContextDescription* m_outer;
  mutable std::optional<std::u16string> m_text;
};

class CStaticContextDescription : public CContextDescription {
 public:
  // The text is a literal.
  CStaticContextDescription(CContextStack& stack, std::string_view text)
      : CContextDescription(stack), m_literal(text) {}

 private:
  std::u16string BuildText() const override;

  std::string_view m_literal;
};

class CPageContextDescription : public CContextDescription {
 public:
  CPageContextDescription(CContextStack& stack, int pageNumber)
      : CContextDescription(stack), m_pageNumber(pageNumber) {}

  int GetPageNumber() const { return m_pageNumber; }

 private:
  std::u16string BuildText() const override;

  int m_pageNumber;
};

class CContentContextDescription : public CContextDescription {
 public:
  explicit CContentContextDescription(CContextStack& stack) : CContextDescription(stack) {}

 private:
  std::u16string BuildText() const override;
};

class CExtGStateContextDescription : public CContextDescription {
 public:
  explicit CExtGStateContextDescription(CContextStack& stack) : CContextDescription(stack) {}

 private:
  std::u16string BuildText() const override;
};

class CFontContextDescription : public CContextDescription {
 public:
  // The font may be null.
  CFontContextDescription(CContextStack& stack, CFont* font) : CContextDescription(stack), m_font(font) {}

 private:
  std::u16string BuildText() const override;

  CFont* m_font;
};

class CFontDescriptorContextDescription : public CContextDescription {
 public:
  explicit CFontDescriptorContextDescription(CContextStack& stack) : CContextDescription(stack) {}

 private:
  std::u16string BuildText() const override;
};

class CFontFileContextDescription : public CContextDescription {
 public:
  explicit CFontFileContextDescription(CContextStack& stack) : CContextDescription(stack) {}

 private:
  std::u16string BuildText() const override;
};

class CFormContextDescription : public CContextDescription {
 public:
  explicit CFormContextDescription(CContextStack& stack) : CContextDescription(stack) {}

 private:
  std::u16string BuildText() const override;
};

class CCharProcContextDescription : public CFormContextDescription {
 public:
  using CFormContextDescription::CFormContextDescription;

 private:
  std::u16string BuildText() const override;
};

class CTilingPatternContextDescription : public CFormContextDescription {
 public:
  using CFormContextDescription::CFormContextDescription;

 private:
  std::u16string BuildText() const override;
};

class CSMaskContextDescription : public CContextDescription {
 public:
  explicit CSMaskContextDescription(CContextStack& stack) : CContextDescription(stack) {}

 private:
  std::u16string BuildText() const override;
};

enum class TImageRole { Image, SoftMask, Thumbnail };

class CImageContextDescription : public CContextDescription {
 public:
  CImageContextDescription(CContextStack& stack, const CObjectPtr& image, TImageRole role = TImageRole::Image);

 private:
  std::u16string BuildText() const override;

  bool m_isInline;
  TImageRole m_role;
};

class CAnnotContextDescription : public CContextDescription {
 public:
  CAnnotContextDescription(CContextStack& stack, CObjectPtr annotation)
      : CContextDescription(stack), m_annotation(std::move(annotation)) {}

 private:
  std::u16string BuildText() const override;

  CObjectPtr m_annotation;
};

class CFormFieldContextDescription : public CContextDescription {
 public:
  explicit CFormFieldContextDescription(CContextStack& stack) : CContextDescription(stack) {}

 private:
  std::u16string BuildText() const override;
};

class CActionContextDescription : public CContextDescription {
 public:
  explicit CActionContextDescription(CContextStack& stack) : CContextDescription(stack) {}

 private:
  std::u16string BuildText() const override;
};

class CColorSpaceContextDescription : public CContextDescription {
 public:
  CColorSpaceContextDescription(CContextStack& stack, CColorSpace* space)
      : CContextDescription(stack), m_space(space) {}
  // The colour space is made of the value only if the text is needed.
  CColorSpaceContextDescription(CContextStack& stack, CDocument& document, CObjectPtr value)
      : CContextDescription(stack), m_document(&document), m_value(std::move(value)) {}

 private:
  std::u16string BuildText() const override;

  CColorSpace* m_space = nullptr;
  CDocument* m_document = nullptr;
  CObjectPtr m_value;
};

class CMetadataContextDescription : public CContextDescription {
 public:
  explicit CMetadataContextDescription(CContextStack& stack) : CContextDescription(stack) {}

 private:
  std::u16string BuildText() const override;
};

class CDocumentMetadataContextDescription : public CMetadataContextDescription {
 public:
  using CMetadataContextDescription::CMetadataContextDescription;

 private:
  std::u16string BuildText() const override;
};

// Makes an indirect object the one that findings name, for a scope. A direct object leaves the number as it is.
class [[nodiscard]] CObjectNumberGuard {
 public:
  CObjectNumberGuard(int& current, const CObjectPtr& object) : m_current(current), m_saved(current) {
    if (object.IsIndirect()) current = object.GetObjNumber();
  }
  ~CObjectNumberGuard() { m_current = m_saved; }
  CObjectNumberGuard(const CObjectNumberGuard&) = delete;
  CObjectNumberGuard& operator=(const CObjectNumberGuard&) = delete;

 private:
  int& m_current;
  int m_saved;
};

}  // namespace PDF
