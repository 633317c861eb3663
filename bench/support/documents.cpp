// SPDX-License-Identifier: Apache-2.0
#include "documents.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

#include "pdf_writer.h"

// After <cstdio>, which it needs.
#include <jpeglib.h>

namespace Bench {
namespace {

using std::to_string;

// Builds PDF files for the benchmarks, written as literal PDF text. Each Add function writes its
// objects through the CPdfWriter inside a CDocument, and objects that refer to each other get
// their numbers from Reserve before either body is written. CDocument gathers the kids of the root
// page tree node, and Finish writes that node, the catalog and the cross-reference table. Builders
// that need entries in the catalog return them as text, which MakeDocument hands to Finish. The
// picture documents fill one pixel buffer with noise again for each page.
constexpr std::string_view kPageBox = "/MediaBox[0 0 612 792]";
constexpr std::string_view kStandardFont = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>";

// A document under construction: its pages go into one page tree, the catalog is written by Finish.
class CDocument {
 public:
  // Reserve runs on m_pdf, so m_pdf must stay declared before m_pageTree: members are initialised
  // in the order of their declaration. On a fresh writer the page tree thus becomes object 1. The
  // writer keeps a reference to the stream, which must outlive the document.
  explicit CDocument(std::ostream& out) : m_pdf(out), m_pageTree(m_pdf.Reserve()) {}

  CPdfWriter& Pdf() { return m_pdf; }

  // Writes the content stream first, then the page that refers to it, and returns the page's
  // number for use in destinations.
  int AddPage(std::string_view content, std::string_view resources, std::string_view entries = {}) {
    const int contents = m_pdf.AddStream({}, content);
    const int page = m_pdf.Reserve();
    WritePage(page, contents, resources, entries);
    return page;
  }

  // For pages that other objects name before the page is written.
  void WritePage(int page, int contents, std::string_view resources, std::string_view entries = {}) {
    // The resources land inside their own dictionary, while the entries go straight into the page
    // dictionary, so each must be whole key and value pairs that start with a slash.
    m_pdf.Write(page, "<</Type/Page/Parent " + CPdfWriter::Reference(m_pageTree) + std::string(kPageBox) +
                          "/Resources<<" + std::string(resources) + ">>/Contents " + CPdfWriter::Reference(contents) +
                          std::string(entries) + ">>");
    AddNode(page, 1);
  }

  // A kid of the root: a page, or a node with that many pages below it.
  void AddNode(int node, int pageCount) {
    m_kids.push_back(node);
    // Count in a page tree node is the number of pages below it, not of its kids: a chain of 5
    // nodes adds one kid but 5 pages.
    m_pageCount += pageCount;
  }

  int PageTree() const { return m_pageTree; }

  // The root node is written only here, because its kids and count are not known earlier; a page
  // added afterwards would not be in the tree. The number of the catalog is kept for the trailers
  // that Update writes.
  bool Finish(std::string_view catalogEntries = {}) {
    std::string kids;
    for (const int kid : m_kids) kids += CPdfWriter::Reference(kid) + ' ';
    m_pdf.Write(m_pageTree, "<</Type/Pages/Count " + to_string(m_pageCount) + "/Kids[" + kids + "]>>");
    m_catalog =
        m_pdf.Add("<</Type/Catalog/Pages " + CPdfWriter::Reference(m_pageTree) + std::string(catalogEntries) + ">>");
    return m_pdf.Finish(m_catalog);
  }

  // After Finish: an incremental update that gives object `number` a new body.
  bool Update(int number, std::string_view body) { return m_pdf.Update(number, body, m_catalog); }

