// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "base/unicode.h"
#include "xmp/xml/namespace_pool.h"

namespace {

// Checks how URIs are split into components, resolved against a base, shared between pools and
// composed from a namespace and a local name. A pool gives one object per distinct URI, so most
// comparisons here are of pointers.
TEST(Uri, TellsMissingComponentsFromEmptyOnes) {
  const XML::CUri full(u"s://host/p/q?x=1#frag");
  EXPECT_EQ(full.GetScheme(), u"s");
  EXPECT_EQ(full.GetAuthority(), u"host");
  EXPECT_EQ(full.GetPath(), u"/p/q");
  EXPECT_EQ(full.GetQuery(), u"x=1");
  EXPECT_EQ(full.GetFragment(), u"frag");

  const XML::CUri fragment(u"#a:b");
  // The colon comes after the number sign, so it ends no scheme. The path is present but empty,
  // while the query is missing altogether.
  EXPECT_TRUE(fragment.IsRelative());
  EXPECT_EQ(fragment.GetPath(), u"");
  EXPECT_FALSE(fragment.GetQuery());
  EXPECT_FALSE(XML::CUri(XML::SUriParts{.scheme = u"s"}).IsValid());
}

TEST(UriPool, ResolvesReferences) {
  const std::u16string deep = [] {
    std::u16string path;
    for (int i = 0; i < 200; ++i) path += u"/d";
    return path;
  }();
  // Base, reference and expected target. Surplus ".." steps stop at the root, and an empty
  // reference keeps the query but drops the fragment. References with their own scheme or
  // authority keep their "./" as written.
  const std::u16string cases[][3] = {
      {u"s://h/a/b", u"#x", u"s://h/a/b#x"},
      {u"s://h/a/b", u"c", u"s://h/a/c"},
      {u"s://h", u"c", u"s://h/c"},
      {u"s://h/a?p", u"?q", u"s://h/a?q"},
      {u"s://h/a?p#f", u"", u"s://h/a?p"},
      {u"s://h/a", u"//g/./x", u"s://g/./x"},
      {u"s://h/a", u"t:./x", u"t:./x"},
      {u"s://h/", u"/a/b/c/./../../g", u"s://h/a/g"},
      {u"s://h/a/b", u"../../../g", u"s://h/g"},
      {u"s:", u"a/b/..", u"s:a/"},
      {u"s://h", deep + u"/x/..", u"s://h" + deep + u"/"},
  };
  XML::CUriPool pool;
  for (const auto& [base, reference, target] : cases) {
    EXPECT_EQ(pool.Resolve(pool.Get(base), pool.Get(reference)), pool.Get(target)) << ZEB::WideToAnsi(reference);
  }
}

TEST(UriPool, SharesTheObjectsOfAnotherPool) {
  XML::CUriPool pool;
  const XML::CUri* own = pool.Get(u"urn:own");
  const XML::CUri* foreign = nullptr;
  {
    XML::CUriPool other;
    foreign = other.Get(u"urn:foreign");
    EXPECT_EQ(pool.Intern(other.Get(u"urn:own")), own);
    EXPECT_EQ(pool.FindEqual(foreign), nullptr);
    // No equal URI is in the pool yet, so it takes in the foreign object itself and keeps it alive
    // after the other pool is gone.
    EXPECT_EQ(pool.Intern(foreign), foreign);
  }
  EXPECT_EQ(pool.Get(u"urn:foreign"), foreign);
  EXPECT_NE(pool.Get(u"urn:OWN"), own);
}

TEST(NamespacePool, ComposesNamesThatSplitOneWayOnly) {
  RDF::CUriNamespacePool names;
  const XML::CUri* ns = names.GetUri(u"s://a/");
  const XML::CUri* name = names.MakeUri(ns, u"bc");
  EXPECT_EQ(names.GetNamespace(name), ns);
  EXPECT_EQ(names.GetLocalName(name), u"bc");
  EXPECT_EQ(names.MakeUri(names.GetUri(u"s://a/b"), u"c"), nullptr);
  EXPECT_EQ(names.FindUri(names.GetUri(u"s://a/b"), u"c"), nullptr);

  const XML::CUri* longNs = names.GetUri(std::u16string(250, u'n'));
  // 250 and 5 characters make 255, the longest name accepted; one more gives null.
  EXPECT_NE(names.MakeUri(longNs, u"12345"), nullptr);
  EXPECT_EQ(names.MakeUri(longNs, u"123456"), nullptr);

  names.SetPrefix(ns, u"first");
  names.SetPrefix(ns, u"second");
  // A later prefix replaces the earlier one, but an empty one changes nothing.
  names.SetPrefix(ns, u"");
  EXPECT_EQ(names.GetPrefix(ns), u"second");
  EXPECT_EQ(names.GetPrefixedNamespaces().size(), 1u);
}

}  // namespace
