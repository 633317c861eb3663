// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearances/drawing_fixture.h"
#include "annotations/forms/button_fields.h"
#include "annotations/forms/choice_fields.h"
#include "annotations/forms/sub_form.h"
#include "annotations/forms/text_fields.h"
#include "base/trace_capture.h"

namespace PDF {
namespace {

// Builds a form whose widgets are all on one page, and have no P.
class CFormBuilder : public CPdfBuilder {
 public:
  using CPdfBuilder::CPdfBuilder;

  // The entries are raw PDF syntax that follows Subtype and Rect, so they start with a slash or
  // are empty. The reference that comes back, such as "3 0 R", can be used as a kid or, if the
  // entries include T and FT, as a field merged with its widget. It is also noted for the Annots
  // array that Finish writes; a widget made with a plain Add is on no page.
  std::string Widget(const std::string& entries) {
    const std::string widget = Add("<</Subtype/Widget/Rect[0 0 10 10]" + entries + ">>");
    m_widgets += widget + ' ';
    return widget;
  }

  // A field with one widget for each set of entries.
  std::string Field(const std::string& entries, const std::vector<std::string>& widgets) {
    // Field and widgets refer to each other through Kids and Parent, so the number of the field
    // must be known before its widgets are written.
    const std::string field = Reserve();
    std::string kids;
    for (const std::string& widget : widgets) kids += Widget("/Parent " + field + widget) + ' ';
    // The name f is fixed here, so the entries must not bring a T of their own.
    Set(field, "<</T(f)/Kids[" + kids + "]" + entries + ">>");
    return field;
  }

  // Both states draw the same empty form, so tests that use this depend on the names of the states
  // and not on what is drawn.
  std::string States(const std::string& on) {
    const std::string form = AddForm(*this);
    return "/AP<</N<</Off " + form + '/' + on + ' ' + form + ">>>>";
  }

  // Comes last, since the page takes the widgets noted so far. A call such as Finish(Widget(...))
  // keeps that order, because arguments are evaluated before the body runs. The page and the form
  // also get their object numbers after the fields, which lets a test count on its first object
  // being 3 0 R.
  std::string Finish(const std::string& fields, const std::string& entries = "") {
    AddPage("", "", "/Annots[" + m_widgets + "]");
    AddToCatalog("/AcroForm " + Add("<</Fields[" + fields + "]" + entries + ">>"));
    return Build();
  }

 private:
  // References separated by spaces, ready to go between the brackets of an array.
  std::string m_widgets;
};

// A document that takes an incremental update.
struct CForm : Support::CErrorCollector, CDocument {
  // The error collector is the first base, so it exists when the document receives it. The stream
  // is a member and is set only after both bases, which is why loading waits for the constructor
  // body.
  explicit CForm(std::string_view pdf) : CDocument(static_cast<ZEB::IErrorContext*>(this)), stream(StreamOf(pdf)) {
    // A fatal assertion returns from its function and cannot be used in a constructor, so a failed
    // load is reported here and the test runs on.
    EXPECT_TRUE(LoadParts(stream, CTextString(), FileAccess::Writable));
  }

  // Reaches the top level of the form; deeper fields come from GetKids. The document must have a
  // form. An index out of range or a field of another class throws, which fails the test.
  template <class T = CFormField>
  T& At(size_t index = 0) {
    return dynamic_cast<T&>(*LoadFormFields()->GetFields().at(index));
  }

  // The entry after the first field has been stored.
  std::string Stored(std::string_view key) {
    // Marked as modified first, because many callers ask for a field that no setter has touched.
    // An entry that is not stored shows as an empty string.
    At().SetModified();
    return Show(At().StoreField()[key]);
  }

