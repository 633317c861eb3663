// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "color/spaces/color_space_family.h"
#include "pdf/document/optional_content.h"
#include "pdf/document/page.h"
#include "pdf/document/page_tree.h"
#include "pdf/objects/file.h"
#include "pdf/objects/trees.h"

namespace DOC {
class CCMS;
enum class TProfileColorSpace : uint32_t;
}  // namespace DOC

namespace PDF {

class CColorSpace;
class CColorSpaceStore;
class CEmbeddedFile;
class CFont;
class CFontStore;
class CFormFieldRoot;
class CMetadata;
class CXMPEnvironment;
struct CEncryptionParameters;

class CDocumentEventListener {
 public:
  virtual ~CDocumentEventListener() = default;

  // The listener was removed, or the document is being destroyed.
  virtual void OnDetached(CDocument& /*document*/) {}
  // Nothing has been written or released yet.
  virtual void OnClosing(CDocument& /*document*/) {}
};

// The colour space of the PDF/A output intent.
enum class TOutputIntentModel { Gray = 0, RGB = 2, CMYK = 4, None = 11 };

// The condition of an output intent whose profile does not say what it is, and the Info that ISO 32000-1, 14.11.5
// (Table 365) then requires.
inline constexpr std::string_view kCustomOutputCondition = "Custom";
inline constexpr std::string_view kUnknownOutputConditionInfo =
    "No further information on intended target device or production condition known.";

// Whether something that is asked for is made if it does not exist.
enum class TIfMissing : bool { Skip, Create };

enum class TAddToCollection : bool { No, Yes };

// Values of CEncryptionParameters::permissions.
inline constexpr int32_t kNoPermissionLimits = -1;
inline constexpr int32_t kPermissionsOfInput = -2;

// A PDF file seen as a document. It owns all that is made for it (pages, fonts, colour spaces, metadata): pointers to
// these are good until it is closed.
class CDocument {
 public:
  using TObjectMap = std::map<std::string, CObjectPtr, std::less<>>;

  // With a file of its own, for LoadParts or Create.
  explicit CDocument(ZEB::IErrorContext* context = nullptr);
  // Over a file that is parsed already and outlives the document.
  explicit CDocument(CFile& file);
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;
  virtual ~CDocument();

  // Opening and closing.

  // Opens a PDF file, or an FDF file merged into the PDF that it names; a failed merge throws. The payload of an
  // unencrypted wrapper is opened in place of the wrapper. A writable document takes incremental updates.
  bool LoadParts(const ZEB::CStreamPtr& stream, const CTextString& password = {},
                 FileAccess access = FileAccess::ReadOnly);
  // The same with the annotations of an FDF file, if one is given.
  bool LoadParts(const ZEB::CStreamPtr& stream, const ZEB::CStreamPtr& fdf, const CTextString& password,
                 FileAccess access = FileAccess::ReadOnly);
  // Begins a document without pages. Set the compliance first.
  bool Create(const ZEB::CStreamPtr& output, const COpenOptions& options = {});
  bool Create(const ZEB::CStreamPtr& output, const CEncryptionParameters& encryption, const COpenOptions& options);
  void CreateCatalog();
  // Writes what the document holds outside of its objects into the catalog and the trailer. False if a PDF/A document
  // is left without its metadata.
  bool UpdateCatalog();
  // Finishes a revision, if the document is modified.
  virtual bool Save();
  // Saves a modified document whose file is its own, and releases everything. False if the output is incomplete.
  virtual bool Close();

  bool IsOpen() const { return static_cast<bool>(m_catalog); }
  bool IsModified() const { return m_modified; }
  void SetModified(bool modified = true) { m_modified = modified; }
  // Whether saving brings the identification, dates, producer and history up to date. On again after Close.
  void SetUpdateMetadata(bool update) { m_updateMetadata = update; }
  // Whether LoadParts opens the initial document of a portable collection in its place. On by default.
  void SetOpenInitialDocument(bool open) { m_openInitialDocument = open; }

  void AddListener(CDocumentEventListener* listener) { m_listeners.push_back(listener); }
  void RemoveListener(CDocumentEventListener* listener);

  // Never null. Report the document's errors here.
  CFile* GetFile() const { return m_file; }
  // The file that was opened, if the document was embedded in it; else null.
  CFile* GetWrapperFile() const { return m_wrapperFile; }
  // The context that the document was made with, which may be null.
  ZEB::IErrorContext* GetErrorContext() const { return m_errorContext; }

  // The catalog.

  const CObjectPtr& GetCatalog() const { return m_catalog; }
  CObjectPtr GetAcroForm() const { return m_catalog["AcroForm"]; }
  bool IsPortableCollection() const { return m_portableCollection; }
  // Whether this is a dynamic XFA form.
  bool NeedsRendering() const;
  // The entry of the structure tree's ParentTree for this key.
  CObjectPtr GetStructParentTree(int key) const;

  // Version and metadata.

  // What the XMP metadata claims, or else the PDF version; of a new document, what was set.
  const CCompliance& GetPDFAIdentification();
  TPDFCompliance GetComplianceCode() { return GetPDFAIdentification().code; }
  void ReadPDFAIdentification();
  void SetCompliance(TPDFCompliance code);
  void RaiseVersion(CVersion version);

