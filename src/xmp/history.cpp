// SPDX-License-Identifier: Apache-2.0
#include "xmp/history.h"

#include "streams/uuid.h"

namespace XMP {
namespace {

// Renews the instance ID of a tree and appends an event to its history, or removes both
// properties. The mode and what the tree already holds decide how far an update goes. The new ID
// is made before the event, so that the entry can carry it.
constexpr std::u16string_view kInstanceId = u"InstanceID";
constexpr std::u16string_view kHistory = u"History";

CNodePtr CreateEvent(CMeta& meta, const SHistoryEvent& event, std::optional<std::u16string_view> instanceId) {
  const XML::CUri* ns = meta.GetWellKnownNamespace(TWellKnownNamespace::eResourceEvent);
  meta.SetPrefix(ns, u"stEvt");

  const ZEB::CObjectPtr<CStructure> entry = meta.CreateStructure();
  // Requires an action; the caller returns early without one.
  entry->SetSimpleProperty(ns, u"action", *event.action);
  if (instanceId) entry->SetSimpleProperty(ns, u"instanceID", *instanceId);
  if (event.parameters) entry->SetSimpleProperty(ns, u"parameters", *event.parameters);
  if (event.softwareAgent) entry->SetSimpleProperty(ns, u"softwareAgent", *event.softwareAgent);
  entry->SetProperty(ns, u"when", meta.CreateLiteral(event.when));
  return entry;
}

}  // namespace

void UpdateInstanceHistory(CMeta& meta, THistoryMode mode, TInstanceId instanceId, const SHistoryEvent& event) {
  const XML::CUri* ns = meta.GetWellKnownNamespace(TWellKnownNamespace::eMediaManagement);
  if (mode == THistoryMode::eRemove) {
    meta.RemoveProperty(ns, kInstanceId);
    meta.RemoveProperty(ns, kHistory);
    return;
  }

  CNode* history = meta.FindProperty(ns, kHistory);
  const bool keepsHistory = history || mode == THistoryMode::eUpdate;
  // With eUpdateExisting, a tree that has only an InstanceID goes on to renew it but gets no
  // history.
  if (!keepsHistory && !meta.FindProperty(ns, kInstanceId)) return;
  meta.SetPrefixIfMissing(ns, u"xmpMM");

  std::optional<std::u16string> newId;
  if (instanceId == TInstanceId::eRenew) {
    newId = u"urn:uuid:" + ZEB::CreateUuidString();
    meta.SetSimpleProperty(ns, kInstanceId, *newId);
  }

  if (!keepsHistory || !event.action) return;
  // The cast also gives null for a null pointer, so an absent history and one that is not an array
  // are both replaced by an empty seq.
  if (!dynamic_cast<CArray*>(history)) history = meta.SetProperty(ns, kHistory, meta.CreateSeq());
  if (history) static_cast<CArray*>(history)->Append(CreateEvent(meta, event, newId));
}

}  // namespace XMP
