// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace Bench {

// What a generated document has many of.
enum class Item { Pages, Fonts, Annotations, FormFields, OutlineItems, StructureElements, Forms, Updates, DeepPages };

constexpr Item kItems[] = {Item::Pages,      Item::Fonts,        Item::Annotations,
                           Item::FormFields, Item::OutlineItems, Item::StructureElements,
                           Item::Forms,      Item::Updates,      Item::DeepPages};

std::string_view NameOf(Item item);

// A document with `count` of the item and little else, such as 10,000 pages or one page with 10,000 annotations.
std::string MakeDocument(Item item, int count);

// One page of text with a square filled in an ICCBased colour space of that RGB profile.
std::string MakeProfileDocument(std::string_view rgbProfile);

// A document of some dozen pages that has a bit of everything: text, a picture, annotations, an outline and structure.
std::string MakeMixedDocument();

// Writes a document of pages that each show one picture of noise the size of a scanned page, by turns as JPEG, Flate
// and uncompressed data, until it holds at least `bytes` of them. False if a write failed.
bool WritePictureDocument(std::ostream& out, uint64_t bytes);

// The data as a zlib stream, for FlateDecode.
std::string Deflate(std::string_view data);

}  // namespace Bench
