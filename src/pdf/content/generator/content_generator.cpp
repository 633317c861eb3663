// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/generator/content_generator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>

#include "base/format.h"
#include "pdf/objects/syntax/generator.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;

// Writes PDF content operators to a stream while tracking whether a path or a text object is open,
// so that each is ended before an operator that cannot stand inside it. Closing and clipping a
// path are only noted at first and written when the next path or painting operator settles them.
// Numbers take a quick route if they are short decimals and a general one otherwise. Everything
// goes through m_writer, and once Finish() has given that up, further calls write nothing.
constexpr int kDefaultColorDecimals = 7;
constexpr int kReducedColorDecimals = 3;

struct CDeviceColorOperator {
  size_t componentCount;
  std::string_view stroke;
  std::string_view fill;
};

// By family.
constexpr CDeviceColorOperator kDeviceColorOperators[] = {{1, "G\n", "g\n"}, {3, "RG\n", "rg\n"}, {4, "K\n", "k\n"}};

// Nearly all numbers in content were read from a few decimal digits. FormatDouble would give those digits back; this
// does it without a logarithm and a string. Empty for any other number.
std::string_view FormatShortDecimal(double value, int digits, int decimals, std::span<char, 16> buffer) {
  constexpr int kFractionDigits = 6;
  constexpr double kScale = 1e6;
  const double magnitude = std::abs(value);
  // Written this way round, the test also turns away NaN. Below 1e6 the text needs at most a sign,
  // six digits, a point and six decimals, 14 characters in all, which fit the buffer.
  if (!(magnitude < kScale)) return {};
  auto rest = static_cast<uint64_t>(magnitude * kScale + 0.5);
  // Only a number that comes back exactly is taken: 0.25 gives 250000 and passes, while 1/3 gives
  // 333333 and fails.
  if (static_cast<double>(rest) / kScale != magnitude) return {};
  if (rest == 0) return "0";

  int fractionDigits = kFractionDigits;
  // 0.25 becomes 25 with two fraction digits. The loop stops at the point, so 120 keeps its last
  // zero.
  for (; fractionDigits > 0 && rest % 10 == 0; --fractionDigits) rest /= 10;
  if (decimals != ZEB::kAnyPrecision && fractionDigits > decimals) return {};

  char* const end = buffer.data() + buffer.size();
  char* start = end;
  int count = 0;
  // Digits are written from the right. For 25 with two fraction digits this writes 5, 2, then the
  // point and a leading 0; the test on count makes that 0 appear although rest has run out.
  for (; rest != 0 || count <= fractionDigits; ++count, rest /= 10) {
    if (count == fractionDigits && count != 0) *--start = '.';
    *--start = static_cast<char>('0' + rest % 10);
  }
  if (digits > 0 && fractionDigits > 0 && count > digits) return {};
  if (value < 0) *--start = '-';
  return {start, end};
}

}  // namespace

CContentGenerator::CContentGenerator(const ZEB::CStreamPtr& output) : m_writer(std::make_unique<CGenerator>(output)) {}

CContentGenerator::~CContentGenerator() {
  // An exception must not leave a destructor, so a failure goes unreported here; a caller who
  // needs to know calls Finish() first.
  try {
    Finish();
  } catch (const std::bad_alloc&) {
    // The output stream remembers that it lost a write.
  } catch (const ZEB::IError&) {
  }
}

bool CContentGenerator::Finish() {
  EndGraphicsObject();
  // The writer is moved out, so later writes do nothing and a second Finish() repeats the result.
  // An open path or text object has to be ended before this, while there is still a writer.
  if (const std::unique_ptr<CGenerator> writer = std::move(m_writer); writer && !writer->Flush()) m_failed = true;
  return !m_failed;
}

void CContentGenerator::WriteText(std::string_view text) {
  if (!m_writer) return;
  ZEB::CBufferedOutputStream& output = *m_writer->GetOutput();
  if (const std::span<uint8_t> room = output.GetRoom(); text.size() <= room.size()) [[likely]] {
    std::ranges::copy(text, room.begin());
    output.Advance(text.size());
  } else {
    output.WriteString(text);
  }
}

void CContentGenerator::WriteChar(char c) {
  if (m_writer) m_writer->WriteChar(c);
}

void CContentGenerator::WriteName(std::string_view name) {
  if (m_writer) m_writer->WriteName(name);
}