  // Receives the update when the document is closed, so tests read the saved file from here.
  ZEB::CStreamPtr stream;
};

TEST(FormFields, AreClassifiedByTypeAndFlags) {
  using enum TFieldKind;
  // Type and flags may come from a Parent. 98304 is 65536 + 32768, so the bit that alone makes a
  // radio button is set there too, and the push button wins. Without flags the on states of the
  // kids decide: A and B differ and make radio buttons, while A twice makes a check box.
  const std::pair<std::string, TFieldKind> cases[] = {
      {"/Fields[]", AcroForm},
      {"/Kids[<</T(k)>>]", SubForm},
      {"/FT/Tx", GeneralText},
      {"/Parent<</FT/Tx/Ff 16777216>>", CombText},
      {"/FT/Btn/Ff 98304", PushButton},
      {"/FT/Btn/Ff 32768", RadioButton},
      {"/FT/Btn/Kids[<</AP<</N<</A 1>>>>>><</AP<</N<</B 1>>>>>>]", RadioButton},
      {"/FT/Btn/Kids[<</AP<</N<</A 1>>>>>><</AP<</N<</A 1>>>>>>]", CheckBox},
      {"/FT/Ch", ListBox},
      {"/FT/Ch/Ff 131072", ComboBox},
      {"/FT/Sig", Other},
      {"/Subtype/Widget/Parent<</FT/Sig>>", Other},
      {"", Other},
  };
  for (const auto& [entries, kind] : cases) {
    CPdfBuilder pdf = OnePage();
    // The field is a plain catalog entry outside any form, as the classification needs nothing but
    // the dictionary.
    pdf.AddToCatalog("/Field<</T(f)" + entries + ">>");
    EXPECT_EQ(CFormField::Classify(COpenDocument(pdf).GetCatalog()["Field"]), kind) << entries;
  }
}

// The lookups of the classification end a Parent chain that loops without a trace of their own.
TEST(FormFields, AreClassifiedQuietlyThroughALoopingParentChain) {
  CPdfBuilder pdf = OnePage();
  // Each of the two is the parent of the other, so the first number is reserved before the second
  // field can name it.
  const std::string first = pdf.Reserve();
  const std::string second = pdf.Add("<</T(b)/Parent " + first + ">>");
  pdf.Set(first, "<</T(a)/FT/Tx/Parent " + second + ">>");
  pdf.AddToCatalog("/Field " + first);
  const COpenDocument document(pdf);
  // Starts after the document is open, so that it holds nothing but the trace of the
  // classification.
  const Support::CTraceCapture trace;
  // FT is found on the first field at once. Ff is on neither, so the lookup of the flags is what
  // goes round the loop.
  EXPECT_EQ(CFormField::Classify(document.GetCatalog()["Field"]), TFieldKind::GeneralText);
  EXPECT_THAT(trace.Read(), Not(HasSubstr("Loop in form field hierarchy")));
}

// ISO 32000-1, table 220: Parent is an indirect reference. A direct parent cannot be named, and would hold itself.
TEST(FormFields, AKidOfADirectFieldGetsNoParent) {
  CFormBuilder pdf;
  // The group is written straight into the Fields array and has no object number, whereas its kid
  // is an object of its own.
  CForm form(pdf.Finish("<</T(group)/Kids[" + pdf.Widget("/T(name)/FT/Tx") + "]>>"));
  CFormField& kid = *form.At<CSubForm>().GetKids().at(0);
  // Checked after loading and again after storing, since either step could add the entry.
  EXPECT_FALSE(kid.GetObject().Has("Parent"));
  kid.SetModified();
  EXPECT_FALSE(kid.StoreField().Has("Parent"));
}

TEST(FormFields, AFormIsMadeOnlyOnRequest) {
  COpenDocument document(OnePage());
  // Asking for a form that does not exist gives null and must leave the document unchanged; the
  // next line checks that.
  EXPECT_EQ(document.LoadFormFields(), nullptr);
  EXPECT_FALSE(document.IsFormModified());
  ASSERT_NE(document.LoadFormFields(TIfMissing::Create), nullptr);
  EXPECT_TRUE(document.GetAcroForm().IsIndirect());
  EXPECT_EQ(Show(document.GetAcroForm()["Fields"]), "[]");
  // The form exists by now, so a load without the request finds it. A root without fields has
  // nothing to save.
  EXPECT_FALSE(document.LoadFormFields()->SaveField());
}

// A form entry that is no dictionary could hold no field: a form that is asked for replaces it.
TEST(FormFields, AFormEntryThatIsNoDictionaryIsReplacedWhenAFormIsAskedFor) {
  CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/AcroForm 5");
  COpenDocument document(pdf);
  EXPECT_EQ(document.LoadFormFields(), nullptr);
  ASSERT_NE(document.LoadFormFields(TIfMissing::Create), nullptr);
  EXPECT_EQ(Show(document.GetAcroForm()["Fields"]), "[]");
}

TEST(FormFields, SavingKeepsWhatTheTreeDoesNotHold) {
  CFormBuilder pdf;
  const std::string group = pdf.Reserve();
  const auto kid = [&](const std::string& entries) { return pdf.Widget("/Parent " + group + entries) + ' '; };
  std::string kids = kid("/T(signed)/FT/Sig");
  kids += kid("/T(name)/FT/Tx/V(old)");
  kids += kid("/T(a.b)/FT/Tx/V(period)");
  kids += kid("/T(name)/FT/Tx/V(twin)");
  kids += kid("/T(city)/FT/Tx");
  // The value stands on the group, so city, which has none of its own, inherits it.
  pdf.Set(group, "<</T(group)/V(inherited)/Kids[" + kids + "]>>");
  const std::string signature = pdf.Widget("/T(top)/FT/Sig");
  CForm form(pdf.Finish(signature + ' ' + group, "/DA(/TiRo 11 Tf)"));

  const CSubForm::TFields& fields = form.At<CSubForm>().GetKids();
  ASSERT_EQ(fields.size(), 2u);
  auto& name = dynamic_cast<CTextField&>(*fields[0]);
  // The size comes from the DA of the form, as neither the field nor its group has one.
  EXPECT_EQ(name.GetFontSize(), 11);
  EXPECT_EQ(dynamic_cast<CTextField&>(*fields[1]).GetValue(), u"inherited");
  // Loading alone must not count as a change, even though kids were left out.
  EXPECT_FALSE(form.IsFormModified());

  name.SetValue(u"new");
  name.GetWidgets()[0]->SetStructParent(1);
  // Field and widget are one dictionary here. Each stores its own part, and neither may undo what
  // the other has written.
  name.StoreField();
  name.GetWidgets()[0]->Save();
  // Storing a single field does not settle the form, which is still to be saved with the document.
  EXPECT_TRUE(form.IsFormModified());
  form.SetModified();
  ASSERT_TRUE(form.Close());

  const std::string saved = TextOf(form.stream);
  EXPECT_TRUE(Support::PassesQpdfCheck(saved));
  // The script reads V from each kid itself, without inheritance. City shows None because its
  // inherited value was not copied into it, while a.b and the second name keep values that the
  // tree never held.
  EXPECT_EQ(RunPikepdf("form = pdf.Root.AcroForm\n"
                       "print(form.DA, *[f.T for f in form.Fields], *[f'{k.T}={k.get(\"/V\")}' for k in "
                       "form.Fields[1].Kids])",
                       saved),
            "/TiRo 11 Tf top group signed=None name=new a.b=period name=twin city=None\n");
}

TEST(FormFields, AFormOfAnotherProducerSurvivesSaving) {
  // The script writes the PDF to its standard output, which becomes the input of the test.
  const std::string original = Support::OutputOf("/usr/bin/python3 -", R"(
import sys
from reportlab.pdfgen.canvas import Canvas
canvas = Canvas(sys.stdout.buffer)
form = canvas.acroForm
form.textfield(name='text', value='Hello', x=50, y=700)
form.checkbox(name='box', checked=True, x=50, y=650)
for i, value in enumerate('ab'): form.radio(name='radio', value=value, selected=i == 1, x=50 + 30 * i, y=600)
form.choice(name='combo', value='y', options=['x', 'y'], x=50, y=550)
canvas.showPage()
canvas.save()
)");
  CForm form(original);
  // The two radio buttons share a name and make one field, so five calls in the script give four
  // fields.
  ASSERT_EQ(form.LoadFormFields()->GetFields().size(), 4u);
  // Changes every field, so that each one is written anew and the comparison below covers more
  // than untouched objects.
  for (const auto& field : form.LoadFormFields()->GetFields()) field->AddFlags(TFieldFlag::NoExport);
  form.SetModified();
  ASSERT_TRUE(form.Close());

  const std::string saved = TextOf(form.stream);
  const std::string values =
      "for f in pdf.Root.AcroForm.Fields: print(f.T, f.V, f.get('/DA'), len(f.get('/Kids', [])))";
  // The same script runs on both files. Name, value, default appearance and number of kids must
  // agree; the flags, which did change, are checked on the next line.
  EXPECT_EQ(RunPikepdf(values, saved), RunPikepdf(values, original));
  EXPECT_EQ(RunPikepdf("print(*[f.Ff & 4 for f in pdf.Root.AcroForm.Fields])", saved), "4 4 4 4\n");
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(saved), Support::RenderWithMuPdf(original)));
}

