// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/file/object_maps.h"

#include <algorithm>
#include <new>

#include "base/trace.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/trace_components.h"

namespace PDF {
namespace {

// Keeps, for a file that receives copies, which of its own object numbers stands for each object
// number of an input file. AddInputFile must register the pair of files before a number can be
// mapped between them. MapObject then creates an object where there is none to reuse, while
// FindMappedObject only looks. Unregister dissolves the pairs on both sides, so that neither file
// keeps a pointer to the other.
CObjectMap* FindMapOrTrace(CObjectMaps& maps, const CFile* input, int inputNumber) {
  CObjectMap* map = maps.Find(input);
  if (!input) {
    ZEB::TraceError(kFileComponent, "Invalid file.");
  } else if (inputNumber < 1) {
    ZEB::TraceError(kFileComponent, "Invalid object number %d.", inputNumber);
    return nullptr;
  } else if (!map) {
    ZEB::TraceError(kFileComponent, "Input file not found.");
  }
  return map;
}

}  // namespace

int CObjectMap::Get(int inputNumber) const {
  // Number 5000 falls into block 2, slot 904. The number must not be negative.
  const size_t index = inputNumber / kBlockSize;
  return index < m_blocks.size() && m_blocks[index] ? (*m_blocks[index])[inputNumber % kBlockSize] : 0;
}

void CObjectMap::Set(int inputNumber, int number) {
  const size_t index = inputNumber / kBlockSize;
  try {
    if (index >= m_blocks.size()) m_blocks.resize(index + 1);
    // make_unique zeroes the block, so slots not yet written read as having no copy.
    if (!m_blocks[index]) m_blocks[index] = std::make_unique<Block>();
  } catch (const std::bad_alloc&) {
    ZEB::TraceError("PDF Obj Map", "Failed to allocate object map of size %d.", inputNumber + 1);
    throw ZEB::GetOutOfMemoryError();
  }
  (*m_blocks[index])[inputNumber % kBlockSize] = number;
}

CObjectMap* CObjectMaps::Find(const CFile* input) {
  const auto found = std::ranges::find(inputs, input, &Input::file);
  // Points into the vector, so adding or removing an input can leave it dangling.
  return found == inputs.end() ? nullptr : &found->map;
}

// Each side knows the other, so that whichever closes first can undo the registration.
bool CFile::AddInputFile(CFile* input) {
  if (!input || m_objectMaps->Find(input)) return true;
  m_objectMaps->inputs.push_back({input, {}});
  input->m_objectMaps->outputs.push_back(this);
  return true;
}

bool CFile::AddOutputFile(CFile* output) { return !output || output->AddInputFile(this); }

void CFile::RemoveInputFile(CFile* input) {
  // The map goes with its entry. An input that was not registered, null included, is not
  // dereferenced.
  if (std::erase_if(m_objectMaps->inputs, [input](const auto& entry) { return entry.file == input; }) != 0) {
    std::erase(input->m_objectMaps->outputs, this);
  }
}

void CFile::RemoveOutputFile(CFile* output) {
  if (std::ranges::count(m_objectMaps->outputs, output) != 0) output->RemoveInputFile(this);
}

void CFile::Unregister() {
  while (!m_objectMaps->inputs.empty()) RemoveInputFile(m_objectMaps->inputs.back().file);
  while (!m_objectMaps->outputs.empty()) RemoveOutputFile(m_objectMaps->outputs.back());
}

CMappedObject CFile::MapObject(CFile* input, int inputNumber, ObjectStreamGroup group) {
  CObjectMap* map = FindMapOrTrace(*m_objectMaps, input, inputNumber);
  if (!map) return {};
  // Where the table gives no object for a recorded number, a new one is created below and its
  // number replaces the old.
  if (const int number = map->Get(inputNumber); number != 0) {
    if (CObjectPtr object = m_xref->GetEntryObject(number)) return {std::move(object)};
  }
  const CObjectPtr object = CreateIndirectObject(0, 0, group);
  map->Set(inputNumber, object.GetObjNumber());
  return {object, static_cast<bool>(object)};
}

CObjectPtr CFile::FindMappedObject(CFile* input, int inputNumber) {
  const CObjectMap* map = FindMapOrTrace(*m_objectMaps, input, inputNumber);
  const int number = map ? map->Get(inputNumber) : 0;
  return number == 0 ? CObjectPtr() : m_xref->GetEntryObject(number);
}

void CFile::SetMappedObject(CFile* input, int inputNumber, int number) {
  // Unlike MapObject, this passes over an unregistered file or a number below 1 without a trace
  // message.
  if (CObjectMap* map = m_objectMaps->Find(input); map && inputNumber > 0) map->Set(inputNumber, number);
}

void CFile::ClearMappedObject(const CObjectPtr& inputObject) {
  // 0 reads as no copy, so the next MapObject for this number creates a new object.
  SetMappedObject(inputObject.GetFile(), inputObject.GetObjNumber(), 0);
}

}  // namespace PDF