void CContentGenerator::WriteString(std::string_view bytes) {
  if (m_writer) m_writer->WriteString(bytes);
}

void CContentGenerator::WriteInteger(int64_t value) {
  if (m_writer) m_writer->WriteInteger(value);
}

// Returns the number as it reads back from the text, which can differ from the value when digits
// had to be dropped.
double CContentGenerator::WriteNumber(double value, int digits, int decimals) {
  std::array<char, 16> buffer;
  if (const std::string_view text = FormatShortDecimal(value, digits, decimals, buffer); !text.empty()) {
    WriteText(text);
    return value;
  }
  std::string text = ZEB::FormatDouble(value, std::max(digits, ZEB::kDefaultDigits), decimals);
  CGenerator::KeepPointBeyondIntegers(text, value);
  WriteText(text);
  double written = 0;
  std::from_chars(text.data(), text.data() + text.size(), written);
  return written;
}

void CContentGenerator::WriteNumber(double value) { WriteNumber(value, m_precision, ZEB::kAnyPrecision); }

void CContentGenerator::WriteOperator(std::initializer_list<double> operands, std::string_view op) {
  for (const double operand : operands) {
    WriteNumber(operand);
    WriteChar(' ');
  }
  WriteText(op);
}

void CContentGenerator::WriteNamed(std::string_view name, std::string_view op) {
  WriteName(name);
  WriteChar(' ');
  WriteText(op);
}

// At most one of the two has anything to end, because BeginText() ends a path and StartSubpath()
// ends text.
void CContentGenerator::EndGraphicsObject() {
  EndPath();
  EndText();
}

// ClosePath() only notes the close. StrokePath() and FillStrokePath() can then fold it into their
// operator; before other path and painting operators it is written here.
void CContentGenerator::SettleClose() {
  if (!std::exchange(m_closeOwed, false)) return;
  WriteText("h\n");
  m_currentPoint = m_subpathStart;
}

void CContentGenerator::StartSubpath() {
  EndText();
  SettleClose();
  m_pathOpen = true;
}

bool CContentGenerator::MoveTo(double x, double y) {
  StartSubpath();
  WriteOperator({x, y}, "m\n");
  m_currentPoint = m_subpathStart = {x, y};
  return true;
}

bool CContentGenerator::LineTo(double x, double y) {
  if (!m_pathOpen) return false;
  SettleClose();
  WriteOperator({x, y}, "l\n");
  m_currentPoint = {x, y};
  return true;
}

bool CContentGenerator::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!m_pathOpen) return false;
  SettleClose();
  // The shorter forms leave out a control point: "v" the first, when it is the current point, and
  // "y" the second, when it is the end point.
  if (m_currentPoint == CPoint(x1, y1)) {
    WriteOperator({x2, y2, x3, y3}, "v\n");
  } else if (x2 == x3 && y2 == y3) {
    WriteOperator({x1, y1, x3, y3}, "y\n");
  } else {
    WriteOperator({x1, y1, x2, y2, x3, y3}, "c\n");
  }
  m_currentPoint = {x3, y3};
  return true;
}

bool CContentGenerator::Rectangle(double x, double y, double width, double height) {
  StartSubpath();
  WriteOperator({x, y, width, height}, "re\n");
  m_currentPoint = m_subpathStart = {x, y};
  return true;
}

bool CContentGenerator::ClosePath() { return m_closeOwed = m_pathOpen; }

// The clip operator has to stand right before the painting operator, so Paint() writes it.
bool CContentGenerator::Clip() { return m_clipOwed = m_pathOpen; }

bool CContentGenerator::AppendCircle(double cx, double cy, double r) {
  // For r = 10, k is about 5.523, the control distance at which four curves come close to a
  // circle.
  const double k = 4.0 / 3 * (std::numbers::sqrt2 - 1) * r;
  MoveTo(cx + r, cy);
  CurveTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
  CurveTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
  CurveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
  CurveTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
  return true;
}

bool CContentGenerator::Paint(std::string_view op) {
  if (!std::exchange(m_pathOpen, false)) return false;
  SettleClose();
  if (std::exchange(m_clipOwed, false)) WriteText(m_clipEvenOdd ? "W*\n" : "W\n");
  WriteText(op);
  return true;
}

bool CContentGenerator::EndPath() { return Paint("n\n"); }