  CMetadata& GetMetadata();
  void SetMetadata(ZEB::CObjectPtr<CMetadata> metadata);
  CXMPEnvironment& GetXMPEnvironment();

  // Pages, numbered from 1.

  // Null unless the document is open.
  CBTree* GetPageTree() const { return m_pageTree.get(); }
  int GetPageCount() const { return m_pageTree ? m_pageTree->GetPageCount() : 0; }
  // Empty if there is no such page. Also makes the page's CPage_new.
  CPage GetPage(int number);
  CPage_new* GetPageOf(const CObjectPtr& dictionary);
  // Drops a page from memory, unless it is changed or locked.
  void ReleasePage(const CPage& page);
  // Of a page that GetPage has returned.
  static int GetPageAnnotationCount(const CPage& page);
  static CAnnotation* GetPageAnnotation(const CPage& page, int index);
  // The dictionaries that the pages' Annots held and that are no annotation, which loading a page's annotations
  // removed from its Annots: of every page, and of the given page. A page that is no indirect object, as damage may
  // leave one, is told from another such by its dictionary, as its object number 0 tells none apart.
  const std::vector<CObjectPtr>& GetNonAnnotationsOfPages() const { return m_nonAnnotationsOfPages; }
  std::span<const CObjectPtr> GetNonAnnotationsOfPage(const CObjectPtr& page) const;
  void NoteNonAnnotationOfPage(const CObjectPtr& page, const CObjectPtr& dictionary);

  // Pages and annotations by object number. The cache owns nothing, and ignores number 0.
  CDocumentObject* FindCachedObject(int number) const;
  void CacheObject(int number, CDocumentObject* object);
  void UncacheObject(int number) { m_objectCache.erase(number); }

  // Optional content.

  int GetOCGCount() const { return m_optionalContent.GetCount(); }
  COCG* GetOCG(int index) const { return m_optionalContent.GetAt(index); }
  COCG* FindOCG(const CObjectPtr& group) const { return m_optionalContent.Find(group); }
  void ApplyUsage(TUsageEvent event) { m_optionalContent.ApplyUsage(event); }
  bool IsOCMDVisible(const CObjectPtr& object) const { return m_optionalContent.IsVisible(object); }
  // What the states of this moment show stays visible, until the optional content is loaded again.
  void KeepShownOptionalContentVisible() { m_optionalContent.KeepShownContentVisible(); }
  // Reads the groups and the default configuration again, dropping every state that was changed since.
  void LoadOptionalContent();

  // Forms and signatures.

  // Null if there is no AcroForm, or its fields cannot be loaded.
  CFormFieldRoot* LoadFormFields(TIfMissing acroForm = TIfMissing::Skip);
  bool IsFormModified();
  // The fields that say themselves that they are signature fields, at any depth.
  int GetSignatureFieldCount();
  CObjectPtr GetSignatureField(int index);

  // Resources.

  // The next number for a resource name.
  uint32_t TakeResourceNumber() { return m_resourceCounter++; }
  // A new form with a blank as its content, and no resources.
  CObjectPtr CreateFormXObject(const CRect& boundingBox);
  // Objects that appearances share, such as icons, under keys of their makers' choosing.
  TObjectMap& GetNamedObjects() { return m_namedObjects; }
  static CObjectPtr FindCachedFont(const TObjectMap& map, std::string_view name);

  // Fonts.

  CFontStore& GetFontStore() { return *m_fontStore; }
  // Both make one font for each name and encoding. An empty encoding means none.
  CFont* CreateSimpleFont(std::u16string_view name, std::string_view encoding);
  // Null if no such font is installed.
  CFont* CreateInstalledFont(std::u16string_view name, std::string_view encoding);
  // Helvetica in WinAnsiEncoding.
  CFont* GetDefaultFont();
  // Applies a ToUnicode file to the fonts that have been loaded. False if any of it could not be applied.
  bool UpdateToUnicode(const ZEB::CStreamPtr& file);

  // Colour.

  CColorSpaceStore& GetColorSpaceStore() { return *m_colorSpaceStore; }
  // The one object for a device space or for Pattern; null for another family.
  CColorSpace* GetDeviceColorSpace(DOC::TColorSpaceFamily family);
  // The space of a graphics state in which none was selected. It is not the object that GetDeviceColorSpace returns.
  CColorSpace* GetDeviceGray();
  DOC::CCMS* GetCMS();
  // "DefaultRGB" for "DeviceRGB" and so on; empty for the name of no device space.
  static std::string_view GetDefaultColorSpaceName(std::string_view name);
  // A direct dictionary, empty after opening, for the Separation space of each colorant name.
  const CObjectPtr& GetColorants() const { return m_colorants; }
  void SetColorants(CObjectPtr colorants) { m_colorants = std::move(colorants); }

  // Output intents.

