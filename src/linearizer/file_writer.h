// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "linearizer/file.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"
#include "streams/stream.h"

namespace PDL {

// Writes PDF syntax in short lines, to a file or to memory. A failed write is sticky and shows in GetLastError and
// Close, so the single writing functions have no results.
class PDFileWriter : public PDFile {
 public:
  virtual ~PDFileWriter() = default;

  bool Create(std::string_view path);
  // Writes into an open stream, which must be seekable and empty.
  bool Create(const ZEB::CStreamPtr& stream);
  void CreateMemory();
  // Completes the file. A file in memory stays available.
  bool Close();
  std::span<const uint8_t> GetMemory() const;

  void SetPermissions(uint32_t bits) { m_security.SetPermissions(bits); }
  void SetEncryptionLevel(int level) { m_security.SetEncryptionLevel(level); }
  // Take the user's and the owner's password.
  void TryPassword(std::string_view password) { m_security.SetUserPassword(password, m_fileId[0]); }
  void TryPasswordFallback(std::string_view password) { m_security.SetOwnerPassword(password, m_fileId[0]); }

  // Output numbers count from 1. An input number gets the next free one when it is first asked for; 0 stays 0.
  int32_t NewObjNum() { return m_nextNumber++; }
  int32_t RefNum(int64_t inputNumber);

  // `object` has an output number; the references in it name input objects. False if the number has been written.
  bool Write(PDObj object);
  // For a file in plain order, whose page tree and catalog Close writes. These take output numbers.
  void WritePage(PDObj page);
  void AddThread(int32_t number) { m_threadList.push_back(number); }
  PDAttrTable& GetCatalogEntries() { return m_catalog.table; }

 protected:
  void WriteBytes(std::string_view bytes);
  void NewLine();
  void WriteToken(std::string_view text);
  // Tokens, of which the integers are written in decimal, and a line end.
  template <class... Tokens>
  void WriteLine(const Tokens&... tokens) {
    (WriteToken(tokens), ...);
    NewLine();
  }
  void WriteToken(int64_t number) { WriteToken(std::to_string(number)); }
  static PDString Reference(int32_t number) { return std::to_string(number) + " 0 R"; }

  void WriteHeader(std::string_view version);
  bool BeginObj(int32_t number);
  void EndObj();
  void WriteValue(const PDValue& value);
  void WriteStreamData(std::string_view bytes);
  void WriteEncryptDict();

  // The entries of the objects from `first` up to but not including `end`.
  enum class TMissingEntry { Free, Pending };
  void WriteXRefEntries(int32_t first, int32_t end, TMissingEntry missing);
  void WriteTrailerReferences();
  // The identifier, and all that follows it in a trailer.
  void WriteEnd(int64_t crossReferencePosition);

  int64_t Tell() const { return m_position; }
  void Seek(int64_t position);
  // While measuring, writes only move the position. Afterwards it is back where it was.
  void SetMeasure(bool isMeasuring);
  int32_t GetNextNumber() const { return m_nextNumber; }

  virtual void WriteContents();
  virtual void WriteXRef();

 private:
  struct CTreeNode {
    int32_t number;
    int32_t pageCount;
  };

  void BeginWrite(ZEB::CStreamPtr target);
  void Flush();
  void WriteFileId();
  void WriteDict(const PDAttrTable& table);
  void WriteDictOnLines(const PDAttrTable& table);
  int64_t GetOffset(int32_t number) const { return number < std::ssize(m_index) ? m_index[number] : 0; }
  int32_t WritePageTree();
  int32_t WritePagesNode(int32_t number, std::span<const CTreeNode> kids, int32_t parent);

  ZEB::CStreamPtr m_target;
  ZEB::CObjectPtr<ZEB::CMemoryStream> m_memory;
  // A file that Create(path) made, which Close puts in its place.
  ZEB::CObjectPtr<ZEB::CFileStream> m_file;
  PDString m_pending;  // Written, and held until it is passed on.
  int64_t m_position = 0;
  std::optional<int64_t> m_measuringFrom;
  size_t m_lineLength = 0;

  int32_t m_nextNumber = 1;
  std::vector<int32_t> m_renumber;  // By input number.
  std::vector<int64_t> m_index;     // Offsets by output number; 0 until written.
  std::vector<CTreeNode> m_outPages;
  std::vector<int32_t> m_leafNodes;
  std::vector<int32_t> m_threadList;
};

}  // namespace PDL
