// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/date.h"
#include "pdf/objects/semantic_object.h"

namespace PDF {

// What a file is associated with, besides a page number.
inline constexpr int kAssociateNone = -1;
inline constexpr int kAssociateDocument = 0;

// An empty text or date is not given.
struct CEmbeddedFileAttributes {
  std::u16string_view fileName{};
  int associate = kAssociateNone;
  std::u16string_view relationship{};
  std::u16string_view mimeType{};
  std::u16string_view description{};
  ZEB::CDate modDate{};
};

// An attachment or associated file with its data. The object that it is bound to is its file specification.
class CEmbeddedFile : public CSemanticObject {
 public:
  // Empty if the data cannot be opened. The name defaults to that of the file; the date to that of the file, or to now.
  static ZEB::CObjectPtr<CEmbeddedFile> CreateFromStream(const ZEB::CStreamPtr& data,
                                                         const CEmbeddedFileAttributes& attributes = {});
  static ZEB::CObjectPtr<CEmbeddedFile> CreateFromFile(std::u16string_view pathOrUrl, ZEB::IErrorContext* context,
                                                       const CEmbeddedFileAttributes& attributes = {});

  using CSemanticObject::Load;
  bool Load(const CObjectPtr& fileSpec, CDocument* document);
  // Writes the file specification and the data into the document. Saving into another document starts afresh.
  CObjectPtr Save(CDocument* document = nullptr) override;
  CObjectPtr WriteEmbeddedFileStream(CDocument* document);

  const ZEB::CStreamPtr& GetData() const { return m_data; }
  void SetData(ZEB::CStreamPtr data);
  const std::u16string& GetFileName() const { return m_fileName; }
  void SetFileName(std::u16string_view name) { Change(m_fileName, name); }
  const std::u16string& GetDescription() const { return m_description; }
  void SetDescription(std::u16string_view description) { Change(m_description, description); }
  // The MIME type.
  const CName& GetSubtype() const { return m_subtype; }
  void SetSubtype(std::string_view subtype) { m_dataPending |= Change(m_subtype, subtype); }
  const CName& GetAFRelationship() const { return m_relationship; }
  void SetAFRelationship(std::string_view relationship) { Change(m_relationship, relationship); }
  int GetAssociate() const { return m_associate; }
  void SetAssociate(int associate) { Change(m_associate, associate); }
  const ZEB::CDate& GetModDate() const { return m_modDate; }
  void SetModDate(const ZEB::CDate& date);
  void SetCollectionItem(const CObjectPtr& item) { Change(m_collectionItem, item); }

  // Its key in the EmbeddedFiles name tree; empty until it is added.
  const CString& GetTreeName() const { return m_treeName; }
  void SetTreeName(CString name) { m_treeName = std::move(name); }
  bool IsSavedIn(const CDocument& document) const;

 private:
  template <class Field, class Value>
  bool Change(Field& field, const Value& value) {
    if (field == value) return false;
    field = Field(value);
    SetModified();
    return true;
  }
  void ForgetOtherDocument(const CDocument* document);
  void LoadParameters(const CObjectPtr& parameters);
  CObjectPtr CreateParameters();

  ZEB::CStreamPtr m_data;
  std::u16string m_fileName;
  ZEB::CDate m_modDate = ZEB::CDate::Now();
  ZEB::CDate m_creationDate;
  int64_t m_size = -1;
  CString m_checksum;
  std::u16string m_description;
  int m_associate = kAssociateNone;
  CName m_relationship = "Unspecified";
  CName m_subtype = "application/octet-stream";
  CObjectPtr m_collectionItem;
  CString m_treeName;
  CObjectPtr m_stream;
  bool m_dataPending = true;
};

}  // namespace PDF
