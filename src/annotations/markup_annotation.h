// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "annotations/annotation.h"

namespace PDF {

class CPopupAnnotation;

enum class TReplyType : uint32_t { None, Reply, Group };

// An annotation that comments on the document (ISO 32000-1, 12.5.6.2).
class CMarkupAnnotation : public CAnnotation {
 public:
  bool IsMarkup() const final { return true; }
  void DetachFromDocument() override;

  // Also replaces the first use of the old colour at the start of the normal appearance.
  void SetColor(const DOC::CColor& color) final;

  double GetOpacity() const { return m_opacity; }
  void SetOpacity(double opacity) { Change(m_opacity, opacity); }
  const CTextString& GetTitle() const { return m_title; }
  void SetTitle(const CTextString& title) { Change(m_title, title); }
  const CTextString& GetSubject() const { return m_subject; }
  void SetSubject(const CTextString& subject) { Change(m_subject, subject); }
  const CTextString& GetRichContents() const { return m_richContents; }
  void SetRichContents(const CTextString& text) { Change(m_richContents, text); }
  const std::string& GetIntent() const { return m_intent; }
  void SetIntent(std::string_view intent) { Change(m_intent, std::string(intent)); }
  const ZEB::CDate& GetCreationDate() const { return m_creationDate; }
  void SetCreationDate(const CObjectPtr& dateString);

  TReplyType GetReplyType() const { return m_replyType; }
  void SetReplyType(TReplyType type) { Change(m_replyType, type); }
  // By its name in RT. No name means None; an unknown one changes nothing.
  void SetReplyType(std::optional<std::string_view> name);
  CAnnotation* GetInReplyTo() const { return m_inReplyTo.Get(); }
  void SetInReplyTo(ZEB::CObjectPtr<CAnnotation> annotation);

  // Null until the pop-up is loaded. It is the pop-up that owns this link: see CPopupAnnotation::SetParent.
  CPopupAnnotation* GetPopup() const { return m_popup; }
  void SetPopup(CPopupAnnotation* popup);

 protected:
  using CAnnotation::CAnnotation;

  void LoadEntries() override;
  void SaveEntries() override;

  void SaveRichText(const CTextString& text) const;

  // Transform for geometry that is lists of points.
  bool ScaleTo(const CRect& rect, std::span<std::vector<double>> pointLists);
  // Transform for a drawing that depends on the rectangle alone.
  bool RedrawIn(const CRect& rect);

 private:
  friend class CPopupAnnotation;

  void LoadReply();
  void SaveReply();
  void ForgetPopup(const CPopupAnnotation& popup);

  CTextString m_title;
  CTextString m_subject;
  CTextString m_richContents;
  std::string m_intent;
  double m_opacity = 1;
  ZEB::CDate m_creationDate;

  CPopupAnnotation* m_popup = nullptr;
  CObjectPtr m_popupDictionary;

  ZEB::CObjectPtr<CAnnotation> m_inReplyTo;
  TReplyType m_replyType = TReplyType::None;
  // IRT names something that was not loaded. The entry stays as it is.
  bool m_replyUnresolved = false;
};

// A markup annotation of a subtype that has no class of its own.
class CGenericMarkupAnnotation final : public CMarkupAnnotation {
 public:
  CGenericMarkupAnnotation(std::string_view subtypeName, TAnnotationSubtype subtype)
      : CMarkupAnnotation(subtypeName, subtype) {}
};

}  // namespace PDF
