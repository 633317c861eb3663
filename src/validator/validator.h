// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "annotations/appearance_resources.h"
#include "base/walk_guards.h"
#include "pdf/content/traversal/doc_traverser.h"
#include "pdf/objects/file.h"
#include "validator/analysis_results.h"
#include "validator/complete_images.h"
#include "validator/context.h"
#include "validator/error_observer.h"
#include "validator/findings.h"
#include "validator/key_rules.h"
#include "validator/object_marks.h"
#include "validator/resource_checks.h"
#include "validator/tree_levels.h"
#include "validator/walk_memory.h"

namespace TTF {
class CCMap;
}

namespace XMP {
class CMeta;
class CPacket;
class CSchemaDescriptionPool;
}  // namespace XMP

namespace PDF {

class CAnnotation;
class CCMapParser;
class CColorSpace;
class CContentValidator;
class CContentValidatorContext;
class CEncoding;
class CFont;
class CFontDescriptor;
class CFontProgram;
class CFontProgramTrueType;
class CFontProgramType1;
class CResources;
class IToUnicode;
struct CGlyphProcedureMetrics;
struct CGraphicsState;
struct COrganisationProfile;
struct CSignatureFieldInfo;

// Checks one document against a part and level of PDF/A, or against a plain PDF version. The rules are the hooks of a
// document walk; each family has its file in rules/.
//
//   CDocument document(&handler);
//   CValidator validator(document);
//   const bool conforms = validator.Analyze(stream, password, ePDFA2b) && validator.Complete();
//
// The findings travel through the document's error context, which must end in a handler.
class CValidator : public CDocTraverser, public CFileEventListener {
 public:
  // How a font is used.
  struct CFontProps {
    // For each code or CID, whether it was shown outside of marked content that has an ActualText.
    std::vector<uint8_t> shownWithoutActualText;
    // For each code or CID, whether it was shown inside such marked content.
    std::vector<uint8_t> shownWithActualText;
    // For each code or CID, whether it was shown where the output keeps the text: not only in appearances that the
    // conversion empties.
    std::vector<bool> shownWhereKept;
    // For a composite font, each code of one or two bytes that was shown: a code of one byte at its value, one of two
    // bytes after those. Several codes may lead to one CID.
    static constexpr size_t kOneByteCodeCount = 256;
    std::vector<bool> shownCodes;
    // For a CIDFont over a TrueType program, the glyph indexes that its CIDToGIDMap stream stores, as they stand, and
    // none without such a stream; read with the first string that the font shows.
    std::optional<std::vector<uint16_t>> storedGlyphs;
    bool hasReadStoredGlyphs = false;
    // For a CIDFontType0 over a name-keyed CFF program, the string numbers of its charset, sorted; read with the first
    // string that the font shows.
    std::optional<std::vector<uint16_t>> namesTakenForCIDs;
  };
  using TFontTable = std::unordered_map<const CFont*, CFontProps>;

  explicit CValidator(CDocument& document);
  ~CValidator() override;

  // Switches.

  void SetReportDetails(bool report) { m_switches.recordDetails = m_switches.writeDetails = report; }
  void SetReportSummary(bool report) { m_switches.writeSummary = report; }
  // Marks the streams that cannot be decoded, creates missing appearances and checks Unicode coverage at every level.
  void SetStreamErrorTracking(bool track) { m_switches.streamErrorTracking = track; }
  // Adds the SVAL_ findings, which say what a conversion has to repair.
  void SetConverterMode(bool on) { m_switches.converterMode = on; }
  void SetEmbeddedFilesInMemory(bool inMemory) { m_switches.embeddedFilesInMemory = inMemory; }
  // Analyze turns this off.
  void SetStopOnFirstFinding(bool stop) { m_switches.stopOnFirstFinding = stop; }
  // Not owned; null for none.
  void SetOrganisationProfile(const COrganisationProfile* profile) { m_profile = profile; }
  // Shared with the other validations of one conversion; not owned, null for none.
  void SetCompleteImages(CCompleteImages* images) { m_completeImages = images; }

  // A run.

  // Opens the document. ePDFUnk stands for the compliance that the file claims.
  bool Analyze(const ZEB::CStreamPtr& stream, const CTextString& password, TPDFCompliance compliance);
  // Checks the opened document, writes the report and tells whether it conforms. It may be called again.
  bool Complete();
  // Lets go of the results and of the document's file.
  void Reset();

  // Results.