  // Reads the output intent at the first call.
  TOutputIntentModel GetOutputIntentModel();
  void ReadOutputIntent();
  // False unless the profile is an RGB or CMYK one, of a version that the document's PDF/A part allows.
  bool AppendOutputIntent(const CObjectPtr& intent, uint32_t iccVersion, DOC::TProfileColorSpace colorSpace);
  // The new output intent dictionary; empty if the profile is unreadable or refused.
  CObjectPtr AddOutputIntent(const ZEB::CStreamPtr& profile);
  CObjectPtr AddOutputIntent(std::u16string_view profilePath);

  // Embedded files.

  // Enters a file specification into the EmbeddedFiles name tree, under this name or a numbered form of it.
  bool AddEmbeddedFile(CTextString name, const CObjectPtr& fileSpec,
                       TAddToCollection addToCollection = TAddToCollection::No);
  // Writes the file, names it, and lists it in the AF array of its target if the compliance knows associated files. A
  // name number other than 0 goes before the name, as in "<3>".
  bool AddAssociatedFile(CEmbeddedFile* file, int nameNumber = 0);
  CObjectPtr GetEmbeddedFileByName(const CObjectPtr& name) const;
  // Whether a file specification of the EmbeddedFiles name tree gives this file name, whatever its name in the tree.
  bool HoldsEmbeddedFileNamed(std::u16string_view fileName) const;
  // Lists the files of the name tree and of the attachment annotations, once, and returns their number.
  int CollectEmbeddedFiles();
  // Sorts that list as the catalog's Collection asks.
  void OrderEmbeddedFiles();
  // An array, which each ordering replaces. Empty before CollectEmbeddedFiles.
  const CObjectPtr& GetEmbeddedFileList() const { return m_embeddedFileList; }
  // Attaches invoice XML of one of the allowed kinds (TPDFInvoiceType bits) and announces it in the metadata. An empty
  // relationship means that of the kind. Leaves the reason for a failure as the thread's last error.
  bool EmbedInvoice(uint32_t allowedKinds, CEmbeddedFile* file, std::string_view relationship = {});
  // Removes from the metadata the announcement of an invoice whose file the EmbeddedFiles name tree does not hold, as
  // where the file was left out: readers look for the file by the name that the announcement gives.
  void WithdrawInvoicesWithoutFile();

 private:
  struct CInitialDocument;

  CDocument(std::unique_ptr<CFile> ownedFile, CFile* file, ZEB::IErrorContext* context);

  bool ParseInput(const ZEB::CStreamPtr& stream, const ZEB::CStreamPtr& fdf, const CTextString& password,
                  FileAccess access);
  bool TakeRoot(const CTextString& password);
  CInitialDocument InspectCollection();
  bool OpenInitialDocument(const CTextString& password, FileAccess access);
  bool InstallSecurityHandler(CEncryptionParameters encryption);
  bool UpdateMetadata();
  void UpdateEmbeddedFiles();
  void UpdateAcroForm();
  void ReleaseParts();
  bool CloseFiles();

  ZEB::IErrorContext* m_errorContext;
  std::unique_ptr<CFile> m_ownedFile;
  ZEB::CStreamPtr m_payloadStream;
  std::unique_ptr<CFile> m_payloadFile;
  CFile* m_file;
  CFile* m_wrapperFile = nullptr;
  std::vector<CDocumentEventListener*> m_listeners;

  bool m_modified = false;
  bool m_updateMetadata = true;
  bool m_openInitialDocument = true;
  bool m_portableCollection = false;
  bool m_identificationKnown = false;
  CCompliance m_identification;
  std::optional<TOutputIntentModel> m_outputIntentModel;
  uint32_t m_resourceCounter = 0;

  CObjectPtr m_catalog;
  mutable CNumberTreeIndex m_parentTreeIndex;
  ZEB::CObjectPtr<CXMPEnvironment> m_xmpEnvironment;
  ZEB::CObjectPtr<CMetadata> m_metadata;
  std::unique_ptr<CBTree> m_pageTree;
  std::unordered_map<int, CDocumentObject*> m_objectCache;
  std::unordered_map<const CObject*, ZEB::CObjectPtr<CPage_new>> m_pages;
  std::vector<CObjectPtr> m_nonAnnotationsOfPages;
  // By the page's object number, and for a page without one by its dictionary, which the entry keeps.
  struct CNonAnnotationsOfPage {
    CObjectPtr page;
    std::vector<CObjectPtr> dictionaries;
  };
  std::map<std::pair<int, const CObject*>, CNonAnnotationsOfPage> m_nonAnnotationsByPage;
  COptionalContent m_optionalContent;
  ZEB::CObjectPtr<CSemanticObject> m_formFieldRoot;
  std::vector<int> m_signatureFields;
  CObjectPtr m_embeddedFileList;
  COutputNameTree m_embeddedFiles;

  std::unique_ptr<CColorSpaceStore> m_colorSpaceStore;
  CObjectPtr m_colorants;
  std::unique_ptr<CFontStore> m_fontStore;
  std::map<std::u16string, CFont*, std::less<>> m_createdFonts;
  TObjectMap m_encodingDictionaries;
  CFont* m_defaultFont = nullptr;
  TObjectMap m_namedObjects;
};

}  // namespace PDF
