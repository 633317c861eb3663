// SPDX-License-Identifier: Apache-2.0
// ISO 19005-1, 6.6, and ISO 19005-2, 6.5: an action may navigate, but it may not run anything or change the document.

#include "converter/rules/action_rules.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/unicode.h"
#include "base/walk_guards.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/rules/open_object.h"
#include "converter/rules/role_rules.h"
#include "pdf/content/traversal/action_text.h"
#include "pdf/document/files/file_spec.h"
#include "pdf/document/page_tree.h"

namespace PDF {
namespace {

// The other types of ISO 32000 either become URI actions or are removed.
constexpr std::string_view kKeptTypes[] = {"GoToR", "GoToE", "Thread", "SubmitForm"};
constexpr std::string_view kKeptNames[] = {"FirstPage", "NextPage", "PrevPage", "LastPage"};
// ISO 32000-1, table 44: the entries of a file specification that name its file.
constexpr std::string_view kFileNameKeys[] = {"F", "UF", "DOS", "Mac", "Unix"};
constexpr std::u16string_view kExecutableEndings[] = {u".exe", u".com", u".pif", u".bat", u".scr"};

bool IsGoTo(const CObjectPtr& action) { return action["S"].EqualsName("GoTo"); }

// The actions that follow one that is removed or made a destination go with it, and so do the files that they embed.
void ReportFollowingActions(CConverter& converter, const CObjectPtr& next) {
  converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(next);
  ReportRemovedActions(converter, next);
}

// ISO 32000-1, table 199: the destination of a GoTo action is an array, or the name or string of a named one.
// Anything else leads nowhere, as no destination does.
CObjectPtr ConvertGoToDestination(CConverter& converter, const CObjectPtr& action) {
  const CObjectPtr destination = action["D"];
  if (!destination.IsArray() && !destination.IsName() && !destination.IsString()) return {};
  return converter.TraverseUnderKey(destination, RoleDestination);
}

// As the input names it, as the page tree holds it, as it was copied already, or as the object that names it as its
// action, such as an outline item or an annotation of no Type whose A is itself.
bool IsOfAnotherKind(CConverter& converter, const CObjectPtr& action) {
  const auto namesAnotherType = [](const CObjectPtr& dictionary) {
    return dictionary["Type"] && !dictionary["Type"].EqualsName("Action");
  };
  CBTree* pages = converter.GetInput().GetPageTree();
  const CObjectPtr copy = FindInOutput(converter, action);
  const CObjectPtr& holder = converter.GetCopyState().holder;
  return namesAnotherType(action) || (pages && pages->GetPageNumber(action) != 0) ||
         (copy.IsDictionary() && namesAnotherType(copy)) ||
         (action.IsIndirect() && holder.IsIndirect() && holder.GetObjNumber() == action.GetObjNumber());
}

// ISO 32000-1, tables 193, 199 to 202, 205, 206, 217 and 236: the entries that an action reads, but for its type.
constexpr std::string_view kActionKeys[] = {"S",   "Next",  "D", "F",  "NewWindow", "T",
                                            "URI", "IsMap", "N", "JS", "Fields",    "Flags"};

CObjectPtr CopyOwnAction(CConverter& converter, const CObjectPtr& action) {
  const CObjectPtr own = MakeDictionary();
  for (const auto& [key, value] : action.Entries()) {
    if (std::ranges::count(kActionKeys, key) || (key == "B" && !value.IsArray())) own.AddEntry(key, value);
  }
  return converter.TraverseUnderKey(own, RoleAction);
}

// An action that is another object as well, such as a page of the page tree, is copied there as that object, which is
// no action: where it stands for an action, it is converted as one of its own, of the entries that an action reads.
// The beads of a page are an array, where the bead of a thread action is a dictionary or a number. A chain that leads
// back to such an action ends before it, as readers met all that follows already.
CObjectPtr CopyAction(CConverter& converter, const CObjectPtr& action) {
  if (!IsOfAnotherKind(converter, action)) return converter.TraverseUnderKey(action, RoleAction);
  if (!action.IsIndirect()) return CopyOwnAction(converter, action);
  const ZEB::CCycleGuard onPath(converter.GetCopyState().openActions, action.GetObjNumber());
  return onPath ? CopyOwnAction(converter, action) : CObjectPtr();
}

CObjectPtr ConvertNext(CConverter& converter, const CObjectPtr& next) {
  if (!next.IsArray()) return ConvertStandingAction(converter, next);
  const CObjectPtr actions = MakeArray();
  for (const CObjectPtr& action : next.Elements()) {
    if (CObjectPtr converted = ConvertStandingAction(converter, action)) actions.Add(std::move(converted));
  }
  return actions.GetSize() > 0 ? actions : CObjectPtr();
}

// An address should be ASCII; those that are not are mostly UTF-8. A zero byte within it does not end it: the address
// goes on past it, and is written with the byte escaped, as any control character.
std::u16string DecodeAddress(const CTextString& text) {
  const bool isAscii = std::ranges::all_of(ZEB::AsBytes(text), [](uint8_t byte) { return byte < 0x80; });
  if (text.IsUnicode() || isAscii) return text.GetWholeUnicode();
  return ZEB::Utf8ToUtf16(text).value_or(text.GetWholeUnicode());
}

// Whether a name begins with a scheme of two characters or more (RFC 3986, 3.1), as a web address that a program is
// started with does; a drive letter is no scheme.
bool HasScheme(std::u16string_view name) {
  const size_t colon = name.find(u':');
  if (colon == name.npos || colon < 2 || !ZEB::IsAlpha(name.front())) return false;
  return std::ranges::all_of(name.substr(0, colon),
                             [](char16_t c) { return ZEB::IsAlnum(c) || c == u'+' || c == u'-' || c == u'.'; });
}

// Empty for a program. A file name holds no escapes, queries or fragments (ISO 32000-1, 7.11.2): each "%", "?" and
// "#" in it is the character, and is escaped, so that the address names that file and no other. A web address in its
// place stays as it is.
std::u16string GetLaunchAddress(const CObjectPtr& action) {
  const std::u16string name = CFileSpec(action["F"]).GetFileName().value_or(u"");
  const auto isEnding = [lower = ZEB::ToLower(name)](std::u16string_view ending) {
    return lower.size() > ending.size() && lower.ends_with(ending);
  };
  if (std::ranges::any_of(kExecutableEndings, isEnding)) return {};
  if (HasScheme(name)) return name;
  std::u16string address = name.starts_with(u'/') ? u"file://" : u"";
  for (const char16_t c : name) {
    const std::u16string_view escape = c == u'%' ? u"%25" : c == u'?' ? u"%3f" : c == u'#' ? u"%23" : u"";
    address += escape.empty() ? std::u16string_view(&c, 1) : escape;
  }
  return address;
}

// Nothing for an action of a type that opens no address.
std::optional<std::u16string> FindAddress(const CObjectPtr& action) {
  const CObjectPtr type = action["S"];
  if (type.EqualsName("JavaScript")) return DecodeAddress(GetActionURI(action));
  if (type.EqualsName("Launch")) return GetLaunchAddress(action);
  if (type.EqualsName("URI")) return DecodeAddress(action["URI"].GetStringValue());
  return std::nullopt;
}

// Whether a script does more than open the address that it passes to app.launchURL, such as print or set a field:
// the link that takes its place does only that, and the rest is lost. The address is compared as the script reads,
// before it is taken for UTF-8.
bool ScriptDoesMoreThanOpen(const CObjectPtr& action) {
  const auto script = GetActionJavaScript(action);
  if (!ZEB::IsUsable(script)) return true;
  const auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; };
  std::u16string text = script->ReadText();
  std::erase_if(text, isSpace);
  std::u16string opened = GetActionURI(action).GetWholeUnicode();
  std::erase_if(opened, isSpace);
  for (const std::u16string_view quote : {u"'", u"\""}) {
    for (const std::u16string_view window : {u")", u",true)", u",false)"}) {
      const std::u16string call =
          u"app.launchURL(" + std::u16string(quote) + opened + std::u16string(quote) + std::u16string(window);
      if (text == call || text == call + u";") return false;
    }
  }
  return true;
}

// PDF/A limits the length of a string (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13), and a shorter name names another
// file: an action whose file is named by a longer string cannot be written.
bool NamesFileBeyondLimit(const CObjectPtr& file, size_t limit) {
  const auto isBeyond = [limit](const CObjectPtr& name) {
    return name.IsString() && name.GetStringValue().size() > limit;
  };
  if (!file.IsDictionary()) return isBeyond(file);
  return std::ranges::any_of(kFileNameKeys, [&](std::string_view key) { return isBeyond(file[key]); });
}

// The named destination of another file is looked up there by its bytes (ISO 32000-1, 12.3.2.3). A string longer than
// PDF/A allows (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13) cannot be written at all. From PDF/A-2 on a name whose bytes
// are no UTF-8 (ISO 19005-2, 6.1.8) is written as another, which names no place of a file that the conversion leaves
// as it is; an embedded file is converted with its names. A longer name has been cut to the limit as it was read,
// and a valid one stays as it is, also where a cut of this file's names took its text.
bool NamesPlaceBeyondLimit(CConverter& converter, const CObjectPtr& action) {
  const CObjectPtr destination = action["D"];
  if (action["S"].EqualsName("GoToE")) {
    return destination.IsString() && destination.GetStringValue().size() > converter.GetStringLimit();
  }
  if (!action["S"].EqualsName("GoToR")) return false;
  if (destination.IsString()) return destination.GetStringValue().size() > converter.GetStringLimit();
  if (!destination.IsName()) return false;
  return !converter.FindRemoteName(destination.GetName());
}

CObjectPtr MakeURIAction(CConverter& converter, const CObjectPtr& action, std::string uri) {
  const bool hasIsMap = action["S"].EqualsName("URI") && action["IsMap"].IsBoolean();
  return MakeDictionary({{"S", MakeName("URI")},
                         {"URI", MakeString(std::move(uri))},
                         {"IsMap", hasIsMap ? MakeBoolean(action["IsMap"].GetBooleanValue()) : CObjectPtr()},
                         {"Next", ConvertNext(converter, action["Next"])}});
}

std::optional<CObjectPtr> ReplaceByType(CDictionaryCopy& copy) {
  CConverter& converter = copy.converter;
  const CObjectPtr& action = copy.source;
  const CObjectPtr type = action["S"];
  if (!type.IsName()) return CObjectPtr();
  if (IsGoTo(action)) return ConvertGoToDestination(converter, action);

  if (type.EqualsName("Named")) {
    const CObjectPtr name = action["N"];
    if (!name.IsName()) return CObjectPtr();
    if (std::ranges::count(kKeptNames, name.GetName())) return std::nullopt;
    converter.ReportEvent(PDF_M_PDFA_EVNT_ANAMED, {{"action", name.GetName()}});
    return CObjectPtr();
  }
  if (type.EqualsName("GoToE") && converter.GetEmbeddedFiles().IsEmbeddedFileRemoved(action["F"])) return CObjectPtr();
  // ISO 19005-1 knows no GoToE, and no embedded file that one could lead to.
  const bool isTooNew = converter.IsPDFA1() && type.EqualsName("GoToE");
  if (!isTooNew && std::ranges::count(kKeptTypes, type.GetName())) {
    if (!NamesFileBeyondLimit(action["F"], converter.GetStringLimit()) && !NamesPlaceBeyondLimit(converter, action)) {
      return std::nullopt;
    }
    ReportRemovedAction(converter, action);
    return CObjectPtr();
  }

  if (const std::optional<std::u16string> address = FindAddress(action); address && !address->empty()) {
    std::string uri = EncodeURIText(*address);
    // PDF/A limits the length of a string (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13), and no shorter address leads
    // where this one does: the action goes as one whose address cannot be written.
    if (uri.size() <= converter.GetStringLimit()) {
      // A link to a file still opens what a program would have been started with, and a script that did more than
      // open the address loses the rest, so the caller is told.
      if (type.EqualsName("Launch") || (type.EqualsName("JavaScript") && ScriptDoesMoreThanOpen(action))) {
        ReportRemovedAction(converter, action);
      }
      return MakeURIAction(converter, action, std::move(uri));
    }
  }
  ReportRemovedAction(converter, action);
  return CObjectPtr();
}

// An action that is replaced or removed takes what it holds along, the actions that follow it too, unless a URI action
// in its place copies those: the files within are lost.
void ReportHeldByRemovedAction(CConverter& converter, const CObjectPtr& action, bool keepsNext) {
  for (const auto& [key, value] : action.Entries()) {
    if (key == "Next" && !keepsNext) ReportFollowingActions(converter, value);
    if (key != "Next") converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
  }
}

std::optional<CObjectPtr> ConvertByType(CDictionaryCopy& copy) {
  std::optional<CObjectPtr> result = ReplaceByType(copy);
  if (result) ReportHeldByRemovedAction(copy.converter, copy.source, (*result)["S"].EqualsName("URI"));
  return result;
}

TEntryVerdict ActionValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (entry.key == "SD") return TEntryVerdict::Skip;
  // The F of an action names a file by a file specification, a string or a dictionary (ISO 32000-1, 7.11.1); readers
  // open no file through anything else.
  if (entry.key == "F" && !entry.value.IsString() && !entry.value.IsDictionary()) return TEntryVerdict::Skip;
  if (entry.key == "Type") entry.replacement = MakeName("Action");
  if (entry.key != "Next") return TEntryVerdict::Copy;
  entry.replacement = ConvertNext(copy.converter, entry.value);
  return entry.replacement ? TEntryVerdict::Copy : TEntryVerdict::Skip;
}