  bool Conforms() const { return m_verdict.conforms; }
  // Also true if the walk could not be finished.
  bool HasFindings() const { return m_verdict.hasFindings; }
  TIssues GetIssueCategories() const { return ToPublicIssues(m_verdict.issues); }
  const CAnalysisResults& GetResults() const { return m_results; }
  CErrorRecorder& GetRecorder() { return m_observer; }
  CObjectMarks TakeObjectFlags() { return std::exchange(m_marks, {}); }
  const TFontTable& GetFontTable() const { return m_fontTable; }
  const TStructureTypes& GetRoleMap() const { return m_structureTypes; }
  // The objects of the document's file from this number on are the analysis's own, such as the appearances it made.
  int GetFirstCreatedObject() const { return m_firstCreatedObject; }

  // Ignores a number that no object of the file has.
  void MarkObject(int number, TObjectMarks marks);
  bool TestObjectFlags(int number, TObjectMarks marks) const { return m_marks.Has(number, marks); }

  // Findings. Each gets the current object number, page number and context description, unless it has its own.

  // Does nothing for a piece of information that the handler would drop.
  void Report(uint32_t code, TIssues category, ZEB::TErrorProperties properties = {});
  void Report(uint32_t code, TIssues category, int objectNumber, ZEB::TErrorProperties properties = {});
  // `forbidden` gives the message its "not ".
  void ReportProfileFinding(uint32_t code, bool forbidden, ZEB::TErrorProperties properties);
  static ZEB::CError CreateFinding(uint32_t code, TIssues category, ZEB::TErrorProperties properties = {});
  void OnAddContextInfo(ZEB::CContextError& error) override;

  // Checks that all rules share.

  // False if the object is no dictionary or breaks a rule of the table. Numbers out of range do not count for that.
  bool CheckKeys(TKeyTable table, const CObjectPtr& dictionary, TIssues category = TIssue::PdfReference);
  void CheckArraySize(const CObjectPtr& array, std::string_view name, int expectedCount);
  void CheckIntegerValue(const CObjectPtr& value);
  void CheckIntegerRange(int64_t value);
  enum class TNumberRange : bool { Strict, Tolerant };
  void CheckNumberValue(const CObjectPtr& number, TNumberRange range = TNumberRange::Strict);
  // Whether two objects have the same content. Streams are compared decoded, numbers with a tolerance.
  static bool EqualObjects(const CObjectPtr& a, const CObjectPtr& b);
  // The same, where a stream is equal only to itself, which reads no data, and numbers are compared exactly.
  static bool SameObjects(const CObjectPtr& a, const CObjectPtr& b);

  // Nothing if the signature is valid; else the reason why not.
  std::optional<std::u16string> VerifySignature(const CSignatureFieldInfo& field);

  // The file.

  void OnObjectLoaded(CFile& file, int number, int generation) override;
  void OnRepaired(CFile& file) override;
  virtual bool OnFile(CFile& file);
  bool OnEncrypt(const CObjectPtr& encrypt) override;
  virtual bool OnWalkEnd() { return true; }

  // The document.

  bool OnCatalog(const CObjectPtr& catalog) override;
  bool OnInfo(const CObjectPtr& info) override;
  bool OnMetadata(const CObjectPtr& stream) override;
  bool OnMetadataStream(const CObjectPtr& stream) override;
  bool OnStructTreeRoot(const CObjectPtr& root) override;
  bool OnAcroForm(const CObjectPtr& form) override;
  bool OnOutlines(const CObjectPtr& root) override;
  bool OnOutlineItem(const CObjectPtr& item, const CObjectPtr& expectedParent) override;
  bool OnAction(const CObjectPtr& action) override;
  virtual bool OnNameTree(const CObjectPtr& node, const CObjectPtr& root);
  bool CheckNumberTree(const CObjectPtr& node, const CObjectPtr& root);
  // Validates an embedded PDF file. Called for every reference to the stream.
  virtual bool OnEmbeddedFile(const CObjectPtr& stream, std::u16string_view name);

  // Pages.

  bool OnPageTreeNode(const CObjectPtr& node, const CObjectPtr& parent, int& pageCount) override;
  bool OnAnnotation(const CObjectPtr& annotation) override;
  std::optional<ZEB::CStreamPtr> GetContentStream(const CObjectPtr& contents) override;
  std::optional<ZEB::CStreamPtr> GetStreamContent(const CObjectPtr& stream) override;
  std::unique_ptr<CContentTraverser> CreateContentTraverser(const ZEB::CStreamPtr& content, const CRect& box,
                                                            int rotation) override;
  std::unique_ptr<CContentValidator> CreateContentValidator(const ZEB::CStreamPtr& content, const CRect& box = {},
                                                            int rotation = 0);

  // Fonts and graphics.

