// SPDX-License-Identifier: Apache-2.0
// The time of converting a tagged document whose pages each hold links, every page and every link with a key of its
// own in the ParentTree, for each shape that writers give that tree: all keys in the root's one array, a few long
// leaves, and a deep tree of short leaves with and without Limits. Prints the processor time for each, which grows
// with the keys, not with their square.
//
//   bench_parent_trees [--pages=100,200,400] [--links=50]    the pages of each document, and the links of a page

#include <quarnel/quarnel.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/measure.h"
#include "support/options.h"
#include "support/pdf_writer.h"

namespace {

using Bench::CPdfWriter;

// The two deep shapes have the same nodes and differ only in the Limits entries, so the gap
// between their times is the cost of a reader having no key ranges to go by.
enum class Shape { OneArray, FewLeaves, Deep, DeepWithoutLimits };

// The names are padded to one width so that the printed columns line up; main takes the shapes in
// this order.
constexpr struct {
  Shape shape;
  const char* name;
} kShapes[] = {
    {Shape::OneArray, "one array          "},
    {Shape::FewLeaves, "four leaves        "},
    {Shape::Deep, "deep               "},
    {Shape::DeepWithoutLimits, "deep without Limits"},
};

// With the default 50 links, 100 pages give 5100 keys: 160 leaves of up to 32, then 20 nodes, then
// 3, then the root.
constexpr int kKeysPerShortLeaf = 32;
constexpr int kKidsPerNode = 8;

// A written node of the tree: its object number and the first and last key below it, both
// inclusive, which the level above needs for its own Limits.
struct CNode {
  int number;
  int lower;
  int upper;
};

// The tree over the values of keys 0, 1, 2 and so on; returns the object number of its root.
int WriteParentTree(CPdfWriter& pdf, const std::vector<std::string>& values, Shape shape) {
  const int keys = static_cast<int>(values.size());
  // Rounding up keeps the long leaves to four at most: 5100 keys give 1275 each, while 5 keys give
  // 2 each and so three leaves.
  const int perLeaf = shape == Shape::OneArray ? keys : shape == Shape::FewLeaves ? (keys + 3) / 4 : kKeysPerShortLeaf;
  const bool hasLimits = shape != Shape::DeepWithoutLimits;
  const auto limits = [&](int lower, int upper) {
    return hasLimits ? "/Limits[" + std::to_string(lower) + ' ' + std::to_string(upper) + "]" : std::string();
  };
  std::vector<CNode> level;
  // Leaves are cut in ascending key order, the last taking what is left: keys 5088 to 5099 for
  // 5100 keys in short leaves. The values must not be empty, as the return below needs at least
  // one node.
  for (int first = 0; first < keys; first += perLeaf) {
    const int last = std::min(first + perLeaf, keys) - 1;
    std::string numbers;
    for (int key = first; key <= last; ++key) numbers += std::to_string(key) + ' ' + values[key] + ' ';
    // A root carries no Limits, and a leaf that holds every key is itself the root; the loop below
    // then does not run.
    const bool isRoot = first == 0 && last == keys - 1;
    level.push_back(
        {pdf.Add("<<" + (isRoot ? std::string() : limits(first, last)) + "/Nums[" + numbers + "]>>"), first, last});
  }
  // Each pass groups the nodes of one level under new parents until one remains. Four long leaves
  // need one pass, as their parent takes the whole level.
  while (level.size() > 1) {
    std::vector<CNode> above;
    const int perNode = shape == Shape::FewLeaves ? static_cast<int>(level.size()) : kKidsPerNode;
    for (size_t first = 0; first < level.size(); first += perNode) {
      const size_t end = std::min(first + perNode, level.size());
      std::string kids;
      for (size_t i = first; i < end; ++i) kids += CPdfWriter::Reference(level[i].number) + ' ';
      const bool isRoot = first == 0 && end == level.size();
      // Kids are in key order, so the first one's lower and the last one's upper span the node.
      // The number stays 0 here, since the object gets its own only when added.
      const CNode node = {0, level[first].lower, level[end - 1].upper};
      above.push_back(
          {pdf.Add("<<" + (isRoot ? std::string() : limits(node.lower, node.upper)) + "/Kids[" + kids + "]>>"),
           node.lower, node.upper});
    }
    level = std::move(above);
  }
  return level.front().number;
}

// A key is an index into values, each page's followed by those of its links: with 50 links, page 0
// has key 0 and its links 1 to 50, and page 1 has key 51.
std::string MakeDocument(int pageCount, int linksPerPage, Shape shape) {
  std::ostringstream out;
  CPdfWriter pdf(out);
  // These three are referred to before their contents are known, so their numbers are reserved now
  // and the objects written after the loop.
  const int pages = pdf.Reserve();
  const int root = pdf.Reserve();
  const int document = pdf.Reserve();
  const std::string font = CPdfWriter::Reference(pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"));
  std::vector<std::string> values;
  std::string pageKids;
  std::string elements;
  for (int index = 0; index < pageCount; ++index) {
    const int page = pdf.Reserve();
    const std::string pageReference = CPdfWriter::Reference(page);
    const int paragraph =
        pdf.Add("<</Type/StructElem/S/P/P " + CPdfWriter::Reference(document) + "/Pg " + pageReference + "/K 0>>");
    elements += CPdfWriter::Reference(paragraph) + ' ';
    const int key = static_cast<int>(values.size());
    // A page's value is an array indexed by marked-content number, here just MCID 0, whereas a
    // link's value below is a plain reference to its element.
    values.push_back("[" + CPdfWriter::Reference(paragraph) + "]");
    std::string annots;
    for (int link = 0; link < linksPerPage; ++link) {
      // Ten links to a row: the 50th, link 49, has its corner at 262, 115 and ends at 288, 135,
      // inside the page and below its line of text.
      const int x = 10 + link % 10 * 28;
      const int y = 15 + link / 10 * 25;
      // The annotation and its structure element refer to each other, so one number has to exist
      // before either is written.
      const int annotation = pdf.Reserve();
      const int element =
          pdf.Add("<</Type/StructElem/S/Link/Alt(link)/P " + CPdfWriter::Reference(document) + "/Pg " + pageReference +
                  "/K<</Type/OBJR/Obj " + CPdfWriter::Reference(annotation) + "/Pg " + pageReference + ">>>>");
      // StructParent takes the size of values before the element is appended, which is exactly the
      // index it then gets; appending first would shift every link's key by one.
      pdf.Write(annotation, "<</Type/Annot/Subtype/Link/F 4/Border[0 0 0]/Rect[" + std::to_string(x) + ' ' +
                                std::to_string(y) + ' ' + std::to_string(x + 26) + ' ' + std::to_string(y + 20) +
                                "]/StructParent " + std::to_string(values.size()) + "/Dest[" + pageReference +
                                "/Fit]>>");
      elements += CPdfWriter::Reference(element) + ' ';
      values.push_back(CPdfWriter::Reference(element));
      annots += CPdfWriter::Reference(annotation) + ' ';
    }
    const int content =
        pdf.AddStream("", "/P<</MCID 0>>BDC BT/F1 12 Tf 20 260 Td(Page " + std::to_string(index) + ")Tj ET EMC");
    pdf.Write(page, "<</Type/Page/Parent " + CPdfWriter::Reference(pages) +
                        "/MediaBox[0 0 300 300]/Resources<</Font<<"
                        "/F1 " +
                        font + ">>>>/Contents " + CPdfWriter::Reference(content) + "/StructParents " +
                        std::to_string(key) + "/Annots[" + annots + "]>>");
    pageKids += pageReference + ' ';
  }
  pdf.Write(pages, "<</Type/Pages/Count " + std::to_string(pageCount) + "/Kids[" + pageKids + "]>>");
  pdf.Write(document, "<</Type/StructElem/S/Document/P " + CPdfWriter::Reference(root) + "/K[" + elements + "]>>");
  // The tree can be built only now, when every page and link has added its value.
  const int tree = WriteParentTree(pdf, values, shape);
  // The next free key is one past the greatest in use, which is the count of values.
  pdf.Write(root, "<</Type/StructTreeRoot/K " + CPdfWriter::Reference(document) + "/ParentTree " +
                      CPdfWriter::Reference(tree) + "/ParentTreeNextKey " + std::to_string(values.size()) + ">>");
  const int catalog = pdf.Add("<</Type/Catalog/Pages " + CPdfWriter::Reference(pages) + "/StructTreeRoot " +
                              CPdfWriter::Reference(root) + "/MarkInfo<</Marked true>>/Lang(en)>>");
  return pdf.Finish(catalog) ? out.str() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> pages = {100, 200, 400};
  std::vector<int> links = {50};
  // Several page counts may be given but only one link count, since every document is made with
  // the same number of links.
  if (!Bench::ReadCountOptions(argc, argv, {{"--pages=", &pages}, {"--links=", &links}}) || links.size() != 1) {
    std::fputs("usage: bench_parent_trees [--pages=100,200,400] [--links=50]\n", stderr);
    return 2;
  }
  QuarnelInitialize();
  std::printf("load average %s\n", Bench::LoadAverage().c_str());
  bool converted = true;
  for (const auto& [shape, name] : kShapes) {
    // The conversion stands before the && so that a failure is remembered without skipping the
    // remaining documents.
    for (const int count : pages)
      converted = Bench::MeasureConversion(name, count, MakeDocument(count, links.front(), shape)) && converted;
  }
  QuarnelUnInitialize();
  return converted ? 0 : 1;
}
