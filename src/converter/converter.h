// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/geometry/transform_matrix.h"
#include "base/scoped_value.h"
#include "converter/content/claimed_marked_content.h"
#include "converter/events.h"
#include "converter/objects/copy_state.h"
#include "converter/objects/form_copies.h"
#include "converter/objects/form_fields.h"
#include "converter/objects/inherited_style.h"
#include "converter/objects/kids_loops.h"
#include "converter/objects/resource_comparison.h"
#include "converter/settings.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/syntax/cut_names.h"
#include "signatures/signer.h"
#include "validator/analysis_results.h"
#include "validator/complete_images.h"
#include "validator/context.h"
#include "validator/object_marks.h"

namespace PDF {

class CAttachments;
class CColorConverter;
class CEmbeddedFileConverter;
class CFontConverter;
class CImageConverter;
class CValidator;

enum class TConversionResult {
  Success = 0,  // Converted, copied or analysed.
  InputUnreadable = 1,
  OutputUnwritable = 2,
  Aborted = 4,
  ConversionErrors = 5,    // Written, but with a loss that the conversion-error mask names.
  PostAnalysisFailed = 6,  // Written, but it does not conform.
  NotConforming = 8,       // Only analysed.
};

// What the conversion goes by of all that the analysis of the input has found.
struct CInputAnalysis {
  CObjectMarks marks;
  TStructureTypes structureTypes;
  // The input nests q deeper than PDF/A allows.
  bool reduceNesting = false;
  // The logical structure is not carried into the output.
  bool structureRemoved = false;
  // The objects of the input's file from this number on were made by the analysis, such as missing appearances.
  int firstCreatedObject = std::numeric_limits<int>::max();
};

// What one step of the copy leaves for a later one.
struct CCopyProgress {
  // The input objects whose damage has been reported where they were copied.
  std::unordered_set<int> reportedDamage;
  // The forms that Do operators are copying, outermost first.
  std::vector<CObjectPtr> formXObjectStack;
  // The copy of the OCGs array.
  CObjectPtr outputOCGs;
  // The names of the optional content groups, once a group without one needs a name of its own.
  std::optional<std::unordered_set<std::u16string>> ocgNames;
  // The object numbers of the groups that the input's optional content properties list, once a dictionary without a
  // Type may be one.
  std::optional<std::unordered_set<int>> listedOCGs;
  // Widgets of the input whose copies stay locked until the Kids of a field, or else the catalog step, reach them; and
  // fields that a field's Kids left to their own field where the form does not reach that one.
  std::vector<CObjectPtr> pendingWidgets;
  // By the number of a kid's copy that was still being copied when a field adopted it, the number of that field's
  // copy: the kid's Parent, once the copy is complete.
  std::unordered_map<int, int> adoptingFields;
  // The numbers of input fields that list their kids in an array of their own, rather than in the array object that
  // they share with another field: that field may keep the object.
  std::unordered_set<int> fieldsWithOwnKids;
  // The Kids entries of the input's form that loop.
  CFieldLoops fieldLoops;
  // The Kids entries of the input's name and number trees that loop, apart from those of the logical structure.
  CKidsLoops treeLoops;
  // The Kids entries of the structure's ParentTree and IDTree that loop.
  CKidsLoops structureTreeLoops;
  // By the number of an array of entries that a leaf too long for PDF/A-1 held as an object of its own, and that now
  // holds only the first of them: the kids that hold them all, for another leaf that holds the same array.
  std::unordered_map<int, CObjectPtr> sharedOutEntries;
  // The numbers of input objects that have no counterpart in the output.
  std::unordered_set<int> removedObjects;
  // The structure tree is copied after the pages, with its own rules. A structure element or root that something
  // copied before names, such as private data, stands for the copy that the tree makes of it: until then its output
  // object is held empty and locked, by the number of its input object.
  std::unordered_map<int, CObjectPtr> heldStructureNodes;
  bool structureTreeReached = false;
  // By the number of an input object whose copy removed transparency without an event: the events left unsaid, for a
  // later use of that copy that reports them.
  std::unordered_map<int, std::vector<uint32_t>> unsaidTransparency;
  // The object numbers of the content streams of the pages copied so far, by a hash of their data: pages whose content
  // comes out the same share one stream. A number rather than the object lets a written stream leave memory.
  std::unordered_multimap<size_t, int> pageContents;
  // For each form or pattern without resources of its own: the names it uses, and by a hash of the resources it took
  // where it was drawn, those resources and the copies made for them, each with the kind of the place that drew it (see
  // `GetPlaceKindInForce`).
  struct CCopiesForResources {
    CObjectPtr resources;
    CFormCopies copies;
  };
  struct CInheritingCopies {
    TContentNames names;
    std::unordered_multimap<size_t, CCopiesForResources> byResources;
  };
  std::unordered_map<int, CInheritingCopies> inheritingCopies;
  // For each form with resources of its own: its copies, each with the kind of the place that drew it (see
  // `GetPlaceKindInForce`).
  std::unordered_map<int, CFormCopies> formCopies;
  // For each image that is the soft mask of another and is drawn or masks as an image too, where the two uses are not
  // drawn alike: the numbers of the copy made for each use.
  struct CImageUses {
    int asImage = 0;
    int asSoftMask = 0;
  };
  std::unordered_map<int, CImageUses> imageUses;
  // For each function of a shading in a device space whose outputs there may reach beyond 0 to 1: the numbers of its
  // copies by the fit that they make, the copy as given for the uses that need none.
  std::unordered_map<int, std::array<int, kDeviceRangeFits>> functionCopies;
  // By the number of a stream that is the thumbnail of a page: the number of its copy as a thumbnail, which is never
  // the copy that content or a mask may draw of the same stream.
  std::unordered_map<int, int> thumbnailCopies;
  // By the number of a stream that is the catalog as well: the number of its copy as what content or an annotation
  // draws, as the copy of the catalog is no stream.
  std::unordered_map<int, int> drawnCatalogCopies;
  // For each image, shading, shading pattern or colour space array that may hold a device space: the resources in
  // force where each copy was made, for an image the transfer function that its samples took on there (as its place in
  // `transfersInForce`, 0 for none), and its number.
  struct CDefaultSpacesCopy {
    CObjectPtr resources;
    int transfer = 0;
    int number = 0;
  };
  std::unordered_map<int, std::vector<CDefaultSpacesCopy>> defaultSpacesCopies;
  // By the number of a form's copy that has taken over the style of the place that drew it: that style.
  std::unordered_map<int, CInheritedStyle> inheritedStyles;
  // The transfer functions in force where forms and images were drawn, each once, up to the most that have copies of
  // their own: an image's copy takes on in its samples the one at the place that drew it, and so does a form's copy in
  // the samples of its images, so places under different ones need different copies.
  std::vector<CObjectPtr> transfersInForce;
  // By the number of a metadata stream of the input: the number of its converted copy, or 0 where it could not be
  // kept. Objects that share a stream, such as a page and an image, and resources that pages share or inherit and that
  // are rebuilt for each of them, share the one copy.
  std::unordered_map<int, int> convertedMetadata;
  // The metadata of objects that the output leaves out, with where each was met, once a stream. Its loss is reported
  // when the copy is complete, as another object that the output keeps may share the stream.
  struct CDroppedMetadata {
    CObjectPtr stream;
    std::string where;
    int page = 0;
  };
  std::vector<CDroppedMetadata> droppedMetadata;
  std::unordered_set<int> droppedMetadataNumbers;
  // The page tree nodes of the input whose metadata, and that of every node above them, has been dropped.
  std::unordered_set<CObjectPtr> nodesAboveCopiedPages;
  // What the elements of the input's tree claim in content without StructParents, once such content is copied.
  std::optional<CClaimedMarkedContent> claimedMarkedContent;
};

// Converts a PDF file to PDF/A. As the last layer of the copier chain it rewrites every value that is copied, by the
// role that the value plays. It runs one conversion at a time; see ConvertDocumentSafely.
class CConverter : public CSigner, private CFileEventListener {
 public:
  explicit CConverter(ZEB::IErrorContext* context);
  ~CConverter() override;