TEST(FormFields, ARemovedFieldLeavesTheOthersInOrder) {
  CFormBuilder pdf;
  const std::string text = pdf.Widget("/T(a)/FT/Tx");
  const std::string signature = pdf.Widget("/T(b)/FT/Sig");
  const std::string last = pdf.Widget("/T(c)/FT/Tx");
  CForm form(pdf.Finish(text + ' ' + signature + ' ' + last));
  // The signature field b is not loaded, so the tree holds a and c. Once a is gone, index 0 is c,
  // and the second Detach removes that one.
  form.At().Detach();
  // Field b keeps its place before c, although the tree does not know it.
  EXPECT_EQ(Show(form.LoadFormFields()->Save()["Fields"]), '[' + signature + ' ' + last + ']');
  form.At().Detach();
  EXPECT_EQ(Show(form.LoadFormFields()->Save()["Fields"]), '[' + signature + ']');
}

TEST(FormFields, ARenameKeepsTheNamesOfSiblingsApart) {
  CFormBuilder pdf;
  CForm form(pdf.Finish(pdf.Widget("/T(a)/FT/Tx") + ' ' + pdf.Widget("/T(b)/FT/Tx")));
  CFormFieldRoot* root = form.LoadFormFields();
  CFormField& second = form.At(1);
  // The sibling already has this name, so the call returns false and leaves the old one in place.
  EXPECT_FALSE(second.SetParentAndName(u"a", root));
  EXPECT_EQ(second.GetName(), u"b");
  EXPECT_TRUE(second.SetParentAndName(u"c", root));
  // Its old name is free again, and the new one taken.
  EXPECT_TRUE(form.At(0).SetParentAndName(u"b", root));
  EXPECT_FALSE(form.At(0).SetParentAndName(u"c", root));
  // What gets stored is the last name that was accepted.
  EXPECT_EQ(Show(second.StoreField()["T"]), "(c)");
}