  bool OnPage(const CObjectPtr& page, const CObjectPtr& parent) override;
  bool OnOutputIntents(const CObjectPtr& intents) override;
  bool OnColorSpace(const CObjectPtr& colorSpace) override;
  bool OnExtGState(const CObjectPtr& state) override;
  bool OnGroup(const CObjectPtr& group) override;
  bool OnRenderingIntent(std::string_view name) override;
  bool OnXObject(const CObjectPtr& xObject) override;
  // An appearance stream is a form XObject by its place (ISO 32000-1, 12.5.5); one that does not say so is reported,
  // and its content is checked all the same.
  bool OnAppearanceStream(const CObjectPtr& stream);
  bool OnFormXObject(const CObjectPtr& form) override;
  bool OnImage(const CObjectPtr& image) override;
  bool OnPattern(const CObjectPtr& pattern) override;
  bool OnShading(const CObjectPtr& shading) override;
  bool OnFunction(const CObjectPtr& function) override;

  // The default resources of the interactive form.
  bool OnResources(const CObjectPtr& resources) override;
  bool OnType1Font(const CObjectPtr& font) override;
  bool OnTrueTypeFont(const CObjectPtr& font) override;
  bool OnType3Font(const CObjectPtr& font) override;
  bool OnType0Font(const CObjectPtr& font) override;
  // The rules need the font above a descendant or descriptor, which the walk's hooks of these names do not pass.
  using CDocTraverser::OnCIDFontType0;
  using CDocTraverser::OnCIDFontType2;
  using CDocTraverser::OnFontDescriptor;
  virtual bool OnCIDFontType0(const CObjectPtr& descendant, const CObjectPtr& font);
  virtual bool OnCIDFontType2(const CObjectPtr& descendant, const CObjectPtr& font);
  virtual bool OnFontDescriptor(const CObjectPtr& descriptor, const CObjectPtr& font, TCIDKeyed cidKeyed,
                                TFontKind kind);

  // Whether the text of the font has no Unicode meaning without a ToUnicode map, under PDF/A part `part`, where it
  // shows the codes that `shownCodes` marks (see CFontProps).
  static bool NeedsToUnicode(CFont& font, int part, const std::vector<bool>& shownCodes);
  // Looks through DefaultCMYK, and through Indexed and Pattern spaces. The space may be null.
  static bool IsICCBasedCMYK(CColorSpace* space, CDocument& document, CResources& resources);

 private:
  enum class TXObjectPlace { Resource, Appearance };
  bool CheckXObject(const CObjectPtr& xObject, TXObjectPlace place);
  friend class CContentValidator;
  friend class CValidatorErrorObserver;

  struct CSwitches {
    bool recordDetails = true;
    bool writeDetails = false;
    bool writeSummary = false;
    bool streamErrorTracking = false;
    bool converterMode = false;
    bool embeddedFilesInMemory = false;
    bool stopOnFirstFinding = false;
  };

  // Of a document that is validated as an attachment.
  struct CEmbedding {
    int depth = 0;
    // How many more files may be validated within the outermost attachment.
    int* budget = nullptr;
  };

  // Keeps an object on the path of the walk for a scope. False, after a finding about the key that leads to the object,
  // if it is on the path already or the path is too long.
  class [[nodiscard]] CPathGuard {
   public:
    CPathGuard(CValidator& validator, const CObjectPtr& object, std::string_view key,
               size_t limit = ZEB::kMaxWalkDepth);
    explicit operator bool() const { return static_cast<bool>(m_onPath); }

   private:
    ZEB::CCycleGuard<CObjectPtr> m_onPath;
  };

  void ReportCycle(std::string_view key);
  // Reports an entry that does not refer to the expected object.
  void CheckLink(const CObjectPtr& dictionary, std::string_view key, const CObjectPtr& expected,
                 TIssues category = TIssue::PdfReference);
  void ReportIfPresent(const CObjectPtr& dictionary, std::string_view key, TIssues category);
  // Of the names that readers show as text: those of fonts, colorants and structure types.
  void CheckNameEncoding(const CObjectPtr& name);
  // As CheckKeys, with the findings naming the dictionary.
  bool CheckObjectKeys(TKeyTable table, const CObjectPtr& dictionary, TIssues category = TIssue::PdfReference);

  // run.cpp

  // What the file claims to conform to; nothing if it cannot be opened.
  static std::optional<CCompliance> ReadClaim(const ZEB::CStreamPtr& stream, const CTextString& password);
  void BeginRun();
  // False if a hook has ended the walk.
  bool RunChecks();
  bool Walk();
  void SweepUnvisitedObjects();
  void CheckOutsideTheWalk();
  void CheckMetadataOf(const CObjectPtr& value);
  void CheckAfterWalk();
  void WriteReport();

  // key_check.cpp