  // Settings and results. They outlast a conversion.

  CConverterSettings& GetSettings() { return m_settings; }
  const CConverterSettings& GetSettings() const { return m_settings; }
  const CCompliance& GetCompliance() const { return m_settings.compliance; }
  bool IsPDFA1() const { return GetCompliance().part == 1; }
  bool IsPDFA2OrLater() const { return GetCompliance().part >= 2; }
  bool IsPDFA3() const { return GetCompliance().part == 3; }
  // The bytes that a string of the output may hold.
  size_t GetStringLimit() const { return IsPDFA1() ? Limits::kMaxStringLengthOfPart1 : Limits::kMaxStringLength; }

  // Files the ICC profile under its colour space, after checking it against the compliance that is set now. Both
  // report why they fail, unless the path is empty.
  bool SetColorSpaceProfile(std::u16string_view path);
  bool SetOutputIntentProfile(std::u16string_view path);

  // The caller's files and invoice, which the next conversion uses up.
  CAttachments& GetAttachments() { return *m_attachments; }

  // The TPDFConversionError bits of the last conversion.
  uint32_t GetConversionErrors() const { return m_conversionErrors; }
  void ClearConversionErrors() { m_conversionErrors = 0; }

  // The conversion.

  // Throws to abort, and must be followed by Cleanup. An empty output gets a temporary file, or the input itself.
  TConversionResult Convert(const ZEB::CStreamPtr& input, const CTextString& password, ZEB::CStreamPtr& output);
  // Releases all that belongs to one conversion. May be repeated.
  void Cleanup();

