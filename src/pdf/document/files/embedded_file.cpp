// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/files/embedded_file.h"

#include "base/trace.h"
#include "base/unicode.h"
#include "pdf/document/document.h"
#include "pdf/document/files/file_spec.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

// The last page that lists the file.
int FindAssociatedPage(CDocument* document, const CObjectPtr& fileSpec) {
  // Without a document the count is 0, the loop doesn't run and the result is kAssociateNone.
  // Counting down makes the first hit the last page.
  for (int number = document ? document->GetPageCount() : 0; number >= 1; --number) {
    for (const CObjectPtr& associated : document->GetPageTree()->GetPage(number)["AF"].Elements()) {
      if (associated == fileSpec) return number;
    }
  }
  return kAssociateNone;
}

// Deleting matters when a loaded specification is saved again, since it would otherwise keep the
// value it had before.
void SetOrDelete(const CObjectPtr& dictionary, std::string_view key, CObjectPtr value) {
  if (value) {
    dictionary.AddEntry(key, std::move(value));
  } else {
    dictionary.DeleteEntry(key);
  }
}

}  // namespace

ZEB::CObjectPtr<CEmbeddedFile> CEmbeddedFile::CreateFromStream(const ZEB::CStreamPtr& data,
                                                               const CEmbeddedFileAttributes& attributes) {
  if (!ZEB::IsUsable(data)) return nullptr;
  const auto file = ZEB::MakeObject<CEmbeddedFile>();
  file->SetData(data);
  // A name of the system is bytes that need not be UTF-8; the document's name is text.
  const std::u16string path = ZEB::PathToDisplay(data->GetFileName());
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole name is taken.
  // "/tmp/a.xml" gives "a.xml".
  file->SetFileName(attributes.fileName.empty() ? path.substr(path.rfind(u'/') + 1) : attributes.fileName);
  file->SetAssociate(attributes.associate);
  // The tests on relationship, MIME type and date let the defaults of the members stand where an
  // attribute is not given.
  if (!attributes.relationship.empty()) file->SetAFRelationship(ZEB::WideToAnsi(attributes.relationship));
  if (!attributes.mimeType.empty()) file->SetSubtype(ZEB::WideToAnsi(attributes.mimeType));
  file->SetDescription(attributes.description);
  if (attributes.modDate.IsSet()) file->SetModDate(attributes.modDate);
  return file;
}

// Size and checksum described the old data, so both are dropped; CreateParameters takes the size
// from the new data. An existing stream object is kept and filled again at the next save.
void CEmbeddedFile::SetData(ZEB::CStreamPtr data) {
  m_data = std::move(data);
  m_size = -1;
  m_checksum.clear();
  m_dataPending = true;
  SetModified();
}

void CEmbeddedFile::SetModDate(const ZEB::CDate& date) {
  m_modDate = date;
  // The date is stored in the parameters of the stream, so changing it means writing the stream
  // again and not just the file specification.
  m_dataPending = true;
  SetModified();
}

// Binds the file to an existing specification and reads its fields. It fails if no file name can
// be resolved. The document serves only to find the page that lists the file and may be null.
bool CEmbeddedFile::Load(const CObjectPtr& object, CDocument* document) {
  if (!object || !CSemanticObject::Load(object)) return false;
  const CFileSpec fileSpec(object);
  std::optional<std::u16string> name = fileSpec.ResolveFileName();
  if (!name) return false;
  m_fileName = std::move(*name);
  m_stream = fileSpec.GetEmbeddedStream();
  m_subtype = m_stream["Subtype"].GetName();
  LoadParameters(m_stream["Params"]);
  m_data = m_stream.GetDecodedStream();
  m_description = fileSpec.GetDescription();
  m_relationship = fileSpec.GetAFRelationship();
  m_associate = FindAssociatedPage(document, object);
  m_dataPending = false;
  // The fields now match the stored objects, so a Save into the same document returns the object
  // without writing anything.
  SetModified(false);
  return true;
}

// Entries that are missing or can't be read leave the members as they are. For a new object, the
// modification date is then the time of its construction.
void CEmbeddedFile::LoadParameters(const CObjectPtr& parameters) {
  if (const ZEB::CDate date = ReadDate(parameters["ModDate"]); date.IsSet()) m_modDate = date;
  if (const ZEB::CDate date = ReadDate(parameters["CreationDate"]); date.IsSet()) m_creationDate = date;
  m_size = parameters["Size"].GetInteger64Value(m_size);
  if (const CObjectPtr checksum = parameters["CheckSum"]) m_checksum = checksum.GetStringValue();
}