  bool CheckKey(const CKeyRule& rule, const CObjectPtr& dictionary, TIssues category);
  bool CheckValueType(const CKeyRule& rule, const CObjectPtr& value, TIssues category);
  bool CheckArrayValue(const CKeyRule& rule, const CObjectPtr& array, TIssues category);
  bool CheckElement(const CKeyRule& rule, const CObjectPtr& element);
  bool CheckIndirection(const CKeyRule& rule, const CObjectPtr& value, TIssues category);
  bool CheckExpectedValue(const CKeyRule& rule, const CObjectPtr& value, TIssues category);
  void CheckForbiddenFilters(const CObjectPtr& stream);

  // rules/file.cpp, rules/catalog.cpp

  void CheckHeader(CFile& file);
  void CheckCatalogActions(const CObjectPtr& catalog);
  void CheckCatalogOptionalContent(const CObjectPtr& properties);
  void CheckTagging(const CObjectPtr& catalog);
  void CheckInteractiveFeatures(const CObjectPtr& catalog);
  void CheckCollection(const CObjectPtr& collection);

  // rules/metadata.cpp

  void CheckObjectMetadata(const CObjectPtr& stream);
  // Empty unless the stream holds a valid packet.
  ZEB::CObjectPtr<XMP::CPacket> ReadMetadata(const CObjectPtr& stream);
  void CheckDocumentSchemas(XMP::CMeta& meta);
  // A property that the first description of its namespace describes and the last does not.
  void CheckLaterDescriptions(const XMP::CMeta& meta, const XMP::CSchemaDescriptionPool& schemas);
  void CheckIdentification(XMP::CMeta& meta);
  void CheckInfoAgainstMetadata(const XMP::CMeta& meta);

  // rules/optional_content.cpp

  void CheckOCProperties(const CObjectPtr& properties);
  void CheckOCConfiguration(const CObjectPtr& configuration, const CObjectPtr& groups);
  // Gathers the numbers of all objects in an Order array, at any depth.
  void CollectOrder(const CObjectPtr& item, ZEB::CVisitedSet<int>& listed);
  void CheckOCConfigurationNames(const CObjectPtr& properties);
  // Takes a group or a membership dictionary.
  void MarkOptionalContent(const CObjectPtr& optionalContent);

  // rules/embedded_files.cpp

  enum class TListedInNameTree : bool { No, Yes };
  void CheckEmbeddedFiles(const CObjectPtr& root);
  void EnterEmbeddedFilesNode(const CObjectPtr& node, CTreeLevels& levels);
  // The value of an AF entry, which may be missing.
  void CheckAssociatedFiles(const CObjectPtr& files);
  // Whether the file specifications that the walk does not meet as such are checked.
  bool ChecksFileSpecificationsOutsideTheWalk();
  bool IsUncheckedFileSpecification(const CObjectPtr& value) const;
  void CheckFileSpecification(const CObjectPtr& specification, TListedInNameTree listed = TListedInNameTree::No);
  void CheckFileSpecificationEntries(const CObjectPtr& specification);
  void CheckFileSpecificationStreams(const CObjectPtr& specification);
  void CheckEmbeddedFileStream(const CObjectPtr& stream, std::u16string_view name);
  void CheckEmbeddedPdf(const ZEB::CStreamPtr& data, std::u16string_view name);
  bool ValidateEmbeddedPdf(const ZEB::CStreamPtr& data, std::u16string_view name, TPDFCompliance compliance);
  void CheckFilesAreAssociated();

  // rules/structure_tree.cpp

  void CheckStructElement(const CObjectPtr& element, const CObjectPtr& expectedParent);
  void EnterStructElement(const CObjectPtr& element, const CObjectPtr& expectedParent, CTreeLevels& levels);
  static bool IsStructElementKid(const CObjectPtr& kid);
  void NoteContentClaims(const CObjectPtr& element);
  void CheckStructElementType(const CObjectPtr& element);
  void CheckStructContentItem(const CObjectPtr& child, const CObjectPtr& element);
  void CheckStructureKeys(TKeyTable table, const CObjectPtr& dictionary);
  void CheckStructPage(const CObjectPtr& page);
  // For the SD of an action and the SE of an outline item.
  void CheckIsStructElement(const CObjectPtr& dictionary, std::string_view key);
  // The Lang of the catalog, of an element or of marked content.
  void CheckLanguage(const CObjectPtr& dictionary);
  bool IsStandardStructureType(std::string_view name);
  void ResolveRoleMap();
  // Reports a finding about the structure, and notes that there is a problem.
  void ReportStructureProblem(uint32_t code, ZEB::TErrorProperties properties = {});
  // The ParentTree entry for the StructParents of a page or form: an array of elements by MCID. Empty on failure.
  CObjectPtr GetParentTreeEntry(int key);
  // That for the StructParent of an annotation or XObject: an element that refers to one of the two objects.
  CObjectPtr GetParentTreeEntry(int key, const CObjectPtr& object, const CObjectPtr& secondObject = {});
  CObjectPtr FindParentTreeEntry(int key);