  // Makes this the converter of a file that is embedded in the input of another.
  void NestIn(const CConverter& outer, const CCompliance& target, std::u16string_view fileName);
  // How many conversions enclose this one.
  int GetNestingDepth() const { return m_nestingDepth; }
  void MergeNestedResults(CConverter& nested);

  // The state of the running conversion.

  CColorConverter& GetColors() { return *m_colors; }
  CImageConverter& GetImages() { return *m_images; }
  CFontConverter& GetFonts() { return *m_fonts; }
  CEmbeddedFileConverter& GetEmbeddedFiles() { return *m_embeddedFiles; }

  CFile& GetInputFile() const { return *GetInput().GetFile(); }
  CFile& GetOutputFile() const { return *GetOutput().GetFile(); }
  CCopyState& GetCopyState() { return m_state; }
  CCopyProgress& GetCopyProgress() { return m_progress; }
  // Whether `target`, the output object of `source`, was held for the copy of the structure tree, which now fills
  // it: it is no longer held.
  bool TakeHeldStructureNode(const CObjectPtr& source, const CObjectPtr& target);
  // Fills the held objects that the structure tree did not reach as any other object.
  void FillHeldStructureNodes();
  // The parts of the style that the copy of a form of this number has taken over from the place that drew it.
  TInheritedStyle GetInheritedStyle(int number) const;
  CContextStack& GetContextStack() { return m_contextStack; }

  const CInputAnalysis& GetAnalysis() const { return m_analysis; }
  bool HasObjectMark(const CObjectPtr& object, TObjectMark mark) const {
    return m_analysis.marks.Has(object.GetObjNumber(), mark);
  }
  // Also true if the analysis has no record of the font, or one of fewer codes than the font has.
  bool IsShownOutsideActualText(CFont& font, int code) const;
  bool IsShownInsideActualText(CFont& font, int code) const;
  // For each code, whether the output keeps text that shows it; null where every used code counts as kept, as when
  // the analysis has no record of the font.
  const std::vector<bool>* GetCodesShownWhereKept(const CFont& font) const;
  // For a composite font, the codes of one and two bytes that the content shows, as the analysis keeps them (see
  // CValidator::CFontProps::shownCodes); null where the analysis has no record of the font.
  const std::vector<bool>* GetCompositeCodesShown(const CFont& font) const;

