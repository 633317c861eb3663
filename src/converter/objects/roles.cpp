// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/roles.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_map>

namespace PDF {
namespace {

// The roles that names stand for.
class CRoleTable {
 public:
  struct CRow {
    std::initializer_list<std::string_view> names;
    TRole role;
  };

  CRoleTable() = default;
  // The same role for any name.
  explicit CRoleTable(TRole role) : m_otherwise(role) {}
  CRoleTable(std::initializer_list<CRow> rows, TRole otherwise = RoleNone) : m_otherwise(otherwise) {
    for (const CRow& row : rows) {
      for (const std::string_view name : row.names) m_roles.emplace(name, row.role);
    }
  }

  TRole Find(std::string_view name) const {
    if (m_roles.empty()) return m_otherwise;
    const auto entry = m_roles.find(name);
    return entry != m_roles.end() ? entry->second : m_otherwise;
  }

 private:
  std::unordered_map<std::string_view, TRole> m_roles;
  TRole m_otherwise = RoleNone;
};

using TChildRoles = std::array<CRoleTable, kRoleCount>;

CRoleTable AnyKey(TRole role) { return CRoleTable(role); }

void AddDocumentRoles(TChildRoles& of) {
  of[RoleCatalog] = {{{"Pages"}, RolePage},
                     {{"PageLabels"}, RolePageLabels},
                     {{"Names"}, RoleNameDictionary},
                     {{"Dests"}, RoleDests},
                     {{"ViewerPreferences"}, RoleViewerPreferences},
                     {{"Outlines"}, RoleOutlines},
                     {{"Threads"}, RoleThreads},
                     {{"AA"}, RoleAdditionalActions},
                     {{"AcroForm"}, RoleAcroForm},
                     {{"StructTreeRoot"}, RoleStructTreeRoot},
                     {{"MarkInfo"}, RoleMarkInfo},
                     {{"SpiderInfo"}, RoleSpiderInfo},
                     {{"OutputIntents"}, RoleOutputIntent},
                     {{"PieceInfo"}, RolePieceInfo},
                     {{"Perms"}, RolePerms},
                     {{"OCProperties"}, RoleOCProperties},
                     {{"Collection"}, RoleCollection}};
  // ISO 32000-1, 14.3.3: an entry of a key that the standard does not name is a text string. The entries that it
  // names are kept in step with XMP, which gives them the text that fits.
  of[RoleDocumentMetadata] = {
      {{{"Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate", "Trapped"},
        RoleNone}},
      RoleInfoText};
  of[RoleFileSpec] = {{{"Desc"}, RoleShownText}};
  of[RoleNameDictionary] = AnyKey(RoleNameTree);
  of[RoleNameTree] = of[RoleNameTreeNode] = AnyKey(RoleNameTreeNode);
  // Page labels are a number tree, whose Kids a reader walks as those of any other.
  of[RoleNumberTree] = of[RoleNumberTreeNode] = of[RolePageLabels] = AnyKey(RoleNumberTreeNode);
  of[RoleOutputIntent] = {{{"DestOutputProfile"}, RoleICCProfile}};
  of[RolePerms] = {{{"DocMDP"}, RoleDocMDP}};
  of[RoleDocMDP] = of[RoleSignature] = {{{"Reference"}, RoleSigRef}};
  of[RoleOCProperties] = {{{"D", "Configs"}, RoleOCConfig}};
  of[RoleOCConfig] = {{{"Order"}, RoleOCOrder}, {{"ON", "OFF", "Locked"}, RoleOCG}, {{"RBGroups"}, RoleOCRadioGroups}};
}

void AddPageRoles(TChildRoles& of) {
  of[RolePage] = {{{"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"}, RolePageBox},
                  {{"Resources"}, RoleResources},
                  {{"BoxColorInfo"}, RoleBoxColorInfo},
                  {{"Group"}, RoleGroup},
                  {{"B"}, RoleBead},
                  {{"Trans"}, RoleTransition},
                  {{"Annots"}, RoleAnnot},
                  {{"AA"}, RoleAdditionalActions},
                  {{"PieceInfo"}, RolePieceInfo},
                  {{"SeparationInfo"}, RoleSeparationInfo},
                  {{"Thumb"}, RoleThumbnail}};
  of[RoleSeparationInfo] = {{{"ColorSpace"}, RoleColorSpace}};
  of[RoleResources] = {{{"ExtGState"}, RoleExtGStateMap},  {{"ColorSpace"}, RoleColorSpaceMap},
                       {{"Pattern"}, RolePatternMap},      {{"Shading"}, RoleShadingMap},
                       {{"XObject"}, RoleXObjectMap},      {{"Font"}, RoleFontMap},
                       {{"Properties"}, RolePropertiesMap}};
  of[RoleExtGStateMap] = AnyKey(RoleExtGState);
  of[RoleColorSpaceMap] = AnyKey(RoleColorSpace);
  of[RolePatternMap] = AnyKey(RolePattern);
  of[RoleShadingMap] = AnyKey(RoleShading);
  of[RoleXObjectMap] = AnyKey(RoleXObject);
  of[RoleFontMap] = AnyKey(RoleFont);
  of[RolePropertiesMap] = AnyKey(RoleProperties);
}

void AddGraphicsRoles(TChildRoles& of) {
  // A line width or a dash cut at the integers draws otherwise where the matrix scales it down.
  of[RoleExtGState] = {{{"SMask"}, RoleSoftMask}, {{"LW"}, RoleNumber}, {{"D"}, RoleNumberArrayList}};
  of[RoleSoftMask] = {{{"G"}, RoleXObject}};
  of[RoleShading] = {{{"ColorSpace"}, RoleColorSpace},
                     {{"Function"}, RoleFunction},
                     {{"BBox", "Decode", "Domain", "Matrix", "Coords"}, RoleNumberArray}};
  of[RoleFunction] = {{{"Functions"}, RoleFunction},
                      {{"Domain", "Range", "Encode", "Decode", "C0", "C1", "Bounds"}, RoleNumberArray}};
  of[RoleForm] = {{{"BBox", "Matrix"}, RoleNumberArray},
                  {{"Resources"}, RoleResources},
                  {{"Group"}, RoleGroup},
                  {{"Ref"}, RoleReference},
                  {{"PieceInfo"}, RolePieceInfo},
                  {{"OPI"}, RoleOPI}};
  of[RoleImage] = {{{"ColorSpace"}, RoleColorSpace}, {{"Decode"}, RoleNumberArray}, {{"Mask"}, RoleImage},
                   {{"Alternates"}, RoleAlternates}, {{"SMask"}, RoleSMask},        {{"OPI"}, RoleOPI}};
  of[RoleGroupAttributes] = {{{"CS"}, RoleColorSpace}};
  of[RoleTilingPattern] = {{{"BBox", "Matrix"}, RoleNumberArray}};
  of[RoleShadingPattern] = {{{"Shading"}, RoleShading}, {{"ExtGState"}, RoleExtGState}, {{"Matrix"}, RoleNumberArray}};
  // The process colorants of an NChannel space are painted in its Process colour space, which is one more colour
  // space to make device-independent.
  of[RoleDeviceNAttributes] = {{{"Colorants"}, RoleColorantMap}, {{"Process"}, RoleDeviceNProcess}};
  of[RoleDeviceNProcess] = {{{"ColorSpace"}, RoleColorSpace}};
  of[RoleColorantMap] = AnyKey(RoleColorSpace);
}

void AddFontRoles(TChildRoles& of) {
  of[RoleFont] = {{{"FontDescriptor"}, RoleFontDescriptor},
                  {{"CharProcs"}, RoleCharProcs},
                  {{"FontBBox", "FontMatrix", "Widths", "DW2"}, RoleNumberArray},
                  {{"Resources"}, RoleResources},
                  {{"CIDSystemInfo"}, RoleCIDSystemInfo},
                  {{"Encoding"}, RoleFontEncoding},
                  {{"DescendantFonts"}, RoleFont},
                  {{"DW"}, RoleNumber},
                  {{"W"}, RoleCIDWidths},
                  {{"W2"}, RoleCIDVerticalMetrics}};
  of[RoleType3Font] = {{{"FontDescriptor"}, RoleFontDescriptor},
                       {{"Resources"}, RoleResources},
                       {{"Encoding"}, RoleEncoding},
                       {{"FontMatrix", "FontBBox", "Widths"}, RoleNumberArray}};
  of[RoleFontDescriptor] = {{{"FontBBox"}, RoleNumberArray},
                            {{"FontWeight", "ItalicAngle", "Ascent", "Descent", "Leading", "CapHeight", "XHeight",
                              "StemV", "StemH", "AvgWidth", "MaxWidth", "MissingWidth"},
                             RoleNumber},
                            {{"FontFile", "FontFile2", "FontFile3"}, RoleFontFile},
                            {{"Style"}, RoleStyle},
                            {{"FD"}, RoleFD}};
}

void AddInteractiveRoles(TChildRoles& of) {
  of[RoleAnnot] = {
      {{"BS"}, RoleBorderStyle},
      {{"AP"}, RoleAppearance},
      {{"A", "PA"}, RoleAction},
      {{"AA"}, RoleAdditionalActions},
      {{"DR"}, RoleResources},
      {{"Popup", "Parent", "IRT"}, RoleAnnot},
      {{"BE"}, RoleBorderEffect},
      {{"MK"}, RoleAppearanceCharacteristics},
      {{"FixedPrint"}, RoleFixedPrint},
      {{"Dest"}, RoleDestination},
      {{"RO"}, RoleForm},
      {{"FS"}, RoleFileSpec},
      {{"P"}, RolePage},
      {{"V", "DV"}, RoleFieldValue},
      {{"Contents", "Subj", "TU", "TM"}, RoleShownText},
      {{"LL", "LLE", "LLO"}, RoleNumber},
      {{"Rect", "C", "Border", "QuadPoints", "CL", "RD", "L", "IC", "CO", "Vertices", "BC", "BG"}, RoleNumberArray},
      {{"Path", "InkList"}, RoleNumberArrayList}};
  of[RoleBorderStyle] = {{{"W"}, RoleNumber}, {{"D"}, RoleNumberArray}};
  // ISO 32000-1, table 189, names a form for the icon, but an image there is drawn by the appearances that name it as
  // well, and a copy as a form would stand for it in them: the icon is told apart as any XObject is.
  of[RoleAppearanceCharacteristics] = {{{"I"}, RoleXObject}};
  of[RoleAction] = {{{"D"}, RoleDestination}, {{"T"}, RoleTarget}, {{"F"}, RoleFileSpec}, {{"Fields"}, RoleField}};
  of[RoleAdditionalActions] = AnyKey(RoleAction);
  of[RoleField] = {{{"Kids"}, RoleField},
                   {{"AA"}, RoleAdditionalActions},
                   {{"V", "DV"}, RoleFieldValue},
                   {{"TU", "TM"}, RoleShownText}};
  of[RoleAcroForm] = {{{"DR"}, RoleResources}, {{"Fields"}, RoleField}};
}

void AddStructureRoles(TChildRoles& of) {
  of[RoleStructTreeRoot] = {{{"K"}, RoleStructElem}, {{"IDTree"}, RoleIDTree}, {{"ParentTree"}, RoleNumberTree}};
  of[RoleStructElem] = {{{"K", "P"}, RoleStructElem}, {{"T", "Alt", "ActualText", "E"}, RoleStructText}};
  of[RoleIDTree] = {{{"Names"}, RoleStructElem}, {{"Kids"}, RoleIDTree}};
  of[RoleMCR] = {{{"Pg"}, RolePage}, {{"Stm"}, RoleForm}, {{"StmOwn"}, RoleStructObject}};
  of[RoleOBJR] = {{{"Pg"}, RolePage}, {{"Obj"}, RoleStructObject}};
}

TChildRoles BuildChildRoles() {
  TChildRoles roles;
  AddDocumentRoles(roles);
  AddPageRoles(roles);
  AddGraphicsRoles(roles);
  AddFontRoles(roles);
  AddInteractiveRoles(roles);
  AddStructureRoles(roles);
  return roles;
}

}  // namespace

TRole GetChildRole(TRole parent, std::string_view key) {
  static const TChildRoles childRoles = BuildChildRoles();
  return childRoles[parent].Find(key);
}

TRole RefinePattern(const CObjectPtr& pattern) {
  constexpr int kTiling = 1;
  constexpr int kShading = 2;
  const int type = pattern["PatternType"].GetIntegerValue();
  return type == kTiling ? RoleTilingPattern : type == kShading ? RoleShadingPattern : RolePattern;
}

TRole ClassifyObject(const CObjectPtr& object) {
  static const CRoleTable byType = {{{"Catalog"}, RoleCatalog},
                                    {{"Page"}, RolePage},
                                    {{"Filespec"}, RoleFileSpec},
                                    {{"ExtGState"}, RoleExtGState},
                                    {{"Pattern"}, RolePattern},
                                    {{"OCG"}, RoleOCG},
                                    {{"Font"}, RoleFont},
                                    {{"Encoding"}, RoleEncoding},
                                    {{"CMap"}, RoleCMap},
                                    {{"FontDescriptor"}, RoleFontDescriptor},
                                    {{"Mask"}, RoleSoftMask},
                                    {{"Outlines"}, RoleOutlines},
                                    {{"Thread"}, RoleThreads},
                                    {{"Bead"}, RoleBead},
                                    {{"Annot"}, RoleAnnot},
                                    {{"Action"}, RoleAction},
                                    {{"Sig", "DocTimeStamp"}, RoleSignature},
                                    {{"SigRef"}, RoleSigRef},
                                    {{"StructTreeRoot"}, RoleStructTreeRoot},
                                    {{"StructElem"}, RoleStructElem},
                                    {{"MCR"}, RoleMCR},
                                    {{"OBJR"}, RoleOBJR},
                                    {{"OutputIntent"}, RoleOutputIntent},
                                    {{"OPI"}, RoleOPI}};
  static const CRoleTable bySubtype = {
      {{"Image"}, RoleImage},
      {{"Form"}, RoleForm},
      {{"Type1", "Type3", "Type0"}, RoleFont},
      {{"Text",        "Link",      "FreeText",       "Line",     "Square",    "Circle",     "Polygon",
        "PolyLine",    "Highlight", "Underline",      "Squiggly", "StrikeOut", "Caret",      "Stamp",
        "Ink",         "Popup",     "FileAttachment", "Sound",    "Movie",     "Screen",     "Widget",
        "PrinterMark", "TrapNet",   "Watermark",      "3D",       "Redact",    "Projection", "RichMedia"},
       RoleAnnot}};

  if (!object.IsDictionary()) return RoleNone;
  const TRole role = byType.Find(object["Type"].GetName());
  return role != RoleNone ? role : bySubtype.Find(object["Subtype"].GetName());
}

bool IsFontDictionaryReadAsStream(const CObjectPtr& object) {
  if (!object.IsStream()) return false;
  // Readers know a simple font or a CIDFont in its place by its Subtype alone, without a Type.
  constexpr std::string_view kFontSubtypes[] = {"TrueType", "MMType1", "CIDFontType0", "CIDFontType2"};
  const TRole kind = ClassifyObject(object);
  return kind == RoleFont || kind == RoleFontDescriptor ||
         std::ranges::count(kFontSubtypes, object["Subtype"].GetName()) > 0;
}

bool IsOfAnotherKind(const CObjectPtr& object, TRole role) {
  if (role != RoleFileSpec && role != RoleOCG && role != RoleField && role != RoleAcroForm) return false;
  const TRole kind = object["Type"].EqualsName("Pages") ? RolePage : ClassifyObject(object);
  // ISO 32000-1, 12.7.2: the interactive form is a dictionary of its own. A writer that renumbers the objects of the
  // files it merges may leave the entry naming a stream or a dictionary of another kind, which holds no form and would
  // otherwise be written as the form, or stand in its place where it is used.
  if (role == RoleAcroForm) return object.IsStream() || kind != RoleNone;
  // ISO 32000-1, 8.11.2.1: a group is a dictionary of its own kind. A font or an XObject listed among the groups is
  // none, and the output's lists of groups would otherwise name it.
  if (role == RoleOCG && kind != RoleNone && kind != RoleOCG) return true;
  return kind == RolePage || kind == RoleCatalog || (kind == RoleAnnot && role != RoleField);
}

}  // namespace PDF
