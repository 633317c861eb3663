// SPDX-License-Identifier: Apache-2.0
#include "xmp/compare.h"
#include "xmp/copier.h"
#include "xmp/fixture.h"
#include "xmp/history.h"

namespace {

using Support::Array;
using Support::Describe;
using Support::TCodes;

// Parses short RDF snippets into metadata trees, then edits, compares or copies them and checks
// the outcome mostly through the compact text that Describe gives. Errors and warnings collect in
// the fixture's shared list, from which the tests read paths, codes and messages. Namespaces are
// URI objects from a pool, so a check on a pointer also tells which pool the object belongs to.
class XmpTree : public Support::CXmpTest {
 protected:
  std::u16string PathOf(XMP::CNode& node) {
    // The warning serves only as a carrier: reporting it makes the node attach its location, and
    // it is the newest entry when the next line reads it. Its code has no bearing on the result.
    node.ReportError(XMP_W_SVAL_NOLANG);
    const ZEB::CErrorProperty* path = m_errors.Errors().back()->FindProperty("XmpPath");
    // A node that is no longer part of a metadata tree gets no path property, which the tests see
    // as "none".
    return path ? path->GetText() : u"none";
  }

  const XML::CUri* m_t = m_uris->Get(u"http://test.example/t/");
  const XML::CUri* m_q = m_uris->Get(u"http://test.example/q#");
};

TEST_F(XmpTree, KeepsPropertiesInOrderAndTracksTheirNamespace) {
  XMP::CMeta& meta = Read("<t:a>1</t:a><t:b>2</t:b><t:c>3</t:c>");
  // The parsed text does not use q, so the prefix is registered here for q:d to print with it
  // below.
  meta.SetPrefix(m_q, u"q");
  // Replacing b keeps its place between a and c, although its value changes from a literal to an
  // array.
  meta.SetLangAltProperty(m_t, u"b", u"x");
  EXPECT_EQ(meta.GetFieldNamespace(), m_t);
  // With q:d added the properties no longer share one namespace, so the common namespace becomes
  // null.
  meta.SetSeqProperty(m_q, u"d", u"y");
  EXPECT_EQ(Describe(meta.RemoveProperty(m_t, u"a").Get()), "1");
  EXPECT_EQ(meta.GetFieldNamespace(), nullptr);
  EXPECT_EQ(Describe(&meta), "{t:b=alt[x@x-default],t:c=3,q:d=seq[y]}");
  // The URI comes from a different pool, so its pointer differs from m_t; the lookup has to
  // succeed by comparing the text.
  EXPECT_EQ(meta.FindText(XML::CUriPool().Get(m_t->GetText()), u"c"), u"3");

  // Moves b and c into q. They end up behind q:d, which was in that namespace already.
  meta.SetFieldNamespace(m_q);
  EXPECT_EQ(Describe(&meta), "{q:d=seq[y],q:b=alt[x@x-default],q:c=3}");
  EXPECT_EQ(meta.GetFieldNamespace(), m_q);
  // A name of 300 characters is refused through an empty result.
  EXPECT_FALSE(meta.SetSimpleProperty(m_t, std::u16string(300, u'n'), u"v"));
}

TEST_F(XmpTree, FormatsTypedValues) {
  XMP::CMeta& meta = Read("");
  EXPECT_EQ(meta.CreateLiteral(-5)->GetValue(), u"-5");
  EXPECT_EQ(meta.CreateLiteral(0.5)->GetValue(), u"0.5");
  EXPECT_EQ(meta.CreateLiteral(true)->GetValue(), u"True");
  // A character pointer converts to bool more readily than to a string class, so without a fitting
  // overload this text would come out as "True".
  EXPECT_EQ(meta.CreateLiteral(u"no")->GetValue(), u"no");
  const std::u16string_view date = u"2024-01-31T12:03:04+01:00";
  // The round trip from text to date and back must keep the seconds and the +01:00 offset.
  EXPECT_EQ(meta.CreateLiteral(*meta.CreateLiteral(date)->GetDate())->GetValue(), date);
  EXPECT_FALSE(meta.CreateLiteral(u"soon")->GetDate());
}

TEST_F(XmpTree, LocatesErrorsAlsoAfterChanges) {
  XMP::CMeta& meta =
      Read("<t:first/><t:struct rdf:parseType='Resource'><q:list>" + Array("Seq", {"a", "b"}) + "</q:list></t:struct>");
  // The cast to a reference throws if parsing built another kind of node, which ends the test
  // before the paths are checked.
  auto& structure = dynamic_cast<XMP::CStructure&>(*meta.FindProperty(m_t, u"struct"));
  auto& list = dynamic_cast<XMP::CArray&>(*structure.FindProperty(m_q, u"list"));
  // Held by a smart pointer because the last check uses the item after the structure around it has
  // been removed.
  const XMP::CNodePtr item = list.GetAt(1);
  EXPECT_EQ(PathOf(*item), u"t:struct/q:list/*[1]");
  // This namespace has no prefix, so the path shows the bare name after the @.
  EXPECT_EQ(PathOf(*list.SetQualifier(m_uris->Get(u"urn:x#"), u"n", meta.CreateBag())), u"t:struct/q:list/@n");

  // Inserting in front moves the held item from *[1] to *[2], so its path must follow from its
  // current position.
  list.InsertAt(0, meta.CreateLiteral(1));
  EXPECT_EQ(PathOf(*meta.RemoveProperty(m_t, u"first")), u"none");
  EXPECT_EQ(PathOf(*item->SetQualifier(m_q, u"note", meta.CreateBag())), u"t:struct/q:list/*[2]/@q:note");
  // Removing an ancestor takes the path from the item too, although the item itself was not
  // touched.
  meta.RemoveProperty(m_t, u"struct");
  EXPECT_EQ(PathOf(*item), u"none");
}

TEST_F(XmpTree, ComparisonNamesEachDifference) {
  // The sequence has a second item but no first. Compared with itself it gives no difference;
  // against w, x the empty first position differs in type from w, while the second items match.
  const std::string gap = "><rdf:Seq><rdf:_2>x</rdf:_2></rdf:Seq>";
  // The strings begin inside the start tag, so a case can add attributes before the ">". Codes are
  // expected in order: x, y in a Seq against x, z, z in a Bag gives the type, then the size 2
  // against 3, then y against z. The surplus third item adds no code of its own.
  const struct {
    std::string a, b;
    TCodes codes;
  } cases[] = {
      {" xml:lang='en'>a", " xml:lang='de'>b", {XMP_W_COMP_LITCONT, XMP_W_COMP_LITLANG}},
      {">" + Array("Seq", {"x", "y"}),
       ">" + Array("Bag", {"x", "z", "z"}),
       {XMP_W_COMP_TYPE, XMP_W_COMP_ARRSIZE, XMP_W_COMP_LITCONT}},
      {">a", " t:f='a'>", {XMP_W_COMP_TYPE}},
      {" t:f='a' t:g='b'>", " t:f='a' t:h='b'>", {XMP_W_COMP_FIELD, XMP_W_COMP_FIELD}},
      {" t:f='a'>", " q:f='a'>", {XMP_W_COMP_FIELDNS}},
      {">a", " rdf:value='a' q:n='b'>", {XMP_W_COMP_QUALIFIER}},
      {gap, gap, {}},
      {gap, ">" + Array("Seq", {"w", "x"}), {XMP_W_COMP_TYPE}},
  };
  for (const auto& [a, b, codes] : cases) {
    XMP::CMeta& meta = Read("<t:a" + a + "</t:a><t:b" + b + "</t:b>");
    // The two properties have different names, yet equal values must compare as equal, so the
    // names of the compared nodes do not count.
    EXPECT_EQ(XMP::CCompare().Compare(*meta.FindProperty(m_t, u"a"), *meta.FindProperty(m_t, u"b")), codes.empty());
    EXPECT_EQ(TakeCodes(), codes) << a << " and " << b;
  }

  // This reference is still used after the next Read, so both trees have to be alive together.
  XMP::CMeta& other = Read("<t:a/><t:c/>");
  other.SetAbout(m_q);
  other.SetPrefix(m_t, u"u");
  EXPECT_FALSE(XMP::CCompare().Compare(Read("<t:a/><t:b/>"), other));
  EXPECT_THAT(TakeMessages(),
              testing::ElementsAre("Metadata objects have different URIs: '' vs. 'http://test.example/q#'.",
                                   "t:a :: Properties/fields have different prefix: 't' vs. 'u'.",
                                   "Metadata 2 missing property 't:b'.", "Metadata 1 missing property 'u:c'."));
}

TEST_F(XmpTree, ACopyStandsAloneInAnotherPool) {
  const auto pool = ZEB::MakeObject<XML::CUriPool>();
  const XML::CUri* ns = pool->Get(m_t->GetText());
  const std::string source = Support::Packet(Support::Rdf(Support::About(
      "<t:a rdf:parseType='Resource'><rdf:value><rdf:Bag><rdf:_2 xml:lang='en'>x</rdf:_2></rdf:Bag></rdf:value>"
      "<q:n t:f='y'/></t:a>"
      "<t:b rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'><t:g>z</t:g></rdf:value>"
      "<q:m>w</q:m></t:b>")));
  // The packet read here is a temporary that ends with this statement, so the checks below look at
  // the copy without it.
  const auto copy = XMP::CCopier().Copy(
      *XMP::CPacket::Read(Support::StreamOf(source), {}, nullptr, nullptr).packet->GetMeta(), nullptr, pool.Get());
  EXPECT_EQ(Describe(copy.Get()), "{t:a=bag[x@en](q:n={t:f=y}),t:b={t:g=z}(q:m=w)}");
  // Equality with the pointer from the new pool shows that the namespace was looked up there and
  // not carried over from the source.
  EXPECT_EQ(copy->GetFieldNamespace(), ns);
}

TEST_F(XmpTree, UpdatesInstanceAndHistory) {
  using enum XMP::THistoryMode;
  using enum XMP::TInstanceId;
  const std::string id = "<xmpMM:InstanceID>old</xmpMM:InstanceID>";
  const std::string history = "<xmpMM:History>" + Array("Bag", {"x"}) + "</xmpMM:History>";
  // A UUID in text form has 32 hexadecimal digits and 4 hyphens, 36 characters in all.
  const std::string uuid = "urn:uuid:[-0-9a-f]{36}";
  const std::string rest = "stEvt:softwareAgent=me,stEvt:when=2024-01-31";
  // Removal wins over renewal and leaves nothing. Updating what exists creates neither property:
  // an ID alone is renewed without a history, and a Bag stays a Bag with the new entry at its end.
  // A full update creates what is missing and replaces a history that is no array by a Seq. The
  // entry names an instance ID when the ID is renewed, not when it is kept. Dots in the patterns
  // stand for brackets and braces, which have a meaning of their own in a regular expression.
  const struct {
    std::string properties;
    XMP::THistoryMode mode;
    XMP::TInstanceId instanceId;
    std::string pattern;
  } cases[] = {
      {id + history, eRemove, eRenew, ""},
      {"", eUpdateExisting, eRenew, ""},
      {id, eUpdateExisting, eRenew, "xmpMM:InstanceID=" + uuid},
      {id + history, eUpdateExisting, eKeep,
       "xmpMM:InstanceID=old,xmpMM:History=bag.x,.stEvt:action=saved," + rest + ".."},
      {"", eUpdate, eRenew,
       "xmpMM:InstanceID=" + uuid + ",xmpMM:History=seq..stEvt:action=saved,stEvt:instanceID=" + uuid + "," + rest +
           ".."},
      {"<xmpMM:History>x</xmpMM:History>", eUpdate, eKeep, "xmpMM:History=seq..stEvt:action=saved," + rest + ".."},
  };
  for (const auto& [properties, mode, instanceId, pattern] : cases) {
    XMP::CMeta& meta = Read(properties);
    const ZEB::CDate when = *meta.CreateLiteral(u"2024-01-31")->GetDate();
    // The time is passed in, so the entry can be matched against a fixed date.
    XMP::UpdateInstanceHistory(meta, mode, instanceId, {.action = u"saved", .softwareAgent = u"me", .when = when});
    // The whole text has to match, so an empty pattern demands metadata without properties.
    EXPECT_THAT(Describe(&meta), testing::MatchesRegex("\\{" + pattern + "\\}"));
  }
}

}  // namespace