  // Events. Each distinct one is logged once.

  // For a PDF_M_PDFA_EVNT_ message, whose type is known.
  void ReportEvent(uint32_t messageCode, ZEB::TErrorProperties properties = {});
  void ReportError(CEventType type, uint32_t messageCode, ZEB::TErrorProperties properties = {});
  void AddMessage(CEventType type, std::u16string_view text);
  // For the removal of transparency: reported, or where the state keeps it quiet, held for the objects being copied.
  void ReportTransparencyLoss(uint32_t messageCode);
  // A copy is made once and serves every later use of its object. A use that reports the loss of transparency reports
  // what a copy made quietly left unsaid; a quiet one holds it for the objects that it is copying in turn.
  void ReportUnsaidTransparency(const CObjectPtr& source);
  // For a stream whose data the copy writes anew, past the conversion of its dictionary: where the stream names a file
  // for its data, the output holds the bytes of the stream itself, which readers that follow the file ignore
  // (ISO 32000-1, 7.3.8.2).
  void ReportExternalData(const CObjectPtr& stream);
  // For an input object that the copy takes over, which may have lost parts of itself to damage.
  void ReportDamagedObject(const CObjectPtr& source);
  // For the losses that the analysis found before the conversion watched for them: of the whole file, and of the
  // objects that the output may hold.
  void ReportObjectLosses();
  // For the damaged objects that the analysis read and the copy did not take over, or took over where it could not
  // say so.
  void ReportUnsaidDamage();
  // For a signed widget of a page that no field of the form leads to, whose signature the copy loses all the same.
  void ReportUnlistedSignature(const CObjectPtr& widget);
  // Whether a signature dictionary is yet to be named in a report of removed signatures, which it now is; a direct one
  // can be met only once.
  bool NoteReportedSignature(const CObjectPtr& signature);
  // Writes a line of the message list to the log.
  template <class... Args>
  void Log(uint32_t messageCode, const Args&... args) const {
    ZEB::ReportMessage(GetErrorContext(), messageCode, args...);
  }
  // The message of the last error that the error context has seen.
  std::u16string GetLastErrorMessage() const;

  // The copy. Every hook returns what stands for its argument in the output; an empty pointer drops the value.

  // Copies a value under a role.
  CObjectPtr TraverseUnderKey(const CObjectPtr& value, TRole role);
  // The copy of an Order array of an optional content configuration, without the ways back to an array that holds it.
  CObjectPtr CopyOrderArray(const CObjectPtr& order);

  CObjectPtr Traverse(const CObjectPtr& value) override;
  CObjectPtr OnInteger(const CObjectPtr& integer) override;
  CObjectPtr OnReal(const CObjectPtr& real) override;
  CObjectPtr OnString(const CObjectPtr& string) override;
  CObjectPtr OnName(const CObjectPtr& name) override;
  static std::optional<CEventType> GetLossOfCutText(TRole role);
  CObjectPtr CutText(const CString& bytes, CEventType loss);
  CObjectPtr OnArray(const CObjectPtr& array) override;
  CObjectPtr OnDictionary(const CObjectPtr& dictionary) override;
  // Along a long chain of references the result may still be locked and empty; it is filled before the copy ends.
  CObjectPtr OnIndirect(const CObjectPtr& object) override;