TEST(FormFields, SharedAndDeepKidsLoadOnce) {
  CFormBuilder pdf;
  // Each level has two fields, which both have the two of the next level as their kids.
  constexpr int kLevels = 20000;
  // Objects 3 and 4 are the first level, 5 and 6 the second, and so on. Each kid list also names
  // object 3, which closes a loop back to the top.
  for (int number = 3; number < 3 + 2 * kLevels; number += 2) {
    const std::string kids = "/Kids[" + Reference(number + 2) + ' ' + Reference(number + 3) + " 3 0 R]>>";
    pdf.Add("<</T(a)" + kids);
    // With the same kids under both fields, a tree that loaded them once for each parent would
    // double at every level.
    pdf.Add("<</T(b)" + kids);
  }
  CForm form(pdf.Finish("3 0 R"));

  int depth = 0;
  // Follows the first kid down from the root. The depth ends at the limit of the walk and not at
  // the last of the 20000 levels.
  for (const CSubForm* field = form.LoadFormFields(); !field->GetKids().empty(); ++depth) {
    field = &dynamic_cast<CSubForm&>(*field->GetKids().front());
  }
  EXPECT_EQ(depth, ZEB::kMaxWalkDepth);
  // The first field still lists its two kids and the reference to itself, although the loop is not
  // part of the tree.
  EXPECT_EQ(form.At().SaveField()["Kids"].GetSize(), 3);
}

