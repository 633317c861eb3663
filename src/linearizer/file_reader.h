// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/walk_guards.h"
#include "linearizer/cross_reference.h"
#include "linearizer/file.h"
#include "streams/stream.h"

namespace PDL {

// A finished PDF file whose objects are loaded on demand. Beyond the slips that writers are known to make in
// cross-reference tables it repairs next to nothing: damage is a failure.
class PDFileReader : public PDFile {
 public:
  // An encrypted file also opens with the wrong password; see Authenticate.
  bool Open(std::string_view path, std::string_view password);
  // Reads an open stream, which must be seekable, from its start.
  bool Open(const ZEB::CStreamPtr& stream, std::string_view password);
  bool OpenMemory(std::span<const uint8_t> bytes, std::string_view password);
  void Close();

  bool IsEncrypted() const { return static_cast<bool>(m_encryptEntry); }
  // Tries the password as the user's and then as the owner's.
  bool Authenticate(std::string_view password);
  // Whether objects can be read: the file is not encrypted, or a password was right.
  bool IsUnlocked() const { return static_cast<bool>(m_catalog); }

  // The header's, or the catalog's when it has a /Version.
  const PDString& GetHeaderVersion() const { return m_headerVersion; }
  const PDValue& GetCatalog() const { return m_catalog; }
  int32_t GetSize() const { return m_crossReference.GetSize(); }
  bool HasObject(int64_t number) const { return m_crossReference.Find(number).Exists(); }

  // Decrypted. Nothing for an object that is missing or damaged.
  std::optional<PDObj> ReadObject(int64_t number, TStreamData streamData = TStreamData::Read);
  // The value itself, or what it refers to.
  PDValue Resolve(const PDValue& value, TStreamData streamData = TStreamData::Skip);
  // The data of a stream with its filters undone.
  std::optional<PDString> DecodeStream(PDValue stream);

  // What the root of the page tree says.
  int32_t GetPageCount();
  // Finds the pages for GetPageObj, which gives 0 beyond them.
  bool ReadPageTree();
  int32_t GetPageObj(size_t index);

 private:
  struct PDOSObj {
    struct CMember {
      int64_t number;
      int64_t offset;
    };
    std::vector<CMember> members;
    ZEB::CObjectPtr<PDInput> data;
  };

  bool Load(ZEB::CObjectPtr<PDInput> input, std::string_view password);
  bool ReadHeader();
  // The offset after the last "startxref". Nothing, with the error recorded, when it cannot be found or read.
  std::optional<int64_t> FindStartXRef();
  bool ReadTrailer(const PDValue& trailer);
  bool ReadCatalog();
  // With every reference among its entries, and theirs down to `levels` below it, replaced by what it names.
  PDValue ResolveEntries(PDValue dictionary, int levels);
  PDString ReadAt(int64_t position, size_t count);

  bool ReadPageTreeNode(int32_t number, ZEB::CVisitedSet<int64_t>& path);
  bool ReadKids(int32_t number, const PDValue& node, ZEB::CVisitedSet<int64_t>& path);
  bool ReadKid(int32_t parent, const PDValue& kid, ZEB::CVisitedSet<int64_t>& path);
  static bool IsKidReadable(int32_t parent, const PDValue& kid, const ZEB::CVisitedSet<int64_t>& path);

  std::optional<PDObj> ReadFromFile(int64_t number, TStreamData streamData);
  // The number in the object header at the offset that the table gives for `number`; -1 without one.
  int64_t GetNumberAt(int64_t number);
  std::optional<PDObj> ReadCompressed(int64_t number, CLocation location);
  const PDOSObj* GetObjStream(int64_t number);

  ZEB::CObjectPtr<PDInput> m_input;
  PDValue m_encryptEntry;  // Of the trailer: a reference or the dictionary itself.
  int64_t m_headerPosition = 0;
  PDString m_headerVersion;
  CCrossReference m_crossReference;
  std::unordered_map<int64_t, PDOSObj> m_objectStreams;
  size_t m_objectStreamBytes = 0;
  int m_loadDepth = 0;
  std::vector<int32_t> m_pages;
};

}  // namespace PDL