  CObjectPtr CopyContentXObject(const CObjectPtr& xobject) override;
  CObjectPtr CopyContentObject(const CObjectPtr& space) override { return TraverseUnderKey(space, RoleColorSpace); }
  CObjectPtr CopyMembership(const CObjectPtr& membership) override {
    return TraverseUnderKey(membership, RoleProperties);
  }
  CObjectPtr CopyXObjectReference(const CObjectPtr& object);
  CObjectPtr CopyFontDictionary(const CObjectPtr& dictionary);
  CObjectPtr CopyIndirect(const CObjectPtr& object) { return OnIndirect(object); }

  // A repaired copy of an object's Metadata stream, made once a stream; empty if it cannot be made valid.
  CObjectPtr ConvertMetadata(const CObjectPtr& value);
  // Reports the loss of the metadata of an object that the output leaves out or merges with another, once a stream,
  // unless the output keeps the stream with another object.
  void DropMetadata(const CObjectPtr& value);
  // The text as the target allows it in a name or key, and the same for a name object.
  std::string MakeValidName(std::string_view text) const;
  CObjectPtr MakeValidName(const CObjectPtr& name) const;
  // The name that the input had where it was cut to the limit as it was read, or given a name of its own as a cut took
  // its text; null where this name was not changed.
  const std::string* FindUncutName(std::string_view name) const;
  // The destination that the input's Dests name tree gives for a name as the input has it; empty if none.
  CObjectPtr FindDestinationOfInputName(std::string_view inputName);
  // The name of a place in another file as the input has it, which names a key of that file and none of this one's,
  // so that no cut of this file's names changes it; nothing where the target cannot write it as it is.
  std::optional<std::string> FindRemoteName(std::string_view name) const;
  // Lists an output file specification in the AF array of the current holder.
  void AddToAssociatedFiles(const CObjectPtr& fileSpec);

  // Keeps the objects that are copied in a scope from being written as soon as they are complete.
  [[nodiscard]] auto SuspendFlushing() {
    const bool flush = GetFlushAfterCopy();
    SetFlushAfterCopy(false);
    return ZEB::CScopeExit([this, flush] { SetFlushAfterCopy(flush); });
  }

 protected:
  bool CopyPage(int number) override;
  bool CopyDocumentParts() override;

  virtual std::unique_ptr<CValidator> CreateValidator(CDocument& document);
  // Is told of each event when it first occurs.
  virtual void ReportConversionEvent(const CConversionEvent& /*event*/) {}
  void AddConversionErrors(uint32_t categories) { m_conversionErrors |= categories; }

 private:
  std::optional<std::string> RepairName(std::string_view text) const;
  CObjectPtr CopyMetadata(const CObjectPtr& value, bool isKept);
  void ReportDroppedMetadata();
  using TOutputWriter = std::function<TConversionResult(ZEB::CStreamPtr& output)>;
  enum class TSignedOutput : bool { Converted, UnchangedCopy };

  void ReleaseInput();
  void OnRepaired(CFile& file) override;
  std::optional<DOC::TColorSpaceFamily> StoreProfile(std::u16string_view path);

  // driver.cpp
  TConversionResult AnalyzeAndConvert(const ZEB::CStreamPtr& input, const CTextString& password,
                                      ZEB::CStreamPtr& output);
  bool OpenInput(const ZEB::CStreamPtr& input, const CTextString& password);
  bool ValidateInput(const CTextString& password);
  bool NeedsConversion();
  bool OcrChangesDocument() const;
  TConversionResult WriteOutput(ZEB::CStreamPtr& output, const TOutputWriter& write);
  TConversionResult CopyUnchanged(const ZEB::CStreamPtr& input, ZEB::CStreamPtr& output);
  TConversionResult UpdateCopy(const ZEB::CStreamPtr& output);
  void Upgrade();
  void SettleConformanceLevel();
  TConversionResult ConvertAndLinearize(ZEB::CStreamPtr& output);
  TConversionResult JudgeOutput(const ZEB::CStreamPtr& output);
  bool ValidateOutput(const ZEB::CStreamPtr& output);
  TConversionResult Fail(TConversionResult result, uint32_t errorCode);
  TConversionResult FailToCreateOutput();