TEST(FormFields, WidgetsWithoutAPageAreLeftOutButKept) {
  CFormBuilder pdf;
  // Made with Add instead of Widget, so it does not get into the Annots of the page.
  const std::string stray = pdf.Add("<</Subtype/Widget>>");
  const std::string placed = pdf.Widget("");
  CForm form(pdf.Finish(pdf.Add("<</T(f)/FT/Tx/Kids[" + stray + ' ' + placed + "]>>"), "/NeedAppearances true"));
  auto& field = form.At<CTextField>();
  ASSERT_EQ(field.GetWidgets().size(), 1u);
  // The widget has no P, so its page is found through the Annots array that lists it. Page numbers
  // start at 1.
  EXPECT_EQ(field.GetPages()[0]->GetPageNumber(), 1);
  EXPECT_TRUE(field.NeedsAppearances());
  // The stray widget keeps its place as the first kid when the field is stored.
  EXPECT_EQ(form.Stored("Kids"), '[' + stray + ' ' + placed + ']');
}

TEST(FormFields, StoreWhatTheyHoldAndNotWhatTheyInherit) {
  // An empty result means that the entry is not written. Q 0 is stored if the form says 1, since
  // leaving it out would bring back the 1, and is dropped if the form says nothing. In the list
  // boxes V names export values: Pear and a are items 1 and 0, hence [1 0], while Apple is only
  // the shown text of a and selects nothing. A combo box also keeps a typed value that is no
  // option.
  const struct {
    std::string field, form, key, stored;
  } cases[] = {
      {"/FT/Tx", "/Ff 4", "Ff", ""},
      {"/FT/Tx/MaxLen 10", "", "MaxLen", "10"},
      {"/FT/Tx/Q 0", "/Q 1", "Q", "0"},
      {"/FT/Tx/Q 0", "", "Q", ""},
      {"/FT/Tx", "", "V", "()"},
      {"/FT/Tx/V 3 0 R", "", "V", "(A)"},
      {"/FT/Ch/Opt[[(a)(Apple)](Pear)]/V[(Pear)(a)]", "", "I", "[1 0]"},
      {"/FT/Ch/Opt[[(a)(Apple)](Pear)]/V[(Pear)(a)]", "", "Ff", "2097152"},
      {"/FT/Ch/Opt[[(a)(Apple)](Pear)]/V(a)", "", "V", "[(a)]"},
      {"/FT/Ch/Opt[[(a)(Apple)](Pear)]/V(Apple)", "", "V", ""},
      {"/FT/Ch/Opt[[(a)(Apple)](Pear)]", "", "Opt", "[[(a) (Apple)] (Pear)]"},
      {"/FT/Ch/V(kept)/TI 3", "", "V", "(kept)"},
      {"/FT/Ch/V(kept)/TI 3", "", "TI", ""},
      {"/FT/Ch/Ff 131072/Opt[(Pear)]/V[(Pear)]", "", "V", "(Pear)"},
      {"/FT/Ch/Ff 131072/Opt[(Pear)]/V(typed)", "", "V", "(typed)"},
  };
  for (const auto& [field, entries, key, stored] : cases) {
    CFormBuilder pdf;
    // Added first, so this is the object 3 that one case has as its V. The length is given because
    // the text, a byte order mark and one UTF-16 letter, contains a zero byte.
    pdf.AddStream("", std::string("\xFE\xFF\0A", 4));
    CForm form(pdf.Finish(pdf.Field(field, {""}), entries));
    EXPECT_EQ(form.Stored(key), stored) << field;
  }
}

