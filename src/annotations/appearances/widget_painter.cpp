// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearances/widget_painter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "annotations/appearances/da_parser.h"
#include "annotations/appearances/number_format.h"
#include "annotations/entries.h"
#include "base/trace.h"
#include "fonts/pdf/font.h"
#include "pdf/content/traversal/action_text.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

// Draws the appearance of a form field's widget: the frame first, then the content that its field
// type calls for. CWidgetAnnotation::CreateAppearance sorts out the widgets that get no drawing
// and hands the others to a CWidgetPainter. Its Paint method draws on one canvas, and the steps
// depend on each other: DrawFrame may narrow the text box, and ProvideDefaultAppearance supplies
// the font and size, before DrawContent uses both. The content methods report a TOutcome, by which
// Paint decides whether to store the form and what to return.
constexpr std::string_view kDefaultAppearance = "/Helv 0 Tf 0 g";
constexpr std::string_view kTextTag = "Tx";

// The box before rotation, with its corner at the origin. A quarter turn swaps the sides: a
// rectangle of 100 by 20 turned by 90 degrees is drawn as 20 by 100, and the form's matrix turns
// it back into shape.
CRect GetTurnedBox(const CRect& rect, int rotation) {
  return rotation % 180 == 0 ? CRect(0, 0, rect.GetWidth(), rect.GetHeight())
                             : CRect(0, 0, rect.GetHeight(), rect.GetWidth());
}

// An entry of another type is replaced by an empty dictionary. The outer dictionary is marked
// dirty even if the entry was there, since callers write into the result, which may be stored
// directly inside it.
CObjectPtr GetOrAdd(const CObjectPtr& dictionary, std::string_view key) {
  if (!dictionary[key].IsDictionary()) dictionary.AddEntry(key, MakeDictionary());
  dictionary.SetDirty();
  return dictionary[key];
}

// An option is its text, or an export value and a text.
bool IsPair(const CObjectPtr& option) { return option.IsArray() && option.GetSize() == 2; }
CObjectPtr GetExportValue(const CObjectPtr& option) { return IsPair(option) ? option[0] : option; }
std::u16string GetShownText(const CObjectPtr& option) { return (IsPair(option) ? option[1] : option).GetText(); }

// The options of a list box that are in view.
struct CRows {
  // Index in Opt of the topmost row. The row numbers in the selection sets below count from here,
  // not from the start of Opt.
  int first;
  int count;
};

// Gives nullopt, which makes the caller select by value instead, if there is no array or if one
// index is no number or out of view. With first = 3 and count = 4, the indices 4 and 6 give rows 1
// and 3, while 2 and 4 give nullopt. An empty array is a valid answer: nothing is selected.
std::optional<std::set<int>> SelectByIndices(const CObjectPtr& indices, CRows rows) {
  if (!indices.IsArray()) return std::nullopt;
  std::set<int> selected;
  for (const CObjectPtr& index : indices.Elements()) {
    // In 64 bits, because the index comes from the file and the subtraction could overflow an int.
    const int64_t row = int64_t{index.GetIntegerValue()} - rows.first;
    if (!index.IsNumber() || row < 0 || row >= rows.count) return std::nullopt;
    selected.insert(static_cast<int>(row));
  }
  return selected;
}

// Compares decoded texts with the export values of the rows in view. Elements that are not strings
// are ignored, and options with equal export values are all selected. The rows must lie within the
// options, as DrawListBox makes sure.
std::set<int> SelectByValue(const CObjectPtr& value, const CObjectPtr& options, CRows rows) {
  std::set<std::u16string> values;
  const CObjectPtr all = value.IsArray() ? value : MakeArray({value});
  for (const CObjectPtr& element : all.Elements()) {
    if (element.IsString()) values.insert(element.GetText());
  }
  std::set<int> selected;
  for (int row = 0; row < rows.count; ++row) {
    const CObjectPtr exportValue = GetExportValue(options[rows.first + row]);
    if (exportValue.IsString() && values.contains(exportValue.GetText())) selected.insert(row);
  }
  return selected;
}

}  // namespace