 private:
  CPdfWriter m_pdf;
  int m_pageTree;
  int m_catalog = 0;
  std::vector<int> m_kids;
  int m_pageCount = 0;
};

// Places item `index` of a page in a grid of small cells.
struct CCell {
  // The grid has 100 columns and 120 rows: x runs from 20 to 584.3 and y from 40 to 754, within
  // the 612 by 792 page. Index 250 is column 50 of row 2, at 305 52. From index 12,000 on, the
  // cells repeat.
  explicit CCell(int index) : x(20 + index % 100 * 5.7), y(40 + index / 100 % 120 * 6.0) {}
  double x;
  double y;
};

std::string Position(int index) {
  const CCell cell(index);
  std::ostringstream text;
  text << cell.x << ' ' << cell.y;
  return text.str();
}

// The page must name a font /F1 in its resources. The line is drawn after ET because path
// operators may not stand inside a text object.
std::string TextPage(int number) {
  return "BT /F1 12 Tf 72 720 Td (Page " + to_string(number) +
         " of a generated document, with a line of text.) Tj ET 72 700 m 540 700 l S";
}

void AddPages(CDocument& document, int count) {
  // One font object serves all the pages, so that the pages are what grows with the count.
  const std::string font = CPdfWriter::Reference(document.Pdf().Add(kStandardFont));
  for (int number = 1; number <= count; ++number) document.AddPage(TextPage(number), "/Font<</F1 " + font + ">>");
}

// Every index gets a font object of its own, although the bodies are equal, and the content
// selects each font once. Tm sets an absolute position, so no glyph depends on the one before it.
void AddFonts(CDocument& document, int count) {
  std::string content = "BT";
  std::string fonts;
  for (int index = 0; index < count; ++index) {
    const std::string name = "/F" + to_string(index);
    fonts += name + ' ' + CPdfWriter::Reference(document.Pdf().Add(kStandardFont));
    content += ' ' + name + " 4 Tf 1 0 0 1 " + Position(index) + " Tm (" + to_string(index % 10) + ") Tj";
  }
  document.AddPage(content + " ET", "/Font<<" + fonts + ">>");
}

void AddAnnotations(CDocument& document, int count) {
  CPdfWriter& pdf = document.Pdf();
  // The page and its annotations name each other, so the page's number is taken first and its body
  // is written last.
  const int page = pdf.Reserve();
  std::string annotations;
  for (int index = 0; index < count; ++index) {
    const CCell cell(index);
    std::ostringstream body;
    // The squares are 4 units wide in cells of 5.7 by 6, so neighbours do not touch. The colour
    // alternates between blue for even indices and magenta for odd ones.
    body << "<</Type/Annot/Subtype/Square/F 4/P " << CPdfWriter::Reference(page) << "/Rect[" << cell.x << ' ' << cell.y
         << ' ' << cell.x + 4 << ' ' << cell.y + 4 << "]/C[" << index % 2 << " 0 1]/Contents(Note " << index << ")>>";
    annotations += CPdfWriter::Reference(pdf.Add(body.str())) + ' ';
  }
  // C++ leaves open which of these arguments writes its object first. Each call returns the number
  // of its own object, so the references are right in either order.
  document.WritePage(page, pdf.AddStream({}, TextPage(1)),
                     "/Font<</F1 " + CPdfWriter::Reference(pdf.Add(kStandardFont)) + ">>",
                     "/Annots[" + annotations + "]");
}

// Text fields whose widgets each reset the whole form, an action that the conversion removes with all that it names.
std::string AddFormFields(CDocument& document, int count) {
  CPdfWriter& pdf = document.Pdf();
  const int page = pdf.Reserve();
  // Each widget names this list, and the list names each widget. As one shared object it keeps the
  // widgets short: for 10,000 fields, a list inside each widget would take 100 million references.
  const int fields = pdf.Reserve();
  std::string widgets;
  for (int index = 0; index < count; ++index) {
    const CCell cell(index);
    std::ostringstream body;
    body << "<</Type/Annot/Subtype/Widget/FT/Tx/T(Field " << index << ")/F 4/P " << CPdfWriter::Reference(page)
         << "/Rect[" << cell.x << ' ' << cell.y << ' ' << cell.x + 4 << ' ' << cell.y + 4
         << "]/AA<</K<</S/ResetForm/Fields " << CPdfWriter::Reference(fields) << ">>>>>>";
    widgets += CPdfWriter::Reference(pdf.Add(body.str())) + ' ';
  }
  // Each object is a field and its widget in one, so the same references serve as the form's
  // fields here and as the page's annotations below.
  pdf.Write(fields, "[" + widgets + "]");
  const std::string font = CPdfWriter::Reference(pdf.Add(kStandardFont));
  document.WritePage(page, pdf.AddStream({}, TextPage(1)), "/Font<</F1 " + font + ">>", "/Annots[" + widgets + "]");
  // The default appearance selects /Helv, so the form's default resources must define that name;
  // it is the same font object as the page's /F1.
  return "/AcroForm<</Fields " + CPdfWriter::Reference(fields) + "/DA(/Helv 0 Tf 0 g)/DR<</Font<</Helv " + font +
         ">>>>>>";
}

// A flat list of outline items under the outline root, each with a destination on the one page.
std::string AddOutline(CDocument& document, int count) {
  CPdfWriter& pdf = document.Pdf();
  const int page = document.AddPage(TextPage(1), "/Font<</F1 " + CPdfWriter::Reference(pdf.Add(kStandardFont)) + ">>");
  const int root = pdf.Reserve();
  std::vector<int> items(count);
  // All numbers are taken before the first item is written, since an item names the one after it.
  // The count must be at least 1, because the root names a first and a last item.
  std::ranges::generate(items, [&pdf] { return pdf.Reserve(); });
  for (int index = 0; index < count; ++index) {
    // The top of the destination steps down by one unit per item and starts again after 700: index
    // 0 gives 792, index 699 gives 93, index 700 gives 792.
    std::string body = "<</Title(Chapter " + to_string(index + 1) + ")/Parent " + CPdfWriter::Reference(root) +
                       "/Dest[" + CPdfWriter::Reference(page) + "/XYZ 0 " + to_string(792 - index % 700) + " 0]";
    // The first item has no Prev and the last no Next; these missing keys end the list in both
    // directions.
    if (index > 0) body += "/Prev " + CPdfWriter::Reference(items[index - 1]);
    if (index + 1 < count) body += "/Next " + CPdfWriter::Reference(items[index + 1]);
    pdf.Write(items[index], body + ">>");
  }
  pdf.Write(root, "<</Type/Outlines/Count " + to_string(count) + "/First " + CPdfWriter::Reference(items.front()) +
                      "/Last " + CPdfWriter::Reference(items.back()) + ">>");
  return "/Outlines " + CPdfWriter::Reference(root);
}

// One paragraph element for each marked piece of text on the one page.
std::string AddStructure(CDocument& document, int count) {
  CPdfWriter& pdf = document.Pdf();
  // These three take part in cycles: elements name the page and the document element, which in
  // turn names the root. Their bodies follow once the elements have numbers.
  const int page = pdf.Reserve();
  const int root = pdf.Reserve();
  const int documentElement = pdf.Reserve();
  std::string content;
  std::string elements;
  for (int index = 0; index < count; ++index) {
    // The index is used three times and must agree: as the MCID in the content, as K of the
    // element, and as the element's place in the parent tree's array. Index 7 is MCID 7, K 7 and
    // the eighth reference.
    content += "/P<</MCID " + to_string(index) + ">>BDC BT /F1 4 Tf " + Position(index) + " Td (" +
               to_string(index % 10) + ") Tj ET EMC\n";
    elements += CPdfWriter::Reference(pdf.Add("<</Type/StructElem/S/P/P " + CPdfWriter::Reference(documentElement) +
                                              "/Pg " + CPdfWriter::Reference(page) + "/K " + to_string(index) + ">>")) +
                ' ';
  }
  pdf.Write(documentElement,
            "<</Type/StructElem/S/Document/P " + CPdfWriter::Reference(root) + "/K[" + elements + "]>>");
  // Key 0 of this number tree matches the page's StructParents 0, and its array is looked up by
  // MCID. That leads from a piece of content back to its element; the next free key is 1.
  const int parents = pdf.Add("<</Nums[0[" + elements + "]]>>");
  pdf.Write(root, "<</Type/StructTreeRoot/K " + CPdfWriter::Reference(documentElement) + "/ParentTree " +
                      CPdfWriter::Reference(parents) + "/ParentTreeNextKey 1>>");
  document.WritePage(page, pdf.AddStream({}, content),
                     "/Font<</F1 " + CPdfWriter::Reference(pdf.Add(kStandardFont)) + ">>", "/StructParents 0");
  return "/StructTreeRoot " + CPdfWriter::Reference(root) + "/MarkInfo<</Marked true>>/Lang(en-GB)";
}

// Forms without resources of their own, each drawn once from the one page, whose resources hold them all.
void AddForms(CDocument& document, int count) {
  std::string content;
  std::string forms;
  for (int index = 0; index < count; ++index) {
    const std::string name = "/Fm" + to_string(index);
    forms +=
        name + ' ' +
        CPdfWriter::Reference(document.Pdf().AddStream("/Type/XObject/Subtype/Form/BBox[0 0 4 4]", "0 0 4 4 re f"));
    // The q and Q around each form undo its cm. Without them the translations would add up, and
    // later forms would drift off the page.
    content += "q 1 0 0 1 " + Position(index) + " cm " + name + " Do Q\n";
  }
  document.AddPage(content, "/XObject<<" + forms + ">>");
}

// A page tree that is one chain of `count` nodes, each with a page.
void AddDeepPages(CDocument& document, int count) {
  CPdfWriter& pdf = document.Pdf();
  const std::string font = CPdfWriter::Reference(pdf.Add(kStandardFont));
  std::vector<int> nodes(count);
  // A node names both its parent and the node below it, so the whole chain needs its numbers
  // first. The count must be at least 1 for the chain to have a front.
  std::ranges::generate(nodes, [&pdf] { return pdf.Reserve(); });
  for (int level = 0; level < count; ++level) {
    const int contents = pdf.AddStream({}, TextPage(level + 1));
    // Written directly rather than with AddPage, which would make the page a kid of the root
    // instead of this node.
    const int page =
        pdf.Add("<</Type/Page/Parent " + CPdfWriter::Reference(nodes[level]) + std::string(kPageBox) +
                "/Resources<</Font<</F1 " + font + ">>>>/Contents " + CPdfWriter::Reference(contents) + ">>");
    const std::string parent = CPdfWriter::Reference(level == 0 ? document.PageTree() : nodes[level - 1]);
    const std::string below = level + 1 < count ? ' ' + CPdfWriter::Reference(nodes[level + 1]) : "";
    // A node counts its own page and all those further down: for a count of 3 the nodes hold 3, 2
    // and 1. The last node has its page as its only kid.
    pdf.Write(nodes[level], "<</Type/Pages/Parent " + parent + "/Count " + to_string(count - level) + "/Kids[" +
                                CPdfWriter::Reference(page) + below + "]>>");
  }
  // Only the top node hangs from the root, but it brings all the pages into the root's count.
  document.AddNode(nodes.front(), count);
}

// A page whose text each of `count` incremental updates replaces.
void AddUpdates(CDocument& document, int count) {
  CPdfWriter& pdf = document.Pdf();
  const int contents = pdf.AddStream({}, TextPage(0));
  document.WritePage(pdf.Reserve(), contents, "/Font<</F1 " + CPdfWriter::Reference(pdf.Add(kStandardFont)) + ">>");
  // An update is appended to a complete file, so this builder finishes the document itself, and
  // its caller must not do so again.
  document.Finish();
  for (int update = 1; update <= count; ++update) {
    const std::string text = TextPage(update);
    // Update takes a plain object body, so the stream is spelled out here. Length covers the text
    // alone, without the line break before endstream. Readers take the newest section first, so
    // the page shows the text of the last update.
    document.Update(contents, "<</Length " + to_string(text.size()) + ">>\nstream\n" + text + "\nendstream");
  }
}

// xorshift64*, a few bytes at a time: enough to defeat compression, and far faster than the disk.
class CNoise {
 public:
  // The low bit is forced on because a state of 0 would stay 0 through every shift and yield
  // nothing but zero bytes.
  explicit CNoise(uint64_t seed) : m_state(seed | 1) {}