  // rules/trees.cpp, rules/page_tree.cpp, rules/interactive_form.cpp, rules/outlines.cpp

  struct CTreeKind;
  bool CheckTree(const CTreeKind& kind, const CObjectPtr& top, const CObjectPtr& root);
  bool EnterTreeNode(const CTreeKind& kind, const CObjectPtr& node, const CObjectPtr& root, CTreeLevels& levels);
  void LeaveTreeNode(const CTreeKind& kind, const CObjectPtr& node, const CObjectPtr& root);
  void LoadTreeNode(const CObjectPtr& node, std::string_view leafKey);
  void CheckTreeLeaf(const CTreeKind& kind, const CObjectPtr& entries);
  void CheckNumberTreeLimits(const CObjectPtr& node);
  bool IsPageOfDocument(const CObjectPtr& page);
  bool CheckPageTree(const CObjectPtr& root);
  bool CheckPageTreeKids(const CObjectPtr& node, int& pageCount);
  bool CheckPagesFoundByType(int& pageCount);
  // A page tree node whose kids are being checked.
  struct CPageTreeLevel {
    CObjectPtr node;
    CObjectPtr kids;
    int key = 0;
    bool isPageWithContent = false;
    int next = 0;
    int pageCount = 0;
  };
  bool EnterPageTreeNode(const CObjectPtr& node, const CObjectPtr& parent, int& pageCount,
                         std::vector<CPageTreeLevel>& levels);
  bool WalkPageTreeLevels(std::vector<CPageTreeLevel>& levels, int& pageCount);
  int LeavePageTreeNode(const CPageTreeLevel& level);
  bool OnPageTreeLoop();
  void CheckPageCount(const CObjectPtr& node, int pageCount);
  void ReportRepairedPageTree();
  void CheckFormField(const CObjectPtr& top, const CObjectPtr& expectedParent);
  void EnterFormField(const CObjectPtr& field, const CObjectPtr& expectedParent, CTreeLevels& levels);
  bool IsExaminedWidget(const CObjectPtr& field) const;
  void CheckFieldSignature(const CObjectPtr& field);
  void CheckSignatureForm(const CObjectPtr& field);
  // The outline dictionary or an item whose children are being checked.
  struct COutlineLevel {
    enum class TOwner { Outlines, Item };
    CObjectPtr owner;
    TOwner kind;
    // The child being checked, or the next one.
    CObjectPtr item;
    CObjectPtr previous;
    int64_t visibleCount = 0;
    ZEB::CVisitedSet<int> siblings;
    bool hasCheckedChild = false;
  };
  bool EnterOutlineItem(const CObjectPtr& item, const CObjectPtr& expectedParent, ZEB::CVisitedSet<CObjectPtr>& path);
  void WalkOutline(const CObjectPtr& top, COutlineLevel::TOwner owner, ZEB::CVisitedSet<CObjectPtr> path);
  void CountOutlineItem(COutlineLevel& level);
  void CheckOutlineCount(const CObjectPtr& owner, int64_t visibleCount);

  // rules/actions.cpp

  enum class TDestinationTarget : bool { Local, Remote };
  void CheckAdditionalActions(const CObjectPtr& actions);
  void CheckSingleAction(const CObjectPtr& action);
  void CheckGoToAction(const CObjectPtr& action, std::string_view type);
  void CheckDestination(const CObjectPtr& destination, TDestinationTarget target = TDestinationTarget::Local);
  // Of an annotation or an outline item.
  void CheckDestinationAndAction(const CObjectPtr& dictionary);

  // rules/annotations.cpp, rules/appearances.cpp

  void CheckAnnotationSubtype(const CObjectPtr& annotation);
  void CheckAnnotationColors(const CObjectPtr& annotation);
  void CheckAnnotationFlags(const CObjectPtr& annotation);
  void CheckWidget(const CObjectPtr& widget);
  // Notes a signed signature field, whether a widget on a page shows it or only the form lists it.
  void NoteSignedField(const CObjectPtr& fieldOrWidget);
  void CheckAnnotationAppearance(const CObjectPtr& annotation);
  // Returns whether there is an appearance stream.
  bool CheckAppearanceDictionary(const CObjectPtr& annotation, const CObjectPtr& appearances);
  void CheckAppearanceStream(const CObjectPtr& annotation, const CObjectPtr& stream);

  // Font and graphics rules.

  // Makes every font, descriptor and colour space count as unchecked, at the start of a run.
  void ResetResourceChecks();
  // What can be said of the fonts only once all text has been seen.
  void CheckFontsAfterWalk();
  bool CheckImage(const CObjectPtr& image, TImageRole role = TImageRole::Image);

  // rules/nested_content.cpp