bool CWidgetAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) {
  if (!GetDocument() || GetFieldType() == TFieldType::None) return false;
  // Signature fields go the same way as hidden ones: the appearance of this kind and state is
  // removed, and the result tells whether that worked.
  if (GetFlags().HasAny({TAnnotationFlag::Hidden, TAnnotationFlag::NoView}) || GetFieldType() == TFieldType::Signature)
    return RemoveAppearance(*this, kind, state);
  return CWidgetPainter(*this, kind, state, fonts).Paint();
}

// Members are initialized in the order of their declaration in the class, which has to keep the
// characteristics before the rotation, and the rotation before the canvas and the two boxes. The
// text box is the whole box until DrawFrame narrows it.
CWidgetPainter::CWidgetPainter(CWidgetAnnotation& widget, TAppearanceKind kind, TAppearanceState state,
                               TAppearanceFonts fonts)
    : m_widget(widget),
      m_characteristics(widget.GetAppearanceCharacteristics()),
      m_kind(kind),
      m_state(state),
      m_flags(widget.GetFieldFlags()),
      m_rotation(m_characteristics ? m_characteristics->GetRotation() : 0),
      m_canvas(*widget.GetDocument(), GetTurnedBox(widget.GetRect(), m_rotation), fonts),
      m_box(m_canvas.GetBox()),
      m_textBox(m_box) {}

bool CWidgetPainter::Paint() {
  if (IsUndrawableTextField()) {
    ZEB::TraceError(kAnnotationComponent,
                    "Failed to create appearance stream for text field Widget annotation, flags=%d, obj=%d.",
                    m_flags.GetBits(), GetObjectNumber());
    return false;
  }
  const bool mayBeFaulty = HasUnsupportedFeature();
  DrawFrame();
  m_defaultAppearance = ProvideDefaultAppearance();
  const TOutcome outcome = DrawContent();
  // Neither outcome stores a form, but Needless counts as success.
  if (outcome == TOutcome::Refused || outcome == TOutcome::Needless) return outcome == TOutcome::Needless;

  const CObjectPtr form = m_canvas.FinishForm();
  form.DeleteEntry("Type");
  // The turn needs no offset: a viewer fits the transformed box to the annotation's rectangle,
  // wherever the turn has moved it.
  if (m_rotation != 0) form.AddEntry("Matrix", MakeMatrixArray(GetQuarterTurn(m_rotation, 0, 0)));
  m_widget.SetAppearance(m_kind, m_state, form);
  // A faulty appearance is stored all the same; false tells the caller that it may not look right.
  return outcome == TOutcome::Drawn && !mayBeFaulty;
}

// Comb cells cannot be combined with several lines, nor is rich text with a default style drawn
// here. An empty value has no text to lay out, so its frame can be drawn whatever the flags.
bool CWidgetPainter::IsUndrawableTextField() const {
  if (m_widget.GetFieldType() != TFieldType::Text || GetInherited("V").GetStringValue().empty()) return false;
  return (m_flags.Has(TFieldFlag::Comb) && m_flags.Has(TFieldFlag::Multiline)) ||
         (m_flags.Has(TFieldFlag::RichText) && !m_widget.GetFieldEntry("DS").GetStringValue().empty());
}

bool CWidgetPainter::HasUnsupportedFeature() const {
  const TFieldType type = m_widget.GetFieldType();
  // A list box shows every selected row; a combo box shows one value only, so a selection of many may not show.
  const bool selectsMany =
      type == TFieldType::Choice && m_flags.Has(TFieldFlag::MultiSelect) && m_flags.Has(TFieldFlag::Combo);
  if (selectsMany)
    ZEB::TraceInfo(kAnnotationComponent,
                   "Appearance for Widget annotation of type Ch may be faulty because MultiSelect field-flag is set.");
  // Text fields are left out because DrawTextField tries to carry out their formatting action
  // itself.
  const bool isFormatted = type != TFieldType::Text && m_widget.GetAdditionalAction("F");
  if (isFormatted)
    ZEB::TraceInfo(kAnnotationComponent,
                   "Appearance for Widget annotation of type %d may be faulty because AA contains F (JavaScript "
                   "formatting action).",
                   static_cast<int>(type));
  return selectsMany || isFormatted;
}