bool NamesAnotherFile(const CObjectPtr& action, bool isEmbedded) {
  return action.Has("F") || (isEmbedded && action.Has("T"));
}

void RemoveActionWithoutTarget(CDictionaryCopy& copy) {
  const bool isEmbedded = copy.source["S"].EqualsName("GoToE");
  if (!isEmbedded && !copy.source["S"].EqualsName("GoToR")) return;
  const bool namesFile = NamesAnotherFile(copy.target, isEmbedded);
  if (namesFile && copy.target.Has("D")) return;
  // A link that still names its file, but at a page that cannot be written (a negative page number), now opens
  // nothing: the caller is told, where an action that named no file it could open, or no destination, already led
  // nowhere and goes without a word.
  if (namesFile && copy.source.Has("D")) ReportRemovedAction(copy.converter, copy.source);
  copy.target = {};
}

}  // namespace

const CDictionaryRules kActionRules = {
    .earlyHandler = ConvertByType, .valueRule = ActionValueRule, .postStep = RemoveActionWithoutTarget};

CObjectPtr ConvertStandingAction(CConverter& converter, const CObjectPtr& action) {
  if (!action.IsDictionary()) return {};
  // A dictionary of no type, such as a page that a Next names, is no action. It is not copied as one, so that what it
  // is elsewhere stays as it is, and a copy that it already has as that is not taken for an action either. What it
  // holds goes with it, unless it stays there.
  if (!action["S"].IsName()) {
    if (!FindInOutput(converter, action)) ReportHeldByRemovedAction(converter, action, false);
    return {};
  }
  if (!IsGoTo(action)) {
    CObjectPtr copy = CopyAction(converter, action);
    return copy.IsDictionary() && copy["S"].IsName() ? copy : CObjectPtr();
  }
  // What would follow it goes with the rest of the action.
  ReportFollowingActions(converter, action["Next"]);
  const CObjectPtr destination = ConvertGoToDestination(converter, action);
  return destination ? MakeDictionary({{"S", MakeName("GoTo")}, {"D", destination}}) : CObjectPtr();
}