  // Null outside of pages.
  CContentValidatorContext* GetContentContext() const;
  bool ParseContent(CContentValidator& content, CContentValidatorContext& context);
  void MarkUnusedStructParents(const CContentValidator& content, const CObjectPtr& owner);
  // Runs the check, or repeats the result, the findings and the use of transparency of an earlier run.
  bool CheckOrRecall(const CCheckKey& key, const std::function<bool()>& check);
  // For an object whose colour spaces are subject to the defaults of the current resources.
  CCheckKey MakeResourceKey(TCheck check, const CObjectPtr& object) const;
  // The same for the content of a form, pattern or glyph, which is also kept from nesting without end.
  bool CheckNestedContent(const CObjectPtr& stream, const CContentValidatorContext& context,
                          const std::function<bool()>& parse);

  // rules/pages.cpp

  void CheckPageBox(const CObjectPtr& box, std::string_view name);
  void CheckPageEntries(const CObjectPtr& page);
  bool CheckPageContent(const CObjectPtr& page, CContentValidatorContext& context, const CObjectPtr& elements);
  void CheckPageBlendingSpace(const CObjectPtr& group);
  void CheckAppearancesAsConverted(const CObjectPtr& page);
  // The appearance that was made, or none.
  CObjectPtr CreateMissingAppearance(CAnnotation& annotation, const CObjectPtr& page);
  void CheckShownAppearance(const CAnnotation& annotation, const CObjectPtr& created);
  // Whether an appearance is that of a text or choice field, whose fonts are embedded whole.
  enum class TFieldText : bool { No, Yes };
  void CheckShownAppearance(const CObjectPtr& annotation, TFieldText fieldText, const CObjectPtr& created);

  // rules/color_spaces.cpp, rules/output_intents.cpp

  // Whether a device colour space needs an output intent behind it.
  enum class TDeviceCheck : bool { Off, On };
  enum class TAbbreviations : bool { Forbidden, Allowed };
  enum class TProfileUse : bool { ColorSpace, OutputIntent };
  // Both are false only if there is no colour space.
  bool CheckColorSpaceObject(const CObjectPtr& value, TDeviceCheck deviceCheck = TDeviceCheck::On,
                             TAbbreviations abbreviations = TAbbreviations::Forbidden);
  bool CheckColorSpace(CColorSpace* space, TDeviceCheck deviceCheck = TDeviceCheck::On);
  // Of an image, a shading or an alternate, the colours of which a Pattern space does not give; key names the entry.
  void CheckNotPatternSpace(const CObjectPtr& value, std::string_view key = "ColorSpace");
  // False if the current resources have no default for the device space.
  bool CheckDefaultColorSpace(CColorSpace& device, TDeviceCheck deviceCheck);
  // False if the space has been through these rules already.
  bool BeginColorSpaceCheck(CColorSpace& space, TDeviceCheck deviceCheck);
  void CheckDeviceColorSpace(const CColorSpace& space);
  void CheckIndexedSpace(const CColorSpace& space, TDeviceCheck deviceCheck);
  void CheckICCBasedSpace(const CColorSpace& space);
  void CheckCalibratedSpace(const CColorSpace& space);
  void CheckSeparationSpace(const CColorSpace& space, TDeviceCheck deviceCheck);
  void CheckColorantDefinition(const CObjectPtr& separation);
  void CheckDeviceNSpace(const CColorSpace& space, TDeviceCheck deviceCheck);
  void CheckColorantNames(const CObjectPtr& names, const CObjectPtr& attributes);
  void CheckColorantCount(int count);
  void CheckTintTransform(const CColorSpace& space, const CColorSpace* alternate);
  void CheckOutputIntentEntries(const CObjectPtr& intent);
  void SetOutputIntent(const CObjectPtr& profile, DOC::TProfileColorSpace colorSpace);
  // The colour space of the profile; nothing if the metadata rules stop.
  std::optional<DOC::TProfileColorSpace> CheckICCProfile(const CObjectPtr& stream, TProfileUse use);
  const CProfileFacts& GetProfileFacts(const CObjectPtr& stream);
  // These return the defects. A component count of 0 is unknown.
  TObjectMarks CheckProfileHeader(const CObjectPtr& stream, const CProfileFacts& facts, TProfileUse use);
  TObjectMarks CheckProfileAlternate(const CObjectPtr& stream, int components);

  // rules/graphics_state.cpp

  void CheckExtGStateEntries(const CObjectPtr& state);
  void CheckExtGStateTransparency(const CObjectPtr& state);
  void CheckExtGStateOfPart2(const CObjectPtr& state);
  void CheckHalftone(const CObjectPtr& halftone, std::string_view colorant = {});
  // A transparency group blends in its space, which must be one that blending allows; another group only names one.
  enum class TGroupKind : bool { Transparency, Other };
  void CheckGroupSpace(const CObjectPtr& value, TGroupKind kind);
  bool CheckSoftMask(const CObjectPtr& mask);