TEST(TextFields, AFormWithoutADefaultAppearanceGetsOne) {
  CFormBuilder pdf;
  CForm form(pdf.Finish(pdf.Widget("/T(f)/FT/Tx")));
  // Loading the fields is what adds the defaults, so this comes before the looks at the form
  // dictionary.
  EXPECT_EQ(form.At<CTextField>().GetFontSize(), 0);
  EXPECT_EQ(Show(form.GetAcroForm()["DA"]), "(/Helv 0 Tf 0 g)");
  // The DA names its font by a resource, so the form must get an entry for Helv along with it.
  EXPECT_EQ(Show(form.GetAcroForm()["DR"]["Font"]["Helv"]["BaseFont"]), "/Helvetica");
}

TEST(TextFields, TakeChanges) {
  CFormBuilder pdf;
  CForm form(pdf.Finish(pdf.Widget("/T(f)/FT/Tx/MaxLen 10/Ff 1")));
  auto& field = form.At<CTextField>();
  field.AddFlags({TFieldFlag::ReadOnly, TFieldFlag::Required});
  EXPECT_FALSE(field.IsModified() || field.NeedsAppearances());

  field.AddFlags(TFieldFlag::Multiline);
  // Lifts the limit before the value is set, which is far longer than the 10 characters allowed at
  // first. The entry itself then disappears from the stored field.
  field.SetMaxLength(CTextField::kNoMaxLength);
  field.SetValue(std::u16string(32768, u'x'));
  EXPECT_TRUE(field.NeedsAppearances());
  EXPECT_EQ(form.Stored("Ff"), "4097");
  EXPECT_EQ(form.Stored("MaxLen"), "");
  // A value of 32768 characters is stored as a stream, whereas the short values in the table above
  // become strings. The calls of Stored just before have written it to the object.
  EXPECT_TRUE(field.GetObject()["V"].IsStream());
}

TEST(ChoiceFields, AComboBoxWhoseValueIsNoTextIsNotLoaded) {
  CFormBuilder pdf;
  // The value is the name /Pear and not a string, so the field is left out of the tree.
  CForm form(pdf.Finish(pdf.Widget("/T(f)/FT/Ch/Ff 131072/V/Pear")));
  EXPECT_THAT(form.LoadFormFields()->GetFields(), IsEmpty());
}

TEST(ChoiceFields, AListBoxSkipsAForeignItem) {
  CFormBuilder pdf;
  CForm form(pdf.Finish(pdf.Widget("/T(f)/FT/Ch/Opt[(a)(b)]")));
  auto& field = form.At<CListBoxField>();
  // The first item is made on the spot and does not belong to the field. It is skipped without
  // spoiling the rest: b is selected alone, with index 1.
  field.SetSelectedItems({ZEB::MakeObject<CChoiceItem>(0, u"x", u""), field.FindItem(u"b")});
  EXPECT_EQ(form.Stored("V") + form.Stored("I"), "[(b)][1]");
}

