// SPDX-License-Identifier: Apache-2.0
#include "pdf_writer.h"

#include <cstdio>

namespace Bench {

// Writes objects to the stream as they come and remembers only where each began, for the table
// that Finish writes. Slot 0 of the offsets stands for the head of the free list, so real numbers
// start at 1. Positions come from tellp, so the stream must support it and start at 0.
CPdfWriter::CPdfWriter(std::ostream& out) : m_out(out), m_offsets(1) { m_out << "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"; }

int CPdfWriter::Reserve() {
  m_offsets.push_back(0);
  return static_cast<int>(m_offsets.size() - 1);
}

void CPdfWriter::Begin(int number) {
  m_offsets[number] = static_cast<uint64_t>(m_out.tellp());
  m_out << number << " 0 obj\n";
}

void CPdfWriter::Write(int number, std::string_view body) {
  Begin(number);
  m_out << body << "\nendobj\n";
}

int CPdfWriter::Add(std::string_view body) {
  const int number = Reserve();
  Write(number, body);
  return number;
}

// The length goes out before the data, so the pieces appended must add up to exactly that.
void CPdfWriter::BeginStream(int number, std::string_view entries, uint64_t length) {
  Begin(number);
  m_out << "<<" << entries << "/Length " << length << ">>\nstream\n";
}

void CPdfWriter::EndStream() { m_out << "\nendstream\nendobj\n"; }

int CPdfWriter::AddStream(std::string_view entries, std::string_view data) {
  const int number = Reserve();
  BeginStream(number, entries, data.size());
  Append(data);
  EndStream();
  return number;
}

bool CPdfWriter::Finish(int catalog) {
  const uint64_t start = static_cast<uint64_t>(m_out.tellp());
  m_out << "xref\n0 " << m_offsets.size() << "\n0000000000 65535 f \n";
  char entry[24];
  for (size_t number = 1; number < m_offsets.size(); ++number) {
    // Each entry must be exactly 20 bytes, the space before the line break included, because
    // readers find an entry by multiplying.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(m_offsets[number]));
    m_out << entry;
  }
  m_out << "trailer\n<</Size " << m_offsets.size() << "/Root " << Reference(catalog) << ">>\nstartxref\n"
        << start << "\n%%EOF\n";
  m_out.flush();
  m_lastSection = start;
  return static_cast<bool>(m_out);
}

// Needs the section start that Finish stored, since Prev links back to it. The object number
// already exists, so Size stays the same.
bool CPdfWriter::Update(int number, std::string_view body, int catalog) {
  const uint64_t object = static_cast<uint64_t>(m_out.tellp());
  m_out << number << " 0 obj\n" << body << "\nendobj\n";
  const uint64_t section = static_cast<uint64_t>(m_out.tellp());
  char entry[24];
  std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(object));
  m_out << "xref\n"
        << number << " 1\n"
        << entry << "trailer\n<</Size " << m_offsets.size() << "/Root " << Reference(catalog) << "/Prev "
        << m_lastSection << ">>\nstartxref\n"
        << section << "\n%%EOF\n";
  m_lastSection = section;
  return static_cast<bool>(m_out);
}

}  // namespace Bench