// A form without a default appearance gets one, and the font that it names.
std::string CWidgetPainter::ProvideDefaultAppearance() const {
  if (const CObjectPtr inherited = GetInherited("DA"); inherited.IsString()) return inherited.GetStringValue();
  if (const CObjectPtr form = m_widget.GetAcroForm(); form.IsDictionary()) {
    // Stored in the form itself, so that other fields without a DA inherit it from now on. Its
    // font size 0 asks for a size that fits the field.
    form.AddEntry("DA", MakeString(kDefaultAppearance));
    const CObjectPtr fonts = GetOrAdd(GetOrAdd(form, "DR"), "Font");
    // A Helv that the form already has is kept, and the default font is then not even requested.
    if (CFont* font = fonts.Has("Helv") ? nullptr : m_widget.GetDocument()->GetDefaultFont())
      fonts.AddEntry("Helv", font->GetObject());
  }
  return std::string(kDefaultAppearance);
}

void CWidgetPainter::DrawFrame() {
  // Stays in force for all that follows, so the text is cut off at the box as well.
  m_canvas.ClipTo(m_box);
  if (!m_characteristics) return;
  const DOC::CColor* background = m_characteristics->GetBackgroundColor();
  const DOC::CColor* border = m_characteristics->GetBorderColor();
  const bool fill = background && m_canvas.SetFill(*background);
  const bool stroke = border && m_canvas.SetStroke(*border);
  if (!fill && !stroke) return;
  const CBaseAnnotBorder& style = m_widget.GetBorder();
  if (style.IsDefault()) {
    // The line is centred on the edge of the box and the clip hides its outer half, so a line of
    // width 1 shows as 0.5.
    m_canvas.AppendRect(m_box);
    m_canvas.Paint(fill, stroke);
    return;
  }
  // Painted apart from the border, whose path lies further inside than the area to fill.
  if (fill) {
    m_canvas.AppendRect(m_box);
    m_canvas.Paint(true, false);
  }
  // A border of width 2 in a box of 100 by 20 leaves 96 by 16 for the text. One of width 10 would
  // leave no height, so the text box then stays the whole box.
  if (stroke && !style.HasNoWidth()) {
    DrawStyledBorder(style);
    // Readers lay the text out inside such a border, so that a wide one does not cover its start.
    if (const CRect inside = Inset(m_box, style.GetWidth()); inside.GetWidth() > 0 && inside.GetHeight() > 0)
      m_textBox = inside;
  }
}

// ISO 32000-1, 12.5.4: a border of another width, dashed or underlined, is drawn so, inside the box, as readers draw
// it. A beveled or inset border is drawn solid at its width, without the shading of its sides.
void CWidgetPainter::DrawStyledBorder(const CBaseAnnotBorder& style) {
  // A line is centred on its path. Moved in by half its width, a border of width 4 covers exactly
  // the outer 4 units of the box and loses nothing to the clip.
  const double half = style.GetWidth() / 2;
  // Keeps the line width and dashes from affecting later strokes. The stroke colour was set by
  // DrawFrame.
  m_canvas.SaveGraphicsState();
  m_canvas.SetLineStyle(style);
  if (style.GetStyle() == TBorderStyle::Underline) {
    m_canvas.MoveTo(m_box.x1, m_box.y1 + half);
    m_canvas.LineTo(m_box.x2, m_box.y1 + half);
  } else {
    m_canvas.AppendRect(Inset(m_box, half));
  }
  m_canvas.Paint(false, true);
  m_canvas.RestoreGraphicsState();
}

// What is neither text nor choice is a button here, as CreateAppearance has turned away signatures
// and widgets without a field type. A button without the Pushbutton or Radio flag is a check box.
CWidgetPainter::TOutcome CWidgetPainter::DrawContent() {
  if (m_widget.GetFieldType() == TFieldType::Text) return DrawTextField();
  if (m_widget.GetFieldType() == TFieldType::Choice)
    return m_flags.Has(TFieldFlag::Combo) ? DrawComboBox() : DrawListBox();
  if (m_flags.Has(TFieldFlag::Pushbutton)) return DrawPushButton();
  return m_flags.Has(TFieldFlag::Radio) ? DrawRadioButton() : DrawCheckBox();
}