CConvertedAction ConvertAction(CConverter& converter, const CObjectPtr& action) {
  // An array in the place of an action is a destination; anything else that is no dictionary is nothing.
  if (!action.IsDictionary()) return {"Dest", converter.TraverseUnderKey(action, RoleAction)};
  // A dictionary of no type is no action, and goes as the action handler removes one. It is not copied as an action,
  // so that a place that holds it as something else, such as a named destination of the Dests dictionary, keeps it.
  if (!action["S"].IsName()) {
    ReportHeldByRemovedAction(converter, action, false);
    return {"A"};
  }
  // A GoTo action that is another object as well, such as a page of the page tree, is copied as that object, which is
  // no action. Readers go to its destination.
  if (IsGoTo(action) && IsOfAnotherKind(converter, action)) {
    ReportFollowingActions(converter, action["Next"]);
    return {"Dest", ConvertGoToDestination(converter, action)};
  }
  // The copy decides where it goes. An action that a place of another role copied first, as a named destination's
  // dictionary is, keeps the form that it took there: a GoTo action stays one, and a dictionary of no type is none.
  CObjectPtr copy = CopyAction(converter, action);
  if (copy.IsArray() || copy.IsString() || copy.IsName()) return {"Dest", std::move(copy)};
  if (copy.IsDictionary() && !copy["S"].IsName()) return {"A"};
  return {"A", std::move(copy)};
}

