// SPDX-License-Identifier: Apache-2.0
#include "base/object.h"

#include <gmock/gmock.h>

#include <thread>
#include <vector>

#include "trace_capture.h"

namespace ZEB {
namespace {

using testing::HasSubstr;

// Counts how many of its instances exist, so that the tests below can tell when the last pointer
// to one lets go. The pointer tests watch this number together with the reference count, through
// casts, self-assignment and chains of nodes. The remaining tests check what a plain object traces
// when its count goes wrong, and that the thread-safe kind keeps its count under contention.
struct CNode : CObject {
  explicit CNode(int& alive) : alive(alive) { ++alive; }
  ~CNode() override { --alive; }

  int& alive;
  CObjectPtr<CNode> next;
};

TEST(ObjectPtr, LastHolderDeletes) {
  int alive = 0;
  CObjectPtr<CNode> node = MakeObject<CNode>(alive);
  CObjectPtr<CObject> base = node;
  EXPECT_EQ(node->GetRefCount(), 2);
  // The pointer made by the cast is gone after this line, so two holders remain.
  EXPECT_EQ(DynamicCast<CNode>(base), node);
  node.Release();
  EXPECT_EQ(alive, 1);
  base = nullptr;
  EXPECT_EQ(alive, 0);
}

TEST(ObjectPtr, SurvivesAssignmentFromItselfOrItsObject) {
  int alive = 0;
  CObjectPtr<CNode> node = MakeObject<CNode>(alive);
  node->next = MakeObject<CNode>(alive);
  CObjectPtr<CNode>& alias = node;
  node = alias.Get();
  node = std::move(alias);
  EXPECT_EQ(alive, 2);
  // The new value lies inside the object that is being let go, so it must be secured before the
  // old node is deleted.
  node = node->next;
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(node->GetRefCount(), 1);
}

TEST(ObjectPtr, SmallValuesAreEmpty) { EXPECT_FALSE(CObjectPtr<CObject>(reinterpret_cast<CObject*>(4095))); }

TEST(Object, TracesAnomaliesAndCarriesOn) {
  const Support::CTraceCapture trace;
  {
    CObject object;
    object.Release();
    EXPECT_FALSE(object.IsValid());
    // From -1, three more references bring the count to 2, which is traced when the object dies
    // still held.
    for (int i = 0; i < 3; ++i) object.AddRef();
    // A copy starts with no holders, whatever the count of its source.
    EXPECT_EQ(CObject(object).GetRefCount(), 0);
  }
  EXPECT_THAT(trace.Read(), HasSubstr("ZEB Object,\"m_nRefCount == -1\""));
  EXPECT_THAT(trace.Read(), HasSubstr("IsValid() not implemented."));
  EXPECT_THAT(trace.Read(), HasSubstr("m_nRefCount == 2"));
}

TEST(ThreadSafeObject, LosesNoCount) {
  const auto object = MakeObject<CThreadSafeObject>();
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] { std::vector<CObjectPtr<CObject>> holders(100'000, object); });
  }
  // Destroying the threads joins them, so the count is read when their holders are gone.
  threads.clear();
  EXPECT_EQ(object->GetRefCount(), 1);
}

}  // namespace
}  // namespace ZEB
