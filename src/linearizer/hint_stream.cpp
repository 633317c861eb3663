// SPDX-License-Identifier: Apache-2.0
#include "linearizer/hint_stream.h"

#include <algorithm>
#include <bit>

#include "base/bit_writer.h"
#include "base/byte_writer.h"

namespace PDL {
namespace {

using TBase = PDBitStream::TBase;

// Packs the positions and sizes of the written objects into the body of the hint stream. Create
// writes the page offset table, the shared object table and, if there are outlines, a generic
// table for them, one after another into a single buffer. The dictionary records where the second
// and the third begin; the first is at 0. Object lengths come from the placements, and the
// division into pages and shared objects comes from the classified input.
class CHintTables {
 public:
  CHintTables(const PDLInput& input, std::span<const CPlacement> placements)
      : m_input(input), m_placements(placements), m_firstPage(input.GetFirstPageSection()) {}

  PDValue Create() {
    PDValue stream{PDValue::TType::Dictionary};
    const auto beginTable = [&](std::string_view key) {
      stream.table.Set(key, PDValue::FromInt(PDValue::TType::Integer, static_cast<int64_t>(m_data.GetSize())));
    };
    WritePageOffsets();
    beginTable("/S");
    WriteSharedObjects();
    if (const TObjectList& outlines = m_input.GetGroup(TGroup::Outlines); !outlines.empty()) {
      beginTable("/O");
      WriteGeneric(outlines);
    }
    stream.stream = ZEB::AsText(m_data.GetData());
    return stream;
  }

 private:
  uint32_t GetLength(int32_t number) const {
    return static_cast<uint32_t>(m_placements[number].end - m_placements[number].start);
  }
  void Write32(int64_t value) { m_data.WriteUInt(value, 4); }
  void Write16(uint32_t value) { m_data.WriteUInt(value, 2); }

  // Tables F.3 and F.4.
  void WritePageOffsets() {
    constexpr uint32_t kNumeratorBits = 4;
    constexpr uint32_t kDenominator = 8;
    std::vector<uint32_t> objectCounts, lengths, sharedCounts, sharedIds;
    for (const TObjectList& page : m_input.GetPageLists()) {
      // Has to be read before the zeros are appended, which end the emptiness it tests.
      const bool isFirst = objectCounts.empty();
      for (auto* values : {&objectCounts, &lengths, &sharedCounts}) values->push_back(0);
      for (int32_t number : isFirst ? m_firstPage : page) {
        // The first page counts everything in its section as its own, shared or not. A later page
        // with three objects of its own and two shared ones adds 3 to the object counts, 2 to the
        // shared counts and two identifiers.
        if (const PDLInput::CRecord& record = m_input.GetRecord(number); record.isShared && !isFirst) {
          ++sharedCounts.back();
          sharedIds.push_back(record.sharedId);
        } else {
          ++objectCounts.back();
          lengths.back() += GetLength(number);
        }
      }
    }
    const PDBitStream objects(objectCounts, TBase::Least);
    const PDBitStream bytes(lengths, TBase::Least);
    const PDBitStream shared(sharedCounts, TBase::Zero);
    const PDBitStream ids(sharedIds, TBase::Zero);
    const PDBitStream numerators(std::vector<uint32_t>(sharedIds.size()), TBase::Zero, kNumeratorBits);

    Write32(objects.least);
    Write32(m_placements[m_firstPage.front()].start);
    Write16(objects.bits);
    Write32(bytes.least);
    Write16(bytes.bits);
    // Each page's content is said to begin with the page and to take all of it.
    m_data.WriteZeros(4 + 2 + 4);
    for (uint32_t value : {bytes.bits, shared.bits, ids.bits, numerators.bits, kDenominator}) Write16(value);
    // The order is that of the widths in the header. The run of content offsets would come before
    // the last one, but its width is 0 and it takes no bytes.
    for (const PDBitStream* run : {&objects, &bytes, &shared, &ids, &numerators, &bytes}) m_data.WriteBytes(run->bytes);
  }

  // Tables F.5 and F.6. Each object is a group of its own, without a signature.
  void WriteSharedObjects() {
    const TObjectList& sharedList = m_input.GetSharedList();
    std::vector<uint32_t> lengths;
    // The same order in which PDLInput::Classify hands out shared identifiers, so that an
    // identifier is an index into this table.
    for (int32_t number : m_firstPage) lengths.push_back(GetLength(number));
    for (int32_t number : sharedList) lengths.push_back(GetLength(number));
    const PDBitStream bytes(lengths, TBase::Least);

    const CPlacement first = sharedList.empty() ? CPlacement() : m_placements[sharedList.front()];
    for (int64_t value : {int64_t{first.number}, first.start, std::ssize(m_firstPage), std::ssize(lengths)})
      Write32(value);
    // The object counts of the groups have a width of 0, so no run for them follows.
    Write16(0);
    Write32(bytes.least);
    Write16(bytes.bits);
    m_data.WriteBytes(bytes.bytes);
    // One zero bit per entry says that it has no signature, rounded up to whole bytes: 10 entries
    // take 2.
    m_data.WriteZeros((lengths.size() + 7) / 8);
  }

  // Table F.9.
  void WriteGeneric(const TObjectList& group) {
    // One number, one start and one length describe the whole group, so its objects must have been
    // written together and in this order.
    const CPlacement& first = m_placements[group.front()];
    for (int64_t value :
         {int64_t{first.number}, first.start, std::ssize(group), m_placements[group.back()].end - first.start}) {
      Write32(value);
    }
  }

  const PDLInput& m_input;
  std::span<const CPlacement> m_placements;
  TObjectList m_firstPage;
  ZEB::CByteWriter m_data;
};

}  // namespace

// The values 5, 9 and 12 with base Least give least 5 and the differences 0, 4 and 7, in 3 bits
// each. Equal values need 0 bits. Without values everything stays 0, even a width that was asked
// for.
PDBitStream::PDBitStream(std::span<const uint32_t> values, TBase base, std::optional<uint32_t> width) {
  if (values.empty()) return;
  least = base == TBase::Least ? std::ranges::min(values) : 0;
  bits = width.value_or(std::bit_width(std::ranges::max(values) - least));
  ZEB::CBitWriter writer;
  for (uint32_t value : values) writer.WriteBits(value - least, bits);
  bytes = writer.TakeData();
}

// The input must have been classified and have a page, since the first page's section is read at
// once.
PDValue CreateHintStream(const PDLInput& input, std::span<const CPlacement> placements) {
  return CHintTables(input, placements).Create();
}

}  // namespace PDL