// Needs the font from ApplyDefaultAppearance: without one FitText draws nothing and the outcome is
// Faulty.
CWidgetPainter::TOutcome CWidgetPainter::FitFieldText(std::u16string_view text) {
  const TTextLines lines = m_flags.Has(TFieldFlag::Multiline) ? TTextLines::Multiple : TTextLines::Single;
  return m_canvas.FitText(m_textBox, text, lines, TQuadding{GetInherited("Q").GetIntegerValue()}) ? TOutcome::Drawn
                                                                                                  : TOutcome::Faulty;
}

CWidgetPainter::TOutcome CWidgetPainter::DrawTextField() {
  const CTextString value = ReadTextOrStream(GetInherited("V"));
  // The frame alone is then the finished appearance.
  if (value.empty()) return TOutcome::Drawn;
  const bool isPassword = m_flags.Has(TFieldFlag::Password);
  // Each byte of a password, as its string stores it, shows as an asterisk.
  CFormattedNumber shown{isPassword ? std::u16string(value.size(), u'*') : value.GetUnicode()};
  // The asterisks of a password are no text of the value: a symbolic font takes them as its codes, whatever the value's
  // storage.
  const bool isStoredAsUnicode = value.IsUnicode() && !isPassword;

  TOutcome outcome = TOutcome::Drawn;
  if (const CObjectPtr action = m_widget.GetAdditionalAction("F"); GetActionType(action) == "JavaScript") {
    const auto script = GetActionJavaScript(action);
    // If the script is not one that can be applied, the value is shown unformatted and the outcome
    // is Faulty.
    if (const auto formatted = script ? ApplyNumberFormatAction(shown.text, script->ReadLine()) : std::nullopt) {
      shown = *formatted;
    } else {
      ZEB::TraceInfo(kAnnotationComponent, "Unable to perform JavaScript formatting action for Widget annotation.");
      outcome = TOutcome::Faulty;
    }
  }

  ShowControlsAsBlanks(shown.text, TLineEnds::Break);
  m_canvas.BeginMarkedContent(kTextTag);
  // The marked content may stay open here, because Paint discards the canvas on Refused.
  if (!m_canvas.ApplyDefaultAppearance(m_defaultAppearance, shown.text)) return TOutcome::Refused;
  // Has to follow ApplyDefaultAppearance, or the colour in DA would replace the one from the
  // number format.
  if (shown.color == CFormattedNumber::TColor::Red) m_canvas.SetFill({1, 0, 0});
  if (shown.color == CFormattedNumber::TColor::Black) m_canvas.SetFill({0.0});
  // Without a positive MaxLen the text is set as an ordinary one; ShowCombText divides the width
  // by the number of cells, so zero must not reach it.
  if (const int cells = GetInherited("MaxLen").GetIntegerValue(); m_flags.Has(TFieldFlag::Comb) && cells > 0) {
    const bool isComplete = m_canvas.ShowCombText(m_textBox, shown.text, cells, isStoredAsUnicode);
    // The maximum keeps the worse of two outcomes, which relies on Drawn being declared before
    // Faulty in TOutcome.
    outcome = std::max(outcome, isComplete ? TOutcome::Drawn : TOutcome::Faulty);
  } else {
    m_canvas.SetTextStoredAsUnicode(isStoredAsUnicode);
    outcome = std::max(outcome, FitFieldText(shown.text));
  }
  m_canvas.EndMarkedContent();
  return outcome;
}