void ReportRemovedAction(CConverter& converter, const CObjectPtr& action) {
  if (action["S"].IsName()) converter.ReportEvent(PDF_M_PDFA_EVNT_ATYPE, {{"action", action["S"].GetName()}});
}

void ReportRemovedActions(CConverter& converter, const CObjectPtr& actions) {
  // An indirect action is met once, so that a chain that leads back to itself ends.
  ZEB::CVisitedSet<int> visited;
  std::vector<CObjectPtr> pending = {actions};
  while (!pending.empty()) {
    const CObjectPtr action = std::move(pending.back());
    pending.pop_back();
    if (action.IsIndirect() && !visited.Visit(action.GetObjNumber())) continue;
    if (action.IsArray()) {
      for (const CObjectPtr& element : action.Elements()) pending.push_back(element);
      continue;
    }
    if (!action.IsDictionary()) continue;
    ReportRemovedAction(converter, action);
    pending.push_back(action["Next"]);
  }
}

// A "%" that begins an escape stays one, also beside a stray "%" that is escaped: an address is escaped once only
// (RFC 3986, 2.4), and a browser given "%41%" reads the escape %41 as it stands, so escaping it again would lead
// elsewhere.
std::string EncodeURIText(std::u16string_view text) {
  const std::string bytes = ZEB::WideToAnsi(text);
  const auto beginsEscape = [&bytes](size_t i) {
    return i + 2 < bytes.size() && ZEB::IsHexDigit(bytes[i + 1]) && ZEB::IsHexDigit(bytes[i + 2]);
  };
  std::string encoded;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte >= ' ' && byte < 0x80 && (byte != '%' || beginsEscape(i))) {
      encoded += static_cast<char>(byte);
    } else {
      encoded += '%' + ZEB::ToLower(ZEB::ToHex({&byte, 1}));
    }
  }
  return encoded;
}

}  // namespace PDF
