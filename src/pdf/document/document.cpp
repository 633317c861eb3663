// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/document.h"

#include <algorithm>

#include "base/error.h"
#include "base/trace.h"
#include "color/spaces/color_space_store.h"
#include "fonts/pdf/font_store.h"
#include "pdf/document/metadata/identification.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "pdf/document/trace_components.h"
#include "pdf/objects/conversions.h"
#include "streams/memory_stream.h"

namespace PDF {

// Ties a PDF file to what is made from it on demand. The metadata, the XMP environment, the
// compliance and the page objects are made at the first request and kept, so that later calls
// return the same ones. Pages are held in two ways: m_pages owns them by dictionary, while
// m_objectCache finds wrappers by object number without owning them. The file points back to its
// document from construction until destruction, unless another document takes its place.
CDocument::CDocument(std::unique_ptr<CFile> ownedFile, CFile* file, ZEB::IErrorContext* context)
    : m_errorContext(context),
      m_ownedFile(std::move(ownedFile)),
      m_file(file ? file : m_ownedFile.get()),
      m_colorSpaceStore(std::make_unique<CColorSpaceStore>(m_file)),
      m_fontStore(std::make_unique<CFontStore>(this)) {
  // Members are initialised in the order of their declaration, so m_ownedFile must stay ahead of
  // m_file, and m_file ahead of the colour space store that is made from it.
  m_file->SetDocument(this);
}

CDocument::CDocument(ZEB::IErrorContext* context) : CDocument(std::make_unique<CFile>(context), nullptr, context) {}

// The null stream stands for the file that is parsed already, which also serves as the error
// context. m_ownedFile stays null, as the caller keeps the file.
CDocument::CDocument(CFile& file) : CDocument(nullptr, &file, &file) { LoadParts(nullptr); }

CDocument::~CDocument() {
  try {
    // An exception must not leave a destructor, so a failure here is just traced, and the parts
    // are released without a further attempt to save.
    CDocument::Close();
  } catch (...) {
    ZEB::TraceError(kDocumentComponent, "Failed to close document.");
    ReleaseParts();
  }
  // Another document may have been set on the file since, and its link must stay.
  if (m_file->GetDocument() == this) m_file->SetDocument(nullptr);
  while (!m_listeners.empty()) RemoveListener(m_listeners.front());
}

void CDocument::RemoveListener(CDocumentEventListener* listener) {
  const auto found = std::ranges::find(m_listeners, listener);
  if (found == m_listeners.end()) return;
  // Erased before the call, so that a listener that removes itself again in OnDetached finds
  // nothing, and the loop in the destructor comes to an end. One that was added twice is removed
  // once for each call.
  m_listeners.erase(found);
  listener->OnDetached(*this);
}

bool CDocument::NeedsRendering() const {
  const CObjectPtr xfa = GetAcroForm()["XFA"];
  // The flag alone is not enough: XFA has to be there as well, either as one stream or as an array
  // of packets.
  return m_catalog["NeedsRendering"].GetBooleanValue() && (xfa.IsStream() || xfa.IsArray());
}

CObjectPtr CDocument::GetStructParentTree(int key) const {
  // Every page, annotation and marked content looks its key up, so that a search through a long tree each time
  // would take time that grows with the square of its length.
  const CObjectPtr tree = m_catalog["StructTreeRoot"]["ParentTree"];
  // The index is built again when the catalog leads to another tree than the one it was made from.
  if (!m_parentTreeIndex.Indexes(tree)) m_parentTreeIndex = CNumberTreeIndex(tree);
  return m_parentTreeIndex.Find(key);
}

const CCompliance& CDocument::GetPDFAIdentification() {
  if (!m_identificationKnown) ReadPDFAIdentification();
  return m_identification;
}

void CDocument::ReadPDFAIdentification() {
  m_identification = {};
  // Set before the packet is read, so that an unreadable one is not tried again at each request.
  m_identificationKnown = true;
  const CObjectPtr metadata = m_catalog["Metadata"];
  // An empty stream holds no packet, which is not worth a word (as when the metadata reads it).
  const ZEB::CStreamPtr data = metadata.IsStream() ? metadata.GetDecodedStream() : nullptr;
  if (ZEB::IsUsable(data) && data->GetLength() != 0) {
    const ZEB::CObjectPtr<XMP::CPacket> packet = GetXMPEnvironment().ReadPacket(data);
    if (ZEB::IsUsable(packet)) m_identification = ReadClaimedCompliance(*packet->GetMeta());
  }
  if (m_identification.code == ePDFUnk) m_identification = CCompliance::FromVersion(m_file->GetVersion());
}

void CDocument::SetCompliance(TPDFCompliance code) {
  // An unknown code counts as known too, which keeps GetPDFAIdentification from reading the XMP
  // over it.
  m_identification = code;
  m_identificationKnown = true;
  if (code != ePDFUnk) m_file->UpgradeVersion(m_identification.GetVersion());
}

void CDocument::RaiseVersion(CVersion version) {
  m_identification.RaiseToVersion(version);
  // Going through SetCompliance lets the version of the file follow the raised identification.
  SetCompliance(m_identification.code);
}

CMetadata& CDocument::GetMetadata() {
  if (!m_metadata) m_metadata = ZEB::MakeObject<CMetadata>(*this, m_file->GetInfo(), m_catalog["Metadata"]);
  return *m_metadata;
}

// Ends the document's hold on the object that GetMetadata returned before. After a null, the next
// GetMetadata builds one from the file's Info and the catalog again.
void CDocument::SetMetadata(ZEB::CObjectPtr<CMetadata> metadata) { m_metadata = std::move(metadata); }

CXMPEnvironment& CDocument::GetXMPEnvironment() {
  if (!m_xmpEnvironment) m_xmpEnvironment = ZEB::MakeObject<CXMPEnvironment>(nullptr, m_file);
  return *m_xmpEnvironment;
}

CPage CDocument::GetPage(int number) {
  const CObjectPtr dictionary = m_pageTree ? m_pageTree->GetPage(number) : nullptr;
  if (!dictionary) return {};
  // The page is listed only once it is made, so that the list holds no page that memory ran out for.
  if (const auto listed = m_pages.find(dictionary.Get()); listed == m_pages.end() || !listed->second) {
    // The cached wrapper under this number may be of another kind, such as an annotation; the cast
    // then gives null and a new page is made.
    ZEB::CObjectPtr<CPage_new> page = dynamic_cast<CPage_new*>(FindCachedObject(dictionary.GetObjNumber()));
    if (!page) {
      page = ZEB::MakeObject<CPage_new>();
      page->Load(dictionary, this);
    }
    page->SetPageNumber(number);
    m_pages.insert_or_assign(dictionary.Get(), std::move(page));
  }
  return CPage(dictionary);
}

CPage_new* CDocument::GetPageOf(const CObjectPtr& dictionary) {
  // Called for its side effect: it enters the CPage_new into m_pages, where the search below finds
  // it.
  if (m_pageTree) GetPage(m_pageTree->GetPageNumber(dictionary));
  const auto found = m_pages.find(dictionary.Get());
  return found == m_pages.end() ? nullptr : found->second.Get();
}

namespace {

// A page that is no indirect object, as damage may leave one, is told from another such by its dictionary, as its
// object number 0 tells none apart.
std::pair<int, const CObject*> GetPageKey(const CObjectPtr& page) {
  const int number = page.GetObjNumber();
  // Page object 12 gives {12, null}, and a direct page {0, its address}.
  return {number, number != 0 ? nullptr : page.Get()};
}

}  // namespace

std::span<const CObjectPtr> CDocument::GetNonAnnotationsOfPage(const CObjectPtr& page) const {
  const auto found = m_nonAnnotationsByPage.find(GetPageKey(page));
  return found == m_nonAnnotationsByPage.end() ? std::span<const CObjectPtr>() : found->second.dictionaries;
}

void CDocument::NoteNonAnnotationOfPage(const CObjectPtr& page, const CObjectPtr& dictionary) {
  m_nonAnnotationsOfPages.push_back(dictionary);
  CNonAnnotationsOfPage& ofPage = m_nonAnnotationsByPage[GetPageKey(page)];
  // Holding the page keeps its address from being reused by another direct page, which would then
  // find these dictionaries under the same key.
  ofPage.page = page;
  ofPage.dictionaries.push_back(dictionary);
}

void CDocument::ReleasePage(const CPage& page) {
  if (!page || page.IsLocked() || page.IsDirty()) return;
  // The wrapper leaves the list before the content is unloaded, and the next GetPage lists one
  // again.
  m_pages.erase(page.Get());
  page.Unload();
}

CDocumentObject* CDocument::FindCachedObject(int number) const {
  const auto found = m_objectCache.find(number);
  return found == m_objectCache.end() ? nullptr : found->second;
}

// A file may use one object in two roles. Whichever wrapper loses its entry would not hear of the closing.
void CDocument::CacheObject(int number, CDocumentObject* object) {
  // Direct objects all have number 0 and would displace each other.
  if (number == 0 || !object) return;
  CDocumentObject* displaced = std::exchange(m_objectCache[number], object);
  if (displaced && displaced != object) displaced->DetachFromDocument();
}

CObjectPtr CDocument::CreateFormXObject(const CRect& boundingBox) {
  const CObjectPtr form = m_file->CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("XObject")},
      {"Subtype", MakeName("Form")},
      {"FormType", MakeInteger(1)},
      {"BBox", MakeRectArray(boundingBox)},
  }));
  // A form XObject has to be a stream, so even an empty one gets content.
  form.Encode(ZEB::MakeObject<ZEB::CMemoryStream>(std::string_view(" ")));
  return form;
}

CObjectPtr CDocument::FindCachedFont(const TObjectMap& map, std::string_view name) {
  // The map's transparent comparison takes the view as it is, without a temporary string.
  const auto found = map.find(name);
  return found == map.end() ? nullptr : found->second;
}

CColorSpace* CDocument::GetDeviceColorSpace(DOC::TColorSpaceFamily family) {
  return m_colorSpaceStore->GetDeviceColorSpace(family);
}

CColorSpace* CDocument::GetDeviceGray() { return m_colorSpaceStore->GetDeviceGray(); }

// The colour space store owns the CMS, so the pointer lasts no longer than the store.
DOC::CCMS* CDocument::GetCMS() { return &m_colorSpaceStore->GetCMS(); }

// An entry of the returned name in the ColorSpace resources takes the place of the device space.
// The views point to literals and stay valid.
std::string_view CDocument::GetDefaultColorSpaceName(std::string_view name) {
  if (name == "DeviceGray") return "DefaultGray";
  if (name == "DeviceRGB") return "DefaultRGB";
  if (name == "DeviceCMYK") return "DefaultCMYK";
  return {};
}

}  // namespace PDF