bool CContentGenerator::FillPath() { return Paint(m_fillEvenOdd ? "f*\n" : "f\n"); }

// Taking the owed close here keeps Paint() from writing "h" as well as "s".
bool CContentGenerator::StrokePath() { return Paint(std::exchange(m_closeOwed, false) ? "s\n" : "S\n"); }

bool CContentGenerator::FillStrokePath() {
  if (std::exchange(m_closeOwed, false)) return Paint(m_fillEvenOdd ? "b*\n" : "b\n");
  return Paint(m_fillEvenOdd ? "B*\n" : "B\n");
}

void CContentGenerator::SaveGraphicsState() {
  EndText();
  WriteText("q\n");
}

void CContentGenerator::RestoreGraphicsState() {
  EndGraphicsObject();
  WriteText("Q\n");
  m_owedColors = {};
}

void CContentGenerator::ConcatMatrix(const CTransformMatrix& m) {
  // An identity matrix returns before the path or text object is ended, so either stays open.
  if (m.IsIdentity()) return;
  EndGraphicsObject();
  WriteOperator({m.a, m.b, m.c, m.d, m.e, m.f}, "cm\n");
}

void CContentGenerator::SetLineCap(int cap) {
  WriteInteger(cap);
  WriteText(" J\n");
}

void CContentGenerator::SetLineJoin(int join) {
  WriteInteger(join);
  WriteText(" j\n");
}

void CContentGenerator::SetDash(std::span<const double> lengths, double phase) {
  WriteChar('[');
  // Lengths 3 and 2 with phase 0 give "[3 2 ] 0 d".
  for (const double length : lengths) WriteOperator({length}, {});
  WriteText("] ");
  WriteOperator({phase}, "d\n");
}

void CContentGenerator::WriteComponents(std::span<const double> components) {
  // A precision of 5 allows 3 decimals, one of 2 allows 2, and without a precision the limit is 7.
  const int decimals = m_precision > 0 ? std::min(m_precision, kReducedColorDecimals) : kDefaultColorDecimals;
  for (const double component : components) {
    WriteNumber(component, m_precision, decimals);
    WriteChar(' ');
  }
}

void CContentGenerator::SetDeviceColor(TColorSpaceFamily family, const DOC::CColor& color, TPaintSide side) {
  if (!DOC::IsDeviceFamily(family)) return;
  // The family is the index, so the table must keep the order of the enumeration; the test above
  // keeps other families from reading past its end.
  const CDeviceColorOperator& op = kDeviceColorOperators[static_cast<size_t>(family)];
  const std::array components = {color[0], color[1], color[2], color[3]};
  WriteComponents(std::span(components).first(op.componentCount));
  WriteText(side == TPaintSide::Stroke ? op.stroke : op.fill);
  // Only the side just written is settled; the other keeps its entry.
  m_owedColors[static_cast<size_t>(side)].reset();
}

void CContentGenerator::SetColorSpace(std::string_view name, TPaintSide side) {
  if (!name.data()) return;
  WriteNamed(name, side == TPaintSide::Stroke ? "CS\n" : "cs\n");
  m_owedColors[static_cast<size_t>(side)].reset();
}

void CContentGenerator::SetColorN(const DOC::CColor& color, TPatternName pattern, TPaintSide side) {
  WriteComponents(color.GetComponents());
  if (pattern) WriteNamed(*pattern, {});
  WriteText(side == TPaintSide::Stroke ? "SCN\n" : "scn\n");
}

bool CContentGenerator::PaintShading(std::string_view name) {
  EndGraphicsObject();
  if (!name.data()) return false;
  WriteNamed(name, "sh\n");
  return true;
}

void CContentGenerator::DoXObject(std::string_view name) {
  if (!name.data()) return;
  EndGraphicsObject();
  WriteNamed(name, "Do\n");
}

void CContentGenerator::WriteInlineImage(const CObjectPtr& dictionary, const ZEB::CStreamPtr& data) {
  EndGraphicsObject();
  if (!m_writer) return;
  WriteText("BI\n");
  for (const auto& [key, value] : dictionary.Entries()) {
    WriteNamed(key, {});
    m_writer->WriteObject(value);
    WriteChar('\n');
  }
  WriteText("ID\n");
  // The data goes as raw bytes to the same output as the text, which keeps it between ID and EI.
  // Without data the image is written empty.
  if (data) ZEB::CopyAll(data, m_writer->GetOutput());
  WriteText("\nEI\n");
}