  // rules/images.cpp, rules/xobjects.cpp, rules/patterns.cpp

  void CheckImageRestrictions(const CObjectPtr& image);
  void CheckImageTransparency(const CObjectPtr& image);
  void CheckImageSamples(const CObjectPtr& image);
  void CheckImageColorSpace(const CObjectPtr& image, TImageRole role, TDeviceCheck deviceCheck);
  bool CheckMaskImage(const CObjectPtr& mask, std::string_view key);
  void CheckFormRestrictions(const CObjectPtr& form);
  bool CheckFormContent(const CObjectPtr& form);
  // For a form that content leads to, which may be the one that this content belongs to.
  void CheckUnlessOpen(const CObjectPtr& form, std::string_view name, bool (CValidator::*hook)(const CObjectPtr&));
  void CheckTilingPattern(const CObjectPtr& pattern);
  void CheckShadingEntries(const CObjectPtr& shading);
  void CheckFunctionEntries(const CObjectPtr& function);
  void CheckCalculatorNumbers(const CObjectPtr& function);
  void CheckFunctionArray(const CObjectPtr& functions);
  // A count of nothing allows any.
  void CheckFunctionUse(const CObjectPtr& function, std::optional<int> inputs, std::optional<int> outputs);
  // Makes the function, samples and all, once for each indirect object rather than at each use, unless making it
  // gave a finding, which each use is to give again.
  std::optional<CFunctionShape> GetFunctionShape(const CObjectPtr& function);

  // rules/fonts.cpp, rules/simple_encodings.cpp, rules/composite_fonts.cpp, rules/cmaps.cpp

  // `font` is null if no font can be made of the dictionary.
  bool CheckFont(const CObjectPtr& dictionary, CFont* font);
  void CheckEncodingOfFont(const CObjectPtr& dictionary, CFont* font);
  void SetFontFlag(const CObjectPtr& dictionary, uint32_t flag);
  // A standard 14 font whose program is not embedded may leave out its metrics, which a reader knows.
  bool IsUnembeddedStandardFont(const CObjectPtr& font) const;
  static bool HasEmbeddedProgram(const CObjectPtr& font);
  void CheckSimpleFontKeys(const CObjectPtr& font, TKeyTable table);
  bool CheckDescriptorOf(const CObjectPtr& owner, const CObjectPtr& font, TCIDKeyed cidKeyed, TFontKind kind);
  bool CheckDescendantOfOtherSubtype(const CObjectPtr& descendant, const CObjectPtr& font);
  void CheckEncoding(const CObjectPtr& encoding, const CObjectPtr& font);
  void CheckEncodingName(std::string_view name, const CObjectPtr& font);
  void CheckTrueTypeEncoding(const CObjectPtr& font);
  void CheckDifferenceNames(const CObjectPtr& differences, const CObjectPtr& font);
  void CheckMetricsArray(const CObjectPtr& array, std::string_view key, int valuesPerRange);
  void CheckCMap(const CObjectPtr& cmap, const CObjectPtr& font);
  void CheckCMapName(std::string_view name, const CObjectPtr& font);
  void CheckPredefinedCMapCollection(std::string_view name, const CObjectPtr& font);
  void CheckCMapStream(const CObjectPtr& cmap, const CObjectPtr& font);
  void CheckCMapChain(const CObjectPtr& cmap, const CObjectPtr& font);
  void CheckCMapParent(const CObjectPtr& cmap, std::string_view nameInProgram, const CObjectPtr& font);
  void CheckCMapRanges(const CObjectPtr& cmap, const CCMapParser& program, const CObjectPtr& font);
  void CheckCMapSystemInfo(const CObjectPtr& cmap, const CObjectPtr& programInfo, const CObjectPtr& font);
  void ReportEncodingDefect(const CObjectPtr& font, uint32_t code, TIssues category, ZEB::TErrorProperties properties);

  // rules/font_descriptors.cpp, rules/truetype_programs.cpp, rules/postscript_programs.cpp