TEST(CheckBoxes, TakeTheirStateFromTheirWidgets) {
  // The value column is V right after loading. AS decides over V: a widget at Ja turns the box on
  // although V says Off. Any state but Off counts as on, so Other gives Ja, the state that is
  // drawn. Without AS the V decides, and Yes stays as it is until the field is stored, when it
  // becomes Ja.
  const struct {
    std::string field, widget;
    bool on;
    std::string value;
  } cases[] = {
      {"/V/Ja", "/AS/Ja", true, "/Ja"}, {"/V/Off", "/AS/Ja", true, "/Ja"}, {"/V/Ja", "/AS/Off", false, "/Off"},
      {"", "/AS/Off", false, ""},       {"", "/AS/Other", true, "/Ja"},    {"", "", false, ""},
      {"/V/Off", "", false, "/Off"},    {"/V/Yes", "", true, "/Yes"},
  };
  for (const auto& [field, widget, on, value] : cases) {
    CFormBuilder pdf;
    CForm form(pdf.Finish(pdf.Field("/FT/Btn" + field, {pdf.States("Ja") + widget})));
    EXPECT_EQ(form.At<CCheckBoxField>().IsOn(), on) << field << widget;
    EXPECT_EQ(Show(form.At().GetObject()["V"]), value) << field << widget;
    EXPECT_EQ(form.Stored("V"), on ? "/Ja" : "/Off");
    // The widget must name the same state as the field after the store, or the box would show
    // something else than its value.
    EXPECT_EQ(Show(form.At().GetObject()["Kids"][0]["AS"]), on ? "/Ja" : "/Off");
    EXPECT_EQ(form.Stored("Opt"), "");
  }
}

TEST(CheckBoxes, KeepTheirValueWithoutAppearances) {
  CFormBuilder pdf;
  CForm form(pdf.Finish(pdf.Widget("/T(f)/FT/Btn/V/On/AS/On/Opt[(Ja)]")));
  // The export text comes from Opt, not from the name of the state, which is On.
  EXPECT_EQ(form.At<CCheckBoxField>().GetExportText(), u"Ja");
  // No appearance names a state here, so the On of V and AS has to survive by itself. Field and
  // widget are one dictionary, hence AS is read from the field.
  EXPECT_EQ(form.Stored("V") + form.Stored("AS") + form.Stored("Opt"), "/On/On[(Ja)]");
}

TEST(CheckBoxes, MakeWidgets) {
  CFormBuilder pdf;
  CForm form(pdf.Finish(pdf.Field("/FT/Btn", {""})));
  auto& field = form.At<CCheckBoxField>();
  const CWidgetAnnotation* widget = field.CreateWidget({0, 0, 12, 12});
  // The first widget draws nothing and so names no state; the new one gets Yes.
  EXPECT_EQ(field.GetOnStateName(), "Yes");
  EXPECT_EQ(field.GetPages().size(), 1u);

  // The new widget follows the one that was there, so it is the second kid.
  const CObjectPtr saved = field.SaveField()["Kids"][1];
  EXPECT_EQ(saved, widget->GetObject());
  EXPECT_EQ(saved["Parent"], field.GetObject());
  // The field is off, and so is its new widget. The colours are gray values: a white background
  // and a black border.
  EXPECT_EQ(Show(saved["AS"]) + Show(saved["MK"].Resolve()), "/Off<</BG [1] /BC [0]>>");

  // Each state is drawn for both kinds, and only the on state has the mark.
  const auto content = [&](std::string_view kind, std::string_view state) {
    // A missing state gives a text that matches none of the expected operators, so it fails the
    // checks below.
    const CObjectPtr form = saved["AP"][kind][state];
    return form ? OperatorsOf(form) : "none";
  };
  for (const std::string_view kind : {"N", "D"}) {
    SCOPED_TRACE(kind);
    EXPECT_THAT(content(kind, "Off"), AllOf(HasSubstr("re f"), Not(HasSubstr("Tj"))));
    EXPECT_THAT(content(kind, "Yes"), AllOf(HasSubstr("re f"), HasSubstr("(4) Tj")));
  }
  // No rollover appearance is made.
  EXPECT_EQ(Show(saved["AP"]["R"]), "");
}