void CContentGenerator::BeginText() {
  EndPath();
  WriteText("BT\n");
  m_textOpen = true;
}

void CContentGenerator::EndText() {
  if (std::exchange(m_textOpen, false)) WriteText("ET\n");
}

void CContentGenerator::SetFont(std::string_view name, double size) {
  WriteNamed(name, {});
  WriteOperator({size}, "Tf\n");
}

void CContentGenerator::ShowText(std::string_view bytes) {
  if (!m_textOpen) return;
  WriteString(bytes);
  WriteText(" Tj\n");
}

// Strings and numbers alternate strictly, and a string comes first.
void CContentGenerator::ShowTextArray(TOperands elements) {
  if (!m_textOpen) return;
  WriteChar('[');
  bool followsString = false;
  size_t written = 0;
  for (const CContentOperand& element : elements) {
    // A string after a string, and a number that does not follow one, bring a second element.
    const auto countOf = [&element](bool afterString) { return element.IsString() == afterString ? 2 : 1; };
    // With a limit of 3, "A", -50 and "B" fill one array. A following 20 starts a new one, where
    // it needs an empty string before it and so costs 2 instead of 1, which is why the cost is
    // worked out again below.
    if (written + countOf(followsString) > m_textArrayLimit) {
      WriteText("] TJ\n[");
      followsString = false;
      written = 0;
    }
    written += countOf(followsString);
    if (element.IsString()) {
      // Two strings in a row get a 0 between them, as in "(A)0(B)", which moves nothing; a number
      // with no string before it gets an empty one.
      if (followsString) WriteChar('0');
      WriteString(element.text);
    } else {
      if (!followsString) WriteString({});
      WriteNumber(element.real);
    }
    followsString = element.IsString();
  }
  WriteText("] TJ\n");
}

// The operands are a flat list in which brackets are elements of their own, so nested arrays and
// dictionaries need no recursion. Names, numbers and keywords get a space after them; strings and
// brackets end by themselves.
void CContentGenerator::WriteMarkedContent(std::string_view tag, TOperands properties) {
  WriteNamed(tag, {});
  for (const CContentOperand& operand : properties) {
    switch (operand.type) {
      case Token::Null:
      case Token::False:
      case Token::True:
        WriteText(GetKeyword(operand.type));
        WriteChar(' ');
        break;
      case Token::Integer:
        WriteInteger(operand.integer);
        WriteChar(' ');
        break;
      case Token::Real:
        WriteOperator({operand.real}, {});
        break;
      case Token::String:
        WriteString(operand.text);
        break;
      case Token::Name:
        WriteNamed(operand.text, {});
        break;
      case Token::ArrayBegin:
      case Token::ArrayEnd:
        WriteChar(operand.type == Token::ArrayBegin ? '[' : ']');
        break;
      case Token::DictionaryBegin:
      case Token::DictionaryEnd:
        WriteText(operand.type == Token::DictionaryBegin ? "<<" : ">>");
        break;
      default:
        break;
    }
  }
}

void CContentGenerator::BeginMarkedContent(std::string_view tag, TOperands properties) {
  WriteMarkedContent(tag, properties);
  WriteText(properties.empty() ? "BMC\n" : "BDC\n");
}

void CContentGenerator::BeginMarkedContent(std::string_view tag, const CObjectPtr& properties) {
  WriteMarkedContent(tag, properties, "BDC\n", "BMC\n");
}

void CContentGenerator::MarkPoint(std::string_view tag, const CObjectPtr& properties) {
  WriteMarkedContent(tag, properties, "DP\n", "MP\n");
}

void CContentGenerator::WriteMarkedContent(std::string_view tag, const CObjectPtr& properties,
                                           std::string_view withProperties, std::string_view withoutProperties) {
  WriteNamed(tag, {});
  if (!properties || !m_writer) return WriteText(withoutProperties);
  m_writer->WriteObject(properties.Resolve());
  // A dictionary ends with its own ">>", whereas a name would run into the operator.
  if (!properties.IsDictionary()) WriteChar(' ');
  WriteText(withProperties);
}

void CContentGenerator::MarkPoint(std::string_view tag, TOperands properties) {
  WriteMarkedContent(tag, properties);
  WriteText(properties.empty() ? "MP\n" : "DP\n");
}

}  // namespace PDF