  void CheckSubsetDescriptor(const CObjectPtr& descriptor, const CObjectPtr& font, TCIDKeyed cidKeyed, TFontKind kind);
  bool CheckFontFileDictionary(const CObjectPtr& file, TKeyTable table);
  void ReportUnreadableProgram(CFont& font);
  // A fault that a conversion repairs, but that does not break PDF/A.
  void ReportRepairableProgram(CFont& font, uint32_t flag, uint32_t code, ZEB::TErrorProperties properties);
  // A program read from a collection, which the conversion writes as a file of its own.
  void ReportFaceOfCollection(CFont& font);
  void CheckTrueTypeProgram(const CObjectPtr& file, CFont* font);
  void CheckTrueTypeLength(const CObjectPtr& file, const CFontProgramTrueType& program, CFont& font);
  void CheckTrueTypeTables(CFontProgramTrueType& program, CFont& font);
  void CheckTrueTypeRepairs(const CFontProgramTrueType& program, CFont& font);
  void CheckNonSymbolicCMaps(const TTF::CCMap& table, CFont& font);
  void CheckSymbolicCMaps(const TTF::CCMap& table, CFont& font);
  void ReportCMapEntries(CFont& font, uint32_t code, std::string_view which);
  void CheckType1Program(const CObjectPtr& file, CFont* font);
  void CheckType1Lengths(const CObjectPtr& file, const CFontProgramType1& program, CFont& font);
  void CheckFontFile3(const CObjectPtr& file, CFont* font);
  void CheckBareCFF(const CObjectPtr& file, const CFontProgram& program, CFont& font);
  void CheckOpenTypeOutlines(const CFontProgram& program, CFont& font);
  void ReportProgramMismatch(CFont& font, std::string_view key, std::string_view found, std::string_view expected);

  // rules/font_usage.cpp, rules/font_subsets.cpp

  void CheckFontUsage(CFont& font);
  void CheckType3Glyphs(CFont& font, const CEncoding& encoding);
  CGlyphProcedureMetrics CheckType3Procedure(const CObjectPtr& procedure);
  // False if the font cannot be checked any further.
  void CheckToUnicode(CFont& font);
  void CheckToUnicodeSyntax(CFont& font, const CObjectPtr& stream);
  void CheckUnicodeCoverage(CFont& font, const IToUnicode* map);
  void CheckGlyphSelection(CFont& font, const CEncoding& encoding);
  void CheckEmbeddingProfile(CFont& font);
  void CheckWidthsCount(CFont& font);
  void CheckWidths(CFont& font, CFontProgram& program);
  // The fonts are those that share the descriptor.
  void CheckSubsetLists(CFontDescriptor& descriptor, std::span<CFont* const> fonts);
  void CheckCIDSet(const CObjectPtr& stream, CFontProgram& program, std::span<CFont* const> fonts);
  void CheckCharSet(std::string_view charSet, CFontProgram& program, std::span<CFont* const> fonts);

  // Settings and results.
  CSwitches m_switches;
  const COrganisationProfile* m_profile = nullptr;
  CCompleteImages* m_completeImages = nullptr;
  CEmbedding m_embedding;
  CVerdict m_verdict;
  CVerdict m_verdictAfterOpening;
  CAnalysisResults m_results;
  CAnalysisResults m_resultsAfterOpening;
  CObjectMarks m_marks;
  CObjectMarks m_marksAfterOpening;
  bool m_hasRun = false;
  TFontTable m_fontTable;
  TStructureTypes m_structureTypes;
  CValidatorErrorObserver m_observer;

  // Where the walk is.
  bool m_walking = false;
  // While an appearance that the analysis made itself is checked: what it finds is the conversion's to mend, and says
  // nothing of whether the input conforms.
  bool m_checkingCreatedAppearance = false;
  // The objects from this number on are those of the appearances that the analysis made.
  int m_firstCreatedObject = std::numeric_limits<int>::max();
  CContextStack m_contexts;
  int m_objectNumber = 0;
  ZEB::CVisitedSet<CObjectPtr> m_path;
  // The page tree nodes above the one being checked.
  ZEB::CVisitedSet<CObjectPtr> m_pageTreePath;
  CObjectPtr m_currentPage;
  CObjectPtr m_currentAnnotation;  // While its appearance is checked.
  CInheritedAppearanceResources m_appearanceResources;
  // Clear while the appearance of an annotation that the conversion empties is checked: the output draws nothing of it.
  bool m_drawsShownText = true;
  // That of the content being checked, from which nested content starts. Null outside of content.
  const CGraphicsState* m_graphicsState = nullptr;
  int m_contentsDepth = 0;  // Of Contents arrays within each other.
  int m_formDepth = 0;
  bool m_transparencyUsed = false;
  bool m_pageHasUnicodeText = false;
  // Whether a number beyond the limits of PDF/A-1 gives the upgrade hint.
  bool m_countNumericLimits = true;
  // Whether an oversized array or dictionary counts as a problem of the structure tree.
  bool m_countContainerLimits = false;

  // What the walk has found so far.
  CObjectPtr m_outputIntentProfile;
  CColorSpace* m_outputIntentColorSpace = nullptr;
  ZEB::CObjectPtr<XMP::CSchemaDescriptionPool> m_documentSchemas;
  // Set while there is a structure tree to check MCIDs and StructParent entries against.
  bool m_checkStructure = false;
  CWalkMemory m_memory;
  CResourceChecks m_resourceChecks;
};

}  // namespace PDF