  // document_conversion.cpp
  TConversionResult ConvertDocument(const ZEB::CStreamPtr& output);
  void TakeOverAnalysis();
  void ReportDocumentLosses();
  void ReportRemovedSignatures();
  // For a signed field that the list of signature fields leaves out, one that inherits its type or one written in
  // place, where no page showed it.
  void ReportSignaturesOfNoPage();
  bool CopyConvertedDocument();
  void ReportDamagedPageTree();
  void ReportDamagedInfo();
  void AddConversionHistory();
  bool StartStamping(TStampMode mode);
  bool SignDocument(TSignedOutput output);

  // objects/indirect_objects.cpp
  void FillNowOrLater(const CObjectPtr& source, const CObjectPtr& target);
  std::optional<CObjectPtr> HoldStructureNode(const CObjectPtr& source);
  std::optional<CObjectPtr> FindCopyForInheritedResources(const CObjectPtr& source, const CObjectPtr& mapped,
                                                          bool isNew);
  std::optional<CObjectPtr> FindCopyForStateInForce(const CObjectPtr& source, const CObjectPtr& mapped, bool isNew);
  std::optional<CObjectPtr> FindCopyForImageUse(const CObjectPtr& source, const CObjectPtr& mapped, bool isNew,
                                                bool& isMadeNow);
  std::optional<CObjectPtr> FindCopyForDeviceRange(const CObjectPtr& source, const CObjectPtr& mapped, bool isNew);
  std::optional<CObjectPtr> FindCopyForUse(int& number, bool isFirstUse, const CObjectPtr& source,
                                           const CObjectPtr& mapped, bool isNew);
  CObjectPtr CopyThumbnail(const CObjectPtr& source);
  bool IsDrawnCatalog(const CObjectPtr& source) const;
  CMappedObject MapDrawnCatalog(const CObjectPtr& source);
  std::optional<CObjectPtr> FindCopyForDefaultSpaces(const CObjectPtr& source, const CObjectPtr& mapped, bool isNew);
  int GetPlaceKindInForce();
  int IndexTransferInForce();

  CConverterSettings m_settings;
  std::unique_ptr<CAttachments> m_attachments;
  uint32_t m_conversionErrors = 0;
  int m_nestingDepth = 0;
  // The caller asked for level b, which the upgrade raised to u.
  bool m_upgradedFromLevelB = false;

  std::u16string m_inputName;
  std::u16string m_outputName;
  CContextStack m_contextStack;
  CConversionEventSet m_events;
  std::unique_ptr<CValidator> m_validator;
  // What the analysis of the input decoded, which that of the output need not decode again.
  CCompleteImages m_completeImages;
  CInputAnalysis m_analysis;
  CCopyState m_state;
  // The names cut as they were made valid, the same cut for every copy of a name of one input.
  mutable CCutNames m_repairedNameCuts;
  // The destinations of the input's Dests name tree by their keys, read once where a name that the output writes anew
  // is looked up.
  std::optional<std::unordered_map<std::string, CObjectPtr>> m_inputDestinations;
  CCopyProgress m_progress;
  int m_copyDepth = 0;

  std::unique_ptr<CEmbeddedFileConverter> m_embeddedFiles;
  std::unique_ptr<CColorConverter> m_colors;
  std::unique_ptr<CImageConverter> m_images;
  std::unique_ptr<CFontConverter> m_fonts;
};

// Runs one conversion and cleans up after it. Whatever is thrown is logged and reported, and gives Aborted.
TConversionResult ConvertDocumentSafely(CConverter& converter, const ZEB::CStreamPtr& input,
                                        const CTextString& password, ZEB::CStreamPtr& output);

// The name under which the log of a conversion tells of the output stream that it was given.
std::u16string GetOutputNameInLog(const ZEB::CStreamPtr& output);

}  // namespace PDF