TEST(RadioButtons, SelectTheButtonThatIsOn) {
  // The states of the widgets decide over V: with V at a but the second button at b, b is
  // selected, and with all of them Off nothing is. V decides only where no widget has an AS.
  const struct {
    std::string value, stateOfB, others, selected;
  } cases[] = {{"/V/a", "/AS/b", "/AS/Off", "b"}, {"/V/b", "", "", "b"}, {"/V/b", "/AS/Off", "/AS/Off", "Off"}};
  for (const auto& [value, stateOfB, others, selected] : cases) {
    CFormBuilder pdf;
    // Opt has a single text for three buttons. The first one takes it, and the second falls back
    // on the name of its state.
    CForm form(pdf.Finish(pdf.Field("/FT/Btn/Ff 32768/Opt[(first)]" + value,
                                    {pdf.States("a") + others, pdf.States("b") + stateOfB, pdf.States("a") + others})));
    const auto& field = form.At<CRadioButtonField>();
    // The first and the third button share the state a but stay two buttons, as the field is not
    // in unison.
    ASSERT_EQ(field.GetButtons().size(), 3u);
    EXPECT_EQ(field.GetButtons()[0]->GetExportText(), u"first");
    EXPECT_EQ(field.GetButtons()[1]->GetExportText(), u"b");
    EXPECT_EQ(field.GetObject()["V"].GetName(), selected);

    EXPECT_EQ(form.Stored("V"), '/' + selected);
    EXPECT_EQ(field.GetWidgets()[0]->GetObject()["AS"].GetName(), "Off");
    EXPECT_EQ(field.GetWidgets()[1]->GetObject()["AS"].GetName(), selected);
  }
}

// Without appearances there are no drawn states to compare with V, whether a widget has an AS or
// not.
TEST(RadioButtons, KeepTheirValueWithoutAppearances) {
  for (const std::string state : {"", "/AS/b"}) {
    CFormBuilder pdf;
    CForm form(pdf.Finish(pdf.Field("/FT/Btn/Ff 32768/V/b", {"", state})));
    EXPECT_EQ(form.Stored("V"), "/b") << state;
  }
}

TEST(RadioButtons, InUnisonShareAButtonAndTakeMoreWidgets) {
  CFormBuilder pdf;
  const std::string copy = pdf.Add("<</Subtype/Widget/AS/Off" + pdf.States("a") + ">>");
  const std::string foreign = pdf.Add("<</Subtype/Widget" + pdf.States("z") + ">>");
  // The two widgets are on no page and in no field yet. The catalog entry makes them reachable.
  pdf.AddToCatalog("/Spare[" + copy + ' ' + foreign + ']');
  // 33587200 is 33554432 + 32768: the radio flag and the one that makes buttons of the same state
  // act together. Two widgets with the state a therefore give one button.
  CForm form(pdf.Finish(pdf.Field("/FT/Btn/Ff 33587200", {pdf.States("a") + "/AS/a", pdf.States("a") + "/AS/Off"})));
  auto& field = form.At<CRadioButtonField>();
  ASSERT_EQ(field.GetButtons().size(), 1u);

  CPage_new* page = field.GetPages()[0].Get();
  const CObjectPtr spare = form.GetCatalog()["Spare"];
  for (const CObjectPtr& widget : spare.Elements()) {
    // The copy has the state a and joins the button. The other one draws only z, which is no state
    // of this button, and is refused.
    field.AddWidget(ZEB::DynamicCast<CWidgetAnnotation>(CAnnotation::FromObject(widget, page)).Get(), page);
  }
  // A null widget adds nothing, so the count is the two from the file and the copy.
  field.AddWidgetPage(nullptr, page);
  ASSERT_EQ(field.GetWidgets().size(), 3u);
  // The second widget and the copy were Off, and both follow the first one, which is on.
  for (const auto& widget : field.GetWidgets()) EXPECT_EQ(Show(widget->GetObject()["AS"]), "/a");
}

}  // namespace
}  // namespace PDF