CWidgetPainter::TOutcome CWidgetPainter::DrawComboBox() {
  const CObjectPtr values = GetInherited("V");
  const CTextString value = ReadTextOrStream(values.IsArray() ? values[0] : values);
  std::u16string text = value.GetUnicode();
  if (text.empty()) return TOutcome::Drawn;
  bool isStoredAsUnicode = value.IsUnicode();
  const CObjectPtr options = m_widget.GetFieldEntry("Opt");
  for (const CObjectPtr& option : options.Elements()) {
    // Compares the strings as they are stored, not their decoded texts. With the value DE and the
    // option [DE, Germany] the box shows Germany; a value without a matching pair is shown as it
    // is.
    if (!IsPair(option) || option[0].GetStringValue().View() != value.View()) continue;
    text = GetShownText(option);
    // The flag has to describe the string that is shown, which is now the option's text and no
    // longer the value.
    isStoredAsUnicode = CTextString(option[1].GetStringValue()).IsUnicode();
    break;
  }
  if (text.empty()) return TOutcome::Drawn;
  ShowControlsAsBlanks(text, TLineEnds::Break);

  m_canvas.BeginMarkedContent(kTextTag);
  if (!m_canvas.ApplyDefaultAppearance(m_defaultAppearance, text)) return TOutcome::Refused;
  m_canvas.SetTextStoredAsUnicode(isStoredAsUnicode);
  const TOutcome outcome = FitFieldText(text);
  m_canvas.EndMarkedContent();
  return outcome;
}

CWidgetPainter::TOutcome CWidgetPainter::DrawListBox() {
  const CObjectPtr options = m_widget.GetFieldEntry("Opt");
  if (!options.IsArray()) {
    ZEB::TraceError(kAnnotationComponent, "Failed to create appearance for list box field: missing Opt.");
    return TOutcome::Drawn;
  }
  // The size is needed for the rows and the selection before ApplyDefaultAppearance runs, so DA is
  // parsed separately here. A missing size or 0 becomes 12.
  CDAParser parser(*m_widget.GetDocument(), m_defaultAppearance);
  parser.ParseDefaultAppearance();
  const double size = parser.GetFontSize() > 0 ? *parser.GetFontSize() : 12;
  const double rowHeight = 1.156 * size;
  const double top = m_textBox.y2 - 1;
  const int first = std::clamp(m_widget.GetFieldEntry("TI").GetIntegerValue(), 0, options.GetSize());
  // The added one is for a row that is only partly in view. In a box 100 high at size 12, 99 /
  // 13.872 gives 7 full rows, so 8 are drawn if Opt has that many from TI on. The clamp works on
  // doubles, as a tiny font size could give a number too large for an int.
  const CRows rows{first, static_cast<int>(std::clamp<double>(std::trunc((top - m_textBox.y1) / rowHeight) + 1, 0,
                                                              options.GetSize() - first))};

  m_canvas.BeginMarkedContent(kTextTag);
  auto selected = SelectByIndices(m_widget.GetFieldEntry("I"), rows);
  if (!selected) selected = SelectByValue(GetInherited("V"), options, rows);
  // Drawn before the texts, so that the bars lie beneath the letters.
  if (!selected->empty()) {
    m_canvas.SetFill({153 / 255.0, 193 / 255.0, 218 / 255.0});
    for (const int row : *selected)
      m_canvas.Rectangle(m_textBox.x1 + 1, top - (row + 1) * rowHeight, m_textBox.GetWidth() - 2, rowHeight);
    m_canvas.FillPath();
  }

  // Collected first, because ApplyDefaultAppearance is given the text of all rows at once and sets
  // the font for them all.
  std::vector<std::u16string> texts;
  std::u16string allText;
  for (int row = 0; row < rows.count; ++row) {
    texts.push_back(GetShownText(options[first + row]));
    ShowControlsAsBlanks(texts.back(), TLineEnds::Blank);
    allText += texts.back();
  }
  if (!m_canvas.ApplyDefaultAppearance(m_defaultAppearance, allText)) return TOutcome::Refused;
  // Must be the size that the row height was computed from, or texts and bars would drift apart.
  if (m_canvas.GetState().fontSize == 0) m_canvas.SetFontSize(size);
  m_canvas.BeginText();
  // A row whose letters the font lacks is still drawn, but the appearance is then not what it should be.
  bool isComplete = true;
  for (int row = 0; row < rows.count; ++row) {
    // At size 12 the baseline lies 11.388 below the top of its row, which leaves 2.484 of the row
    // height for descenders.
    m_canvas.SetTextPosition(m_textBox.x1 + 2, top - 0.949 * size - row * rowHeight);
    isComplete &= m_canvas.ShowTextUnicode(texts[row]);
  }
  m_canvas.EndText();
  m_canvas.EndMarkedContent();
  return isComplete ? TOutcome::Drawn : TOutcome::Faulty;
}

}  // namespace PDF
