// SPDX-License-Identifier: Apache-2.0
// Article threads and their rings of beads (ISO 32000-1, 12.4.3).

#include <vector>

#include "converter/rules/open_object.h"
#include "converter/rules/role_rules.h"

namespace PDF {
namespace {

// A bead names its thread, which names a bead. Threads therefore wait their turn, and the walk needs no recursion.
class CThreadCopier {
 public:
  explicit CThreadCopier(CConverter& converter) : m_converter(converter) {}

  // Maps the thread before any of its entries is copied and queues it only the first time, so a
  // later bead that names it gets the same object back. That object stays unfilled until
  // CopyWaitingThreads runs.
  CObjectPtr RequestThread(const CObjectPtr& thread) {
    if (!thread.IsDictionary()) return {};
    const CMappedObject mapped = MapToOutput(m_converter, thread);
    if (mapped.isNew) m_waiting.push_back({thread, COpenObject(m_converter, mapped.object)});
    return mapped.object;
  }

  CObjectPtr CopyBeads(const CObjectPtr& start) {
    if (!start.IsDictionary()) return {};
    const CMappedObject entry = MapToOutput(m_converter, start);
    if (!entry.isNew) return entry.object;

    // The first bead stays open until the ring has come round to it.
    COpenObject first = CopyBead(start, entry.object);
    COpenObject last;
    // With beads A, B and C in a ring, B and C are copied in turn. The N of C then maps to A,
    // which is no longer new: C gets A as its N, A gets C as its V, and the walk ends.
    for (CObjectPtr bead = start["N"]; bead.IsDictionary(); bead = bead["N"]) {
      const CMappedObject mapped = MapToOutput(m_converter, bead);
      const CObjectPtr previous = last.Get() ? last.Get() : first.Get();
      previous.AddEntry("N", mapped.object);
      if (!mapped.isNew) {
        // A chain that runs into a bead other than its first also ends here, but leaves the V of
        // that bead alone.
        if (mapped.object == first.Get()) first.Set("V", previous);
        break;
      }
      COpenObject next = CopyBead(bead, mapped.object);
      next.Set("V", previous);
      last.Close();
      last = std::move(next);
    }
    last.Close();
    first.Close();
    return entry.object;
  }

  void CopyWaitingThreads() {
    while (!m_waiting.empty()) {
      auto [source, target] = std::move(m_waiting.back());
      // Taken off the list before its entries are copied, as CopyBeads may reach further threads
      // and add them; the loop then picks those up too.
      m_waiting.pop_back();
      for (const auto& [key, value] : source.Entries()) {
        target.Set(key, key == "F" ? CopyBeads(value) : m_converter.TraverseUnderKey(value, RoleNone));
      }
      target.Close();
    }
  }

 private:
  COpenObject CopyBead(const CObjectPtr& source, const CObjectPtr& object) {
    COpenObject bead(m_converter, object);
    for (const auto& [key, value] : source.Entries()) {
      // CopyBeads sets both links as it walks the ring.
      if (key != "N" && key != "V")
        bead.Set(key, key == "T" ? RequestThread(value) : m_converter.TraverseUnderKey(value, RoleNone));
    }
    return bead;
  }

  CConverter& m_converter;
  std::vector<std::pair<CObjectPtr, COpenObject>> m_waiting;
};

}  // namespace

CObjectPtr CopyThread(CConverter& converter, const CObjectPtr& thread) {
  CThreadCopier copier(converter);
  CObjectPtr copy = copier.RequestThread(thread);
  copier.CopyWaitingThreads();
  return copy;
}

CObjectPtr CopyBeadChain(CConverter& converter, const CObjectPtr& bead) {
  CThreadCopier copier(converter);
  CObjectPtr copy = copier.CopyBeads(bead);
  copier.CopyWaitingThreads();
  return copy;
}

}  // namespace PDF