  void Fill(std::span<char> target) {
    for (size_t at = 0; at < target.size(); at += sizeof(uint64_t)) {
      m_state ^= m_state >> 12;
      m_state ^= m_state << 25;
      m_state ^= m_state >> 27;
      const uint64_t value = m_state * 0x2545F4914F6CDD1DULL;
      // The last step copies only what is left: a target of 20 bytes takes 8, 8 and then 4.
      std::copy_n(reinterpret_cast<const char*>(&value), std::min(sizeof value, target.size() - at), &target[at]);
    }
  }

 private:
  uint64_t m_state;
};

enum class Coding { None, Flate, Jpeg };

std::string_view FilterOf(Coding coding) {
  switch (coding) {
    case Coding::None:
      return {};
    case Coding::Flate:
      return "/Filter/FlateDecode";
    case Coding::Jpeg:
      return "/Filter/DCTDecode";
  }
  return {};
}

// Interleaved RGB samples as a baseline JPEG of quality 85.
std::string CompressJpeg(std::string_view pixels, int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before jpeg_create_compress, which may already report
  // through it. The standard handler ends the process on a fatal error, so no failure comes back
  // to the caller.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the output itself and enlarges it as needed; the
  // caller has to free it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before, and they would overwrite
  // the quality, so that is set after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t rowSize = size_t{3} * width;
  while (info.next_scanline < info.image_height) {
    // The library advances next_scanline itself, which makes it the loop's counter. The cast is
    // needed because the interface takes rows that are not const, though compression only reads
    // them.
    auto* row = reinterpret_cast<JSAMPROW>(const_cast<char*>(pixels.data() + info.next_scanline * rowSize));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The buffer and size are final only after jpeg_finish_compress. Destroying the compressor does
  // not release the output, hence the copy and the separate free.
  std::string compressed(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return compressed;
}

// Empty for Coding::None.
std::string Encode(Coding coding, std::string_view pixels, int width, int height) {
  switch (coding) {
    case Coding::None:
      return {};
    case Coding::Flate:
      return Deflate(pixels);
    case Coding::Jpeg:
      return CompressJpeg(pixels, width, height);
  }
  return {};
}

}  // namespace

// compressBound gives the largest size that the result can have, so the buffer is never too small.
// compress2 reads size as the capacity and replaces it with the length used, to which the string
// is then cut.
std::string Deflate(std::string_view data) {
  uLongf size = compressBound(data.size());
  std::string compressed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            data.size(), Z_BEST_SPEED);
  compressed.resize(size);
  return compressed;
}

std::string_view NameOf(Item item) {
  static constexpr std::string_view kNames[] = {"pages",
                                                "fonts",
                                                "annotations",
                                                "form fields",
                                                "outline items",
                                                "structure elements",
                                                "forms",
                                                "incremental updates",
                                                "pages of a deep tree"};
  // This compares only the lengths. The names must also stand in the order of the enumerators,
  // since the value of the item is the index.
  static_assert(std::size(kNames) == std::size(kItems));
  return kNames[static_cast<size_t>(item)];
}

std::string MakeDocument(Item item, int count) {
  std::ostringstream out;
  CDocument document(out);
  std::string catalog;
  switch (item) {
    case Item::Pages:
      AddPages(document, count);
      break;
    case Item::Fonts:
      AddFonts(document, count);
      break;
    case Item::Annotations:
      AddAnnotations(document, count);
      break;
    case Item::FormFields:
      catalog = AddFormFields(document, count);
      break;
    case Item::OutlineItems:
      catalog = AddOutline(document, count);
      break;
    case Item::StructureElements:
      catalog = AddStructure(document, count);
      break;
    case Item::Forms:
      AddForms(document, count);
      break;
    case Item::Updates:
      AddUpdates(document, count);
      // AddUpdates has already finished the document. Going on to Finish below would append a
      // second page tree, catalog and table after the updates.
      return std::move(out).str();
    case Item::DeepPages:
      AddDeepPages(document, count);
      break;
  }
  document.Finish(catalog);
  return std::move(out).str();
}

std::string MakeProfileDocument(std::string_view rgbProfile) {
  std::ostringstream out;
  CDocument document(out);
  CPdfWriter& pdf = document.Pdf();
  // N 3 fixes the number of components, so the profile must be an RGB one, and the sc operator in
  // the content takes three values.
  const std::string space =
      CPdfWriter::Reference(pdf.Add("[/ICCBased " + CPdfWriter::Reference(pdf.AddStream("/N 3", rgbProfile)) + "]"));
  document.AddPage("/P cs 0.2 0.5 0.8 sc 72 72 200 200 re f " + TextPage(1),
                   "/ColorSpace<</P " + space + ">>/Font<</F1 " + CPdfWriter::Reference(pdf.Add(kStandardFont)) + ">>");
  document.Finish();
  return std::move(out).str();
}

std::string MakeMixedDocument() {
  constexpr int kPages = 12;
  constexpr int kSide = 256;
  std::ostringstream out;
  CDocument document(out);
  CPdfWriter& pdf = document.Pdf();
  const std::string font = CPdfWriter::Reference(pdf.Add(kStandardFont));
  std::string pixels(size_t{kSide} * kSide * 3, '\0');
  std::string outline;
  const int root = pdf.Reserve();
  std::vector<int> items(kPages);
  std::ranges::generate(items, [&pdf] { return pdf.Reserve(); });
  for (int number = 1; number <= kPages; ++number) {
    // Fill overwrites the whole buffer, so one allocation serves all pages. The seed is the page
    // number, so each call makes the same pictures.
    CNoise(number).Fill(pixels);
    const int picture = pdf.AddStream("/Type/XObject/Subtype/Image/Width " + to_string(kSide) + "/Height " +
                                          to_string(kSide) + "/ColorSpace/DeviceRGB/BitsPerComponent 8",
                                      pixels);
    const int page = pdf.Reserve();
    std::string annotations;
    for (int index = 0; index < 10; ++index) {
      annotations += CPdfWriter::Reference(pdf.Add("<</Type/Annot/Subtype/Square/F 4/Rect[" + Position(index) +
                                                   " 300 300]/C[1 0 0]/P " + CPdfWriter::Reference(page) + ">>")) +
                     ' ';
    }
    // The picture covers y from 400 to 600. The 40 lines below it start at 380 and go down by 9
    // each, to 29.
    std::string content = TextPage(number) + " q 200 0 0 200 72 400 cm /Im1 Do Q";
    for (int line = 0; line < 40; ++line)
      content += " BT /F1 9 Tf 72 " + to_string(380 - 9 * line) + " Td (Line " + to_string(line) +
                 " of a paragraph that fills the page with ordinary text.) Tj ET";
    document.WritePage(page, pdf.AddStream({}, content),
                       "/Font<</F1 " + font + ">>/XObject<</Im1 " + CPdfWriter::Reference(picture) + ">>",
                       "/Annots[" + annotations + "]");
    std::string item = "<</Title(Page " + to_string(number) + ")/Parent " + CPdfWriter::Reference(root) + "/Dest[" +
                       CPdfWriter::Reference(page) + "/Fit]";
    // Pages count from 1 and items from 0: page 3 is items[2], with items[1] before it and
    // items[3] after it.
    if (number > 1) item += "/Prev " + CPdfWriter::Reference(items[number - 2]);
    if (number < kPages) item += "/Next " + CPdfWriter::Reference(items[number]);
    pdf.Write(items[number - 1], item + ">>");
  }
  pdf.Write(root, "<</Type/Outlines/Count " + to_string(kPages) + "/First " + CPdfWriter::Reference(items.front()) +
                      "/Last " + CPdfWriter::Reference(items.back()) + ">>");
  document.Finish("/Outlines " + CPdfWriter::Reference(root));
  return std::move(out).str();
}

bool WritePictureDocument(std::ostream& out, uint64_t bytes) {
  constexpr int kWidth = 2480;  // A4 at 300 dpi
  constexpr int kHeight = 3508;
  constexpr Coding kCodings[] = {Coding::Jpeg, Coding::Flate, Coding::None};
  const std::string entries = "/Type/XObject/Subtype/Image/Width " + to_string(kWidth) + "/Height " +
                              to_string(kHeight) + "/ColorSpace/DeviceRGB/BitsPerComponent 8";
  CDocument document(out);
  CPdfWriter& pdf = document.Pdf();
  // One page of pixels takes 26,099,520 bytes. The buffer is reused and finished pages go to the
  // stream, so the pixel memory does not grow with the requested size.
  std::string pixels(size_t{kWidth} * kHeight * 3, '\0');
  // Only picture data is counted, as encoded, so the file ends up larger. The last picture may
  // overshoot the target: 1 byte gives one whole JPEG page, and 0 gives no page.
  for (uint64_t written = 0, page = 0; written < bytes; ++page) {
    CNoise(page + 1).Fill(pixels);
    const Coding coding = kCodings[page % std::size(kCodings)];
    const std::string encoded = Encode(coding, pixels, kWidth, kHeight);
    // Uncompressed pixels are used in place rather than copied. The view points into one of the
    // two strings, which both live until the stream is written.
    const std::string_view data = coding == Coding::None ? std::string_view(pixels) : encoded;
    const int picture = pdf.AddStream(entries + std::string(FilterOf(coding)), data);
    document.AddPage("q 612 0 0 792 0 0 cm /Im1 Do Q", "/XObject<</Im1 " + CPdfWriter::Reference(picture) + ">>");
    written += data.size();
  }
  return document.Finish();
}

}  // namespace Bench
