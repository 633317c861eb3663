// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Support {

// Writes small PDF files from the text of their objects, without using the library. Object 1 is the catalog and
// object 2 the root of the page tree; added objects are numbered from 3.
//
//   CPdfBuilder pdf;
//   const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
//   pdf.AddPage("BT /F 12 Tf 20 100 Td (Hello) Tj ET", "/Font<</F " + font + ">>");
//   const std::string bytes = pdf.Build();
class CPdfBuilder {
 public:
  explicit CPdfBuilder(std::string_view version = "1.7");

  // Each returns a reference to the new object, such as "3 0 R".
  std::string Add(std::string_view body);
  std::string AddStream(std::string_view entries, std::string_view data);
  // The stream of an installed ICC profile of /usr/share/color/icc, such as "Gray.icc", saying that it has
  // `components` components, which need not be the profile's own.
  std::string AddProfile(std::string_view file, int components);
  // The page is 200 by 200 points unless `entries` gives a MediaBox.
  std::string AddPage(std::string_view content = {}, std::string_view resources = {}, std::string_view entries = {});

  // For objects that refer to each other: reserve a reference first, and give the body later.
  std::string Reserve() { return Add("null"); }
  void Set(const std::string& reference, std::string_view body);

  void AddToCatalog(std::string_view entries);
  void AddToTrailer(std::string_view entries);

  std::string Build() const;

  // The body of a stream object, with its Length.
  static std::string Stream(std::string_view entries, std::string_view data);

 private:
  std::string CatalogBody() const;
  std::string PageTreeBody() const;

  std::string m_version;
  std::vector<std::string> m_bodies;  // An empty catalog or page tree body is generated.
  std::vector<std::string> m_pages;
  std::string m_catalogEntries;
  std::string m_trailerEntries;
};

}  // namespace Support
