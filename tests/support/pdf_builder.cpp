// SPDX-License-Identifier: Apache-2.0
#include "support/pdf_builder.h"

#include <iomanip>
#include <sstream>

#include "support/files.h"

namespace Support {

// The two empty bodies hold the places of objects 1 and 2 until Build fills them, so the first Add
// returns "3 0 R".
CPdfBuilder::CPdfBuilder(std::string_view version) : m_version(version), m_bodies(2) {}

std::string CPdfBuilder::Add(std::string_view body) {
  m_bodies.emplace_back(body);
  // Object n stands at index n - 1, so the size after appending is the new object's number.
  return std::to_string(m_bodies.size()) + " 0 R";
}

std::string CPdfBuilder::AddStream(std::string_view entries, std::string_view data) {
  return Add(Stream(entries, data));
}

std::string CPdfBuilder::AddProfile(std::string_view file, int components) {
  return AddStream("/N " + std::to_string(components), ReadFile("/usr/share/color/icc/" + std::string(file)));
}

std::string CPdfBuilder::AddPage(std::string_view content, std::string_view resources, std::string_view entries) {
  std::ostringstream page;
  // The content stream is added while the page is being written and so gets the lower number: in a
  // fresh builder it is object 3 and the page object 4.
  page << "<</Type/Page/Parent 2 0 R/Contents " << AddStream({}, content) << "/Resources<<" << resources << ">>";
  if (entries.find("/MediaBox") == std::string_view::npos) page << "/MediaBox[0 0 200 200]";
  page << entries << ">>";
  return m_pages.emplace_back(Add(page.str()));
}

void CPdfBuilder::Set(const std::string& reference, std::string_view body) {
  // stoul stops at the space, so "3 0 R" gives index 2; at throws for an object that was never
  // added.
  m_bodies.at(std::stoul(reference) - 1) = body;
}

void CPdfBuilder::AddToCatalog(std::string_view entries) { m_catalogEntries += entries; }

void CPdfBuilder::AddToTrailer(std::string_view entries) { m_trailerEntries += entries; }

std::string CPdfBuilder::Stream(std::string_view entries, std::string_view data) {
  std::ostringstream body;
  // Length counts the data alone, without the newline put before endstream.
  body << "<<" << entries << "/Length " << data.size() << ">>\nstream\n" << data << "\nendstream";
  return body.str();
}

std::string CPdfBuilder::CatalogBody() const { return "<</Type/Catalog/Pages 2 0 R" + m_catalogEntries + ">>"; }

std::string CPdfBuilder::PageTreeBody() const {
  std::string body = "<</Type/Pages/Count " + std::to_string(m_pages.size()) + "/Kids[";
  for (const std::string& page : m_pages) body += page + ' ';
  return body + "]>>";
}

std::string CPdfBuilder::Build() const {
  // Working on a copy leaves the builder as it was, so more can be added and Build called again. A
  // catalog or page tree given through Set is not empty and is kept as it stands.
  std::vector<std::string> bodies = m_bodies;
  if (bodies[0].empty()) bodies[0] = CatalogBody();
  if (bodies[1].empty()) bodies[1] = PageTreeBody();

  std::ostringstream file;
  std::ostringstream table;
  file << "%PDF-" << m_version << "\n%\xE2\xE3\xCF\xD3\n";
  table << "xref\n0 " << bodies.size() + 1 << "\n0000000000 65535 f \n";
  for (size_t i = 0; i < bodies.size(); ++i) {
    // The offset is noted before the object is written. Ten digits and the fixed rest make the 20
    // bytes that each entry of the table must have.
    table << std::setw(10) << std::setfill('0') << file.tellp() << " 00000 n \n";
    file << i + 1 << " 0 obj\n" << bodies[i] << "\nendobj\n";
  }

  const auto tableOffset = file.tellp();
  file << table.str() << "trailer\n<</Size " << bodies.size() + 1 << "/Root 1 0 R";
  // The default identifier is constant, so equal input gives equal bytes; it gives way to one from
  // AddToTrailer.
  if (m_trailerEntries.find("/ID") == std::string::npos) file << "/ID[(0123456789abcdef)(0123456789abcdef)]";
  file << m_trailerEntries << ">>\nstartxref\n" << tableOffset << "\n%%EOF\n";
  return file.str();
}

}  // namespace Support
