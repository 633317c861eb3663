// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/error_context.h"
#include "base/geometry/rect.h"
#include "pdf/content/content_nesting.h"
#include "pdf/content/traversal/structure_walk.h"
#include "pdf/objects/compliance.h"
#include "pdf/objects/traverser.h"

namespace PDF {

class CContentTraverser;
class CDocument;
class CFormFindings;
class CParserContext;

// A CIDFontType0 counts as Composite, a CIDFontType2 as TrueType.
enum class TFontKind { Composite, Type1, TrueType, Type3 };
enum class TCIDKeyed : bool { No, Yes };

// Walks a document as a viewer reads it, with one hook for each kind of object. Resources are reached through the
// content that uses them, at every use. A hook returns false to end the walk. What is reported through the traverser
// gets the page number and goes to the document's file.
//
// The hooks of this class end on structures that loop. An override that descends by itself needs guards of its own.
class CDocTraverser : public CObjectTraverser, public ZEB::CBasicErrorContext {
 public:
  explicit CDocTraverser(CDocument& document);
  ~CDocTraverser() override;

  void OnAddContextInfo(ZEB::CContextError& error) override;

  // The entry of the dictionary, or else of the nearest one along Parent.
  static CObjectPtr GetInheritedEntry(const CObjectPtr& dictionary, std::string_view key);

  CDocument& GetDocument() const { return m_document; }
  const CCompliance& GetCompliance() const { return m_compliance; }
  // 0 before the first page; that of the last page after it.
  int GetPageNumber() const { return m_pageNumber; }
  const std::shared_ptr<CFormFindings>& GetFormFindings() const { return m_formFindings; }

  virtual std::unique_ptr<CContentTraverser> CreateContentTraverser(const ZEB::CStreamPtr& content, const CRect& box,
                                                                    int rotation);

  // The catalog.

  virtual bool OnCatalog(const CObjectPtr& catalog);
  virtual bool OnOutputIntents(const CObjectPtr& intents);
  virtual bool OnOutputIntent(const CObjectPtr& /*intent*/) { return true; }
  virtual bool OnPageLabels(const CObjectPtr& /*labels*/) { return true; }
  virtual bool OnNames(const CObjectPtr& /*names*/) { return true; }
  virtual bool OnDests(const CObjectPtr& /*destinations*/) { return true; }
  virtual bool OnViewerPreferences(const CObjectPtr& /*preferences*/) { return true; }
  virtual bool OnThreads(const CObjectPtr& /*threads*/) { return true; }
  virtual bool OnAcroForm(const CObjectPtr& /*form*/) { return true; }
  virtual bool OnStructTreeRoot(const CObjectPtr& /*root*/) { return true; }
  virtual bool OnMarkInfo(const CObjectPtr& /*info*/) { return true; }
  virtual bool OnSpiderInfo(const CObjectPtr& /*info*/) { return true; }

  // Pages.

  // `pageCount` receives the number of pages at and below the node.
  virtual bool OnPageTreeNode(const CObjectPtr& node, const CObjectPtr& parent, int& pageCount);
  virtual bool OnPage(const CObjectPtr& page, const CObjectPtr& parent);
  // The data of a Contents value and of one element of it. Null where there are none; no value ends the walk.
  virtual std::optional<ZEB::CStreamPtr> GetContentStream(const CObjectPtr& contents);
  virtual std::optional<ZEB::CStreamPtr> GetStreamContent(const CObjectPtr& stream);
  virtual bool OnAnnotation(const CObjectPtr& annotation);
  virtual bool OnBoxColorInfo(const CObjectPtr& /*info*/) { return true; }
  virtual bool OnBeads(const CObjectPtr& /*beads*/) { return true; }
  virtual bool OnSeparationInfo(const CObjectPtr& /*info*/) { return true; }
  virtual bool OnGroup(const CObjectPtr& /*group*/) { return true; }

  // Navigation.