bool CEmbeddedFile::IsSavedIn(const CDocument& document) const { return m_object.GetFile() == document.GetFile(); }

// A caller's file outlives a conversion, and the objects of one output mean nothing in the next.
void CEmbeddedFile::ForgetOtherDocument(const CDocument* document) {
  if (!document) return;
  if (m_stream && m_stream.GetFile() != document->GetFile()) m_stream = nullptr;
  // A direct object is kept, as it isn't bound to another file in this way. Clearing the tree name
  // lets AddAssociatedFile enter the file in the new document.
  if (m_object.IsIndirect() && !IsSavedIn(*document)) {
    m_object = nullptr;
    m_treeName.clear();
  }
}

// Writes the specification into the object that it is bound to, or into a new one in the document.
// With neither, the result is empty. If the file was saved in another document, that object has
// been forgotten by the time the modified flag is tested, so even an unchanged file is written
// again.
CObjectPtr CEmbeddedFile::Save(CDocument* document) {
  ForgetOtherDocument(document);
  if (m_object && !IsModified()) return m_object;
  SetModified(false);
  if (!m_object && document) m_object = document->GetFile()->CreateIndirectObject();
  if (!m_object) return {};
  // The stream comes first because the EF entry below refers to it.
  const CObjectPtr stream = WriteEmbeddedFileStream(document);
  m_object.AddEntry("Type", MakeName("Filespec"));
  m_object.AddEntry("F", MakeTextString(m_fileName));
  m_object.AddEntry("UF", MakeTextString(m_fileName));
  SetOrDelete(m_object, "Desc", m_description.empty() ? nullptr : MakeTextString(m_description));
  m_object.AddEntry("EF", MakeDictionary({{"F", stream}}));
  // The relationship is written for a file associated with the document (0) or a page (1 and up)
  // and removed for kAssociateNone.
  SetOrDelete(m_object, "AFRelationship", m_associate >= kAssociateDocument ? MakeName(m_relationship) : nullptr);
  // The item becomes an indirect object, which takes a file to create it in, so a specification
  // without one gets no CI entry.
  if (CFile* file = m_object.GetFile(); file && m_collectionItem) {
    m_object.AddEntry("CI", file->CreateIndirectObject(m_collectionItem));
  }
  m_object.Flush();
  return m_object;
}

CObjectPtr CEmbeddedFile::WriteEmbeddedFileStream(CDocument* document) {
  ForgetOtherDocument(document);
  if (m_stream) {
    // If just the name or the description has changed, the data needn't be compressed and written
    // again. This also lets a caller write the stream ahead of Save.
    if (!m_dataPending) return m_stream;
    ZEB::TraceDebug("Embedded File", "Embedded file stream is serialized twice.");
  } else if (document) {
    m_stream = document->GetFile()->CreateIndirectObject();
  }
  if (!m_stream) return {};
  m_stream.AddEntry("Type", MakeName("EmbeddedFile"));
  m_stream.AddEntry("Subtype", MakeName(m_subtype));
  m_stream.AddEntry("Params", CreateParameters());
  if (m_data) {
    m_stream.Encode(m_data, "FlateDecode");
  } else {
    // Without data, an empty stream is written, so that EF still refers to a proper stream.
    m_stream.Encode(std::span<const uint8_t>(), "FlateDecode");
  }
  m_stream.Flush();
  m_dataPending = false;
  return m_stream;
}

// Data without a positive length leaves the size that was loaded, if there was one. The checksum
// is not computed here: it is the loaded one, or empty after SetData. A null value means the same
// in PDF as a missing entry.
CObjectPtr CEmbeddedFile::CreateParameters() {
  if (m_data && m_data->GetLength() > 0) m_size = m_data->GetLength();
  return MakeDictionary({
      {"Size", m_size > 0 ? MakeInteger(m_size) : nullptr},
      {"CheckSum", m_checksum.empty() ? nullptr : MakeString(m_checksum.View())},
      {"ModDate", MakeDateString(m_modDate)},
      {"CreationDate", m_creationDate.IsSet() ? MakeDateString(m_creationDate) : nullptr},
  });
}

}  // namespace PDF
