// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "annotations/annotation.h"
#include "pdf/document/document_fixture.h"
#include "pdf/objects/syntax/generator.h"

namespace PDF {

// A form that paints nothing, for annotations to name as an appearance.
inline std::string AddForm(CPdfBuilder& pdf, std::string_view content = "") {
  return pdf.AddStream("/Subtype/Form/BBox[0 0 100 50]", content);
}

// A document of one page, whose Annots are given.
struct CAnnotatedPage : COpenDocument {
  CAnnotatedPage(CPdfBuilder pdf, const std::string& annotations) : COpenDocument(WithPage(pdf, annotations)) {}
  // One indirect annotation with these entries. Objects 3 and 4 are forms.
  explicit CAnnotatedPage(const std::string& entries) : CAnnotatedPage(WithAnnotation(entries), "5 0 R") {}

  template <class T = CAnnotation>
  T& At(int index = 0) {
    T* annotation = dynamic_cast<T*>(GetPageAnnotation(GetPage(1), index));
    if (!annotation) throw std::logic_error("no such annotation");
    return *annotation;
  }

  // The dictionary after saving, whether anything was changed or not.
  CObjectPtr Resave(int index = 0) {
    At(index).SetModified();
    return At(index).Save(this);
  }

  CObjectPtr Form(int index) { return GetFile()->GetObject(3 + index, 0); }

 private:
  static const CPdfBuilder& WithPage(CPdfBuilder& pdf, const std::string& annotations) {
    pdf.AddPage("", "", "/Annots[" + annotations + "]");
    return pdf;
  }

  static CPdfBuilder WithAnnotation(const std::string& entries) {
    CPdfBuilder pdf;
    AddForm(pdf);
    AddForm(pdf);
    pdf.Add("<<" + entries + ">>");
    return pdf;
  }
};

// The syntax of a value with one blank between tokens; empty for none.
inline std::string Show(const CObjectPtr& value) {
  if (!value) return "";
  if (value.IsIndirect()) return Reference(value.GetObjNumber());
  if (value.IsName()) return '/' + std::string(value.GetName());
  if (value.IsString()) return '(' + value.GetStringValue() + ')';
  if (value.IsNumber()) return CGenerator::Printf("%f", value.GetRealValue());
  if (value.IsBoolean()) return value.GetBooleanValue() ? "true" : "false";
  std::string text;
  for (const CObjectPtr& element : value.Elements()) text += ' ' + Show(element);
  for (const auto& [key, entry] : value.Entries()) text += " /" + std::string(key) + ' ' + Show(entry);
  text.erase(0, 1);
  return value.IsArray() ? '[' + text + ']' : "<<" + text + ">>";
}

template <class T>
std::vector<T> VectorOf(std::span<const T> values) {
  return {values.begin(), values.end()};
}

}  // namespace PDF
