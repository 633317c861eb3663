// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Bench {

// Writes a PDF file object by object to a stream, so that a document of any size is generated in little memory. The
// objects may come in any order; the catalog is given last, to Finish.
//
//   CPdfWriter pdf(out);
//   const int page = pdf.Reserve();
//   pdf.Write(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>");
//   pdf.Finish(pdf.Add("<</Type/Catalog/Pages 2 0 R>>"));
class CPdfWriter {
 public:
  explicit CPdfWriter(std::ostream& out);

  // An object number whose body is written later.
  int Reserve();
  void Write(int number, std::string_view body);
  int Add(std::string_view body);

  // A stream of `length` bytes, given in any number of pieces to Append; EndStream closes it.
  void BeginStream(int number, std::string_view entries, uint64_t length);
  void Append(std::string_view data) { m_out.write(data.data(), static_cast<std::streamsize>(data.size())); }
  void EndStream();
  int AddStream(std::string_view entries, std::string_view data);

  // Writes the cross-reference table and trailer. False if any write failed.
  bool Finish(int catalog);
  // After Finish, appends an incremental update that gives object `number` the new body.
  bool Update(int number, std::string_view body, int catalog);

  static std::string Reference(int number) { return std::to_string(number) + " 0 R"; }

 private:
  void Begin(int number);

  std::ostream& m_out;
  std::vector<uint64_t> m_offsets;  // by object number; 0 for those not written yet
  uint64_t m_lastSection = 0;
};

}  // namespace Bench
