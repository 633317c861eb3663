// SPDX-License-Identifier: Apache-2.0
#include <pthread.h>

#include <functional>
#include <string>

#include "api/c/interface_fixture.h"
#include "support/memory_conversion.h"

namespace API {
namespace {

// What a Java virtual machine gives each of its threads; the thread checker's frames are several times larger than
// those of the build that a Java program loads, so under it the stack grows in proportion.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kJavaThreadStack = size_t{8} << 20;
#else
constexpr size_t kJavaThreadStack = size_t{1} << 20;
#endif
// At one stack frame per level, 50,000 levels in 1 MiB leave about 20 bytes a frame (1,048,576 /
// 50,000), too little for a real call, so code that recurses once per level overflows. Lowering
// the depth or raising the stack weakens the test.
constexpr int kDepth = 50'000;

// Runs `work` on a thread of its own with the given stack, and waits for it.
void RunOnStack(size_t stackSize, const std::function<void()>& work) {
  pthread_attr_t attributes;
  // A fatal assertion returns from this function only, not from the test, so after a failure here
  // `work` has not run and the caller carries on.
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
  pthread_t thread;
  // The lambda captures nothing, so it converts to the plain function pointer that pthread_create
  // takes; `work` travels through the argument instead.
  const auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // The new thread borrows `work` by address, which stays valid because the join below comes
  // before the return. The const_cast only satisfies the void* parameter; the thread casts back to
  // const.
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

std::string Repeat(std::string_view text, int count) {
  std::string repeated;
  // Reserves the exact final size, such as 5 * 50,000 = 250,000 bytes for "<</A ". `count` must
  // not be negative, since it converts to an unsigned size here.
  repeated.reserve(text.size() * count);
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// Objects that each refer to the next, the last one being `last`; returns the first.
std::string AddChain(Support::CPdfBuilder& pdf, int length, const std::function<std::string(const std::string&)>& link,
                     const std::string& last) {
  // Built from the end backwards, so each link names an object that already has a reference. With
  // length 2 and last "1", the first object added holds 1, the second refers to the first, and the
  // second is returned. Length 0 returns `last` itself.
  std::string next = last;
  for (int i = 0; i < length; ++i) next = pdf.Add(link(next));
  return next;
}

Support::CPdfBuilder OnePage() {
  Support::CPdfBuilder pdf;
  pdf.AddPage("0 0 5 5 re f");
  return pdf;
}

struct CHostileFile {
  const char* name;
  // Deferred so that the test builds the file on its own thread, and the small stack is spent on
  // the conversion alone.
  std::function<std::string()> build;
};

const CHostileFile kHostileFiles[] = {
    {"nested arrays",
     [] {
       Support::CPdfBuilder pdf = OnePage();
       pdf.AddToCatalog("/Deep " + Repeat("[", kDepth) + Repeat("]", kDepth));
       return pdf.Build();
     }},
    {"nested dictionaries",
     [] {
       Support::CPdfBuilder pdf = OnePage();
       pdf.AddToCatalog("/Deep " + Repeat("<</A ", kDepth) + "1" + Repeat(">>", kDepth));
       return pdf.Build();
     }},
    {"a chain of references",
     [] {
       Support::CPdfBuilder pdf = OnePage();
       // Each object is nothing but a reference to the next, so reaching the value 1 means
       // resolving 50,000 objects in turn.
       pdf.AddToCatalog("/Deep " + AddChain(
                                       pdf, kDepth, [](const std::string& next) { return next; }, "1"));
       return pdf.Build();
     }},
    {"forms within forms",
     [] {
       Support::CPdfBuilder pdf;
       const std::string innermost = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 10 10]", "0 0 5 5 re f");
       // Every form draws X, which its own resources bind to the next form inward, so drawing the
       // page descends 5,000 forms to reach the rectangle.
       const std::string outermost = AddChain(
           pdf, 5'000,
           [](const std::string& next) {
             return Support::CPdfBuilder::Stream(
                 "/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<</XObject<</X " + next + ">>>>", "/X Do");
           },
           innermost);
       pdf.AddPage("/X Do", "/XObject<</X " + outermost + ">>");
       return pdf.Build();
     }},
    {"a form that draws itself",
     [] {
       Support::CPdfBuilder pdf;
       // The form's text contains its own reference, so the number has to be reserved before the
       // content can be written.
       const std::string form = pdf.Reserve();
       pdf.Set(form, Support::CPdfBuilder::Stream(
                         "/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<</XObject<</X " + form + ">>>>",
                         "0 0 5 5 re f /X Do"));
       pdf.AddPage("/X Do", "/XObject<</X " + form + ">>");
       return pdf.Build();
     }},
    {"nested content",
     [] {
       Support::CPdfBuilder pdf;
       // The closing operators mirror the opening ones in reverse order, so the content is
       // balanced and depth is its only oddity.
       pdf.AddPage(Repeat("q ", kDepth) + Repeat("/P BMC ", kDepth) + "BT /F 12 Tf " + Repeat("[", kDepth) + "(a)" +
                       Repeat("]", kDepth) + " TJ ET " + Repeat("EMC ", kDepth) + Repeat("Q ", kDepth),
                   "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>");
       return pdf.Build();
     }},
    {"nested outline items",
     [] {
       Support::CPdfBuilder pdf = OnePage();
       const std::string root = pdf.Reserve();
       std::string parent = root;
       std::string first;
       for (int i = 0; i < kDepth; ++i) {
         // The child is reserved before its parent is written, because the parent names it as both
         // first and last. The child then becomes the parent of the next round.
         const std::string item = pdf.Reserve();
         if (first.empty()) first = item;
         pdf.Set(parent, (parent == root ? "<</Type/Outlines/Count 1/First " : "<</Title(x)/Count 1/First ") + item +
                             "/Last " + item + (parent == root ? "" : "/Parent " + parent) + ">>");
         parent = item;
       }
       // The loop leaves the last reserved item without content; this fills it and ends the chain.
       pdf.Set(parent, "<</Title(deepest)>>");
       pdf.AddToCatalog("/Outlines " + root);
       return pdf.Build();
     }},
    {"a nested page tree",
     [] {
       Support::CPdfBuilder pdf;
       const std::string content = pdf.AddStream({}, "0 0 5 5 re f");
       std::string parent = "2 0 R";
       for (int i = 0; i < kDepth; ++i) {
         const std::string node = pdf.Reserve();
         // Each node has a single kid, so the tree is one path of 50,000 levels down to the only
         // page.
         pdf.Set(parent, "<</Type/Pages/Count 1/Kids[" + node + "]" + (i == 0 ? "" : "/Parent " + parent) + ">>");
         parent = node;
       }
       pdf.Set(parent, "<</Type/Page/MediaBox[0 0 10 10]/Contents " + content + "/Parent " + parent + ">>");
       return pdf.Build();
     }},
    {"a nested structure tree",
     [] {
       Support::CPdfBuilder pdf = OnePage();
       const std::string root = pdf.Reserve();
       std::string parent = root;
       for (int i = 0; i < kDepth; ++i) {
         const std::string element = pdf.Reserve();
         pdf.Set(parent,
                 (parent == root ? "<</Type/StructTreeRoot/K " : "<</S/Div/P " + parent + "/K ") + element + ">>");
         parent = element;
       }
       pdf.Set(parent, "<</S/P/P 3 0 R>>");
       pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>");
       return pdf.Build();
     }},
};

// Files that nest far deeper than any real one are converted or refused on a small stack, never with a crash.
TEST(SmallStack, SurvivesDeeplyNestedFiles) {
  for (const CHostileFile& file : kHostileFiles) {
    const std::string pdf = file.build();
    Support::CMemoryConversion result;
    std::string message;
    RunOnStack(kJavaThreadStack, [&] {
      TQuarnelConverter* converter = QuarnelCreateObject();
      result = Support::ConvertToMemory(converter, pdf);
      // The text is copied into `message` before the converter is destroyed, and a null pointer
      // becomes "" because std::string can't be built from null.
      message = QuarnelGetErrorMessageA(converter) ? QuarnelGetErrorMessageA(converter) : "";
      QuarnelDestroyObject(converter);
    });
    // Either outcome passes, but a refusal must carry both a nonzero code and a message. A stack
    // overflow would end the whole process before this line.
    EXPECT_TRUE(result.succeeded || (result.code != 0 && !message.empty())) << file.name;
  }
}

}  // namespace
}  // namespace API