  virtual bool OnOutlines(const CObjectPtr& root);
  virtual bool OnOutlineItem(const CObjectPtr& item, const CObjectPtr& expectedParent);
  virtual bool OnOpenAction(const CObjectPtr& value);
  // Also receives the catalog's URI dictionary.
  virtual bool OnAction(const CObjectPtr& action);
  virtual bool OnAdditionalActions(const CObjectPtr& actions);
  virtual bool OnDestination(const CObjectPtr& destination);

  // Fonts.

  virtual bool OnFont(const CObjectPtr& font);
  virtual bool OnType1Font(const CObjectPtr& font);
  virtual bool OnTrueTypeFont(const CObjectPtr& font);
  virtual bool OnType3Font(const CObjectPtr& font);
  virtual bool OnType0Font(const CObjectPtr& font);
  virtual bool OnCIDFontType0(const CObjectPtr& font);
  virtual bool OnCIDFontType2(const CObjectPtr& font);
  virtual bool OnEncoding(const CObjectPtr& /*encoding*/, TFontKind /*kind*/) { return true; }
  virtual bool OnFontDescriptor(const CObjectPtr& descriptor, TCIDKeyed cidKeyed, TFontKind kind);
  virtual bool OnFontFile(const CObjectPtr& /*stream*/) { return true; }
  virtual bool OnFontFile2(const CObjectPtr& /*stream*/) { return true; }
  virtual bool OnFontFile3(const CObjectPtr& /*stream*/) { return true; }

  // The other resources.

  virtual bool OnColorSpace(const CObjectPtr& /*colorSpace*/) { return true; }
  virtual bool OnPattern(const CObjectPtr& pattern);
  virtual bool OnShading(const CObjectPtr& shading);
  virtual bool OnFunction(const CObjectPtr& /*function*/) { return true; }
  virtual bool OnExtGState(const CObjectPtr& /*state*/) { return true; }
  virtual bool OnXObject(const CObjectPtr& xObject);
  virtual bool OnFormXObject(const CObjectPtr& form);
  virtual bool OnImage(const CObjectPtr& image);
  virtual bool OnAlternateImage(const CObjectPtr& alternate);
  virtual bool OnMask(const CObjectPtr& mask);

  // Only subclasses call these.

  virtual bool OnResources(const CObjectPtr& /*resources*/) { return true; }
  virtual bool OnInfo(const CObjectPtr& /*info*/) { return true; }
  virtual bool OnEncrypt(const CObjectPtr& /*encrypt*/) { return true; }
  // False for a null name only; an empty name is a name.
  virtual bool OnRenderingIntent(std::string_view name) { return name.data() != nullptr; }
  // That of the document, and any.
  virtual bool OnMetadata(const CObjectPtr& stream) { return OnMetadataStream(stream); }
  virtual bool OnMetadataStream(const CObjectPtr& /*stream*/) { return true; }

 protected:
  // That of the page being walked, whose resources serve a form that has none. Null outside of pages.
  CParserContext* m_parserContext = nullptr;
  CCompliance m_compliance;
  int m_pageNumber = 0;
  // For a CNestingGuard around the content of a form, pattern or glyph.
  CContentNesting m_contentNesting;

 private:
  bool WalkPageContent(const CObjectPtr& page, const CObjectPtr& contents);
  void WalkAppearances(const CObjectPtr& annotation);
  void WalkNestedContent(const CObjectPtr& owner, const CObjectPtr& resources);
  bool WalkFontDescriptor(const CObjectPtr& font, TCIDKeyed cidKeyed, TFontKind kind);
  void ReportIfBothTargets(const CObjectPtr& dictionary);
  void CheckOutlineLink(const CObjectPtr& item, std::string_view key, const CObjectPtr& expected);

  CDocument& m_document;
  std::shared_ptr<CFormFindings> m_formFindings;
  CStructureWalk m_pageTreeWalk;
  CStructureWalk m_contentsWalk;
  CStructureWalk m_outlineWalk;
  CStructureWalk m_actionWalk;
  CStructureWalk m_imageWalk;
};

}  // namespace PDF
