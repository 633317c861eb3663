// SPDX-License-Identifier: Apache-2.0
#include "annotations/link_annotation.h"

#include <utility>

#include "annotations/entries.h"

namespace PDF {

// Carries a link's targets between its dictionary and its members, while the setters keep action
// and destination from competing. Loading goes through the same setters, the action first, so that
// a destination read next can be put into a GoTo action or displace another one. Saving then
// writes both members as the setters left them.
void CLinkAnnotation::SetAction(CObjectPtr action) {
  if (action) m_destination = {};
  CAnnotation::SetAction(std::move(action));
}

void CLinkAnnotation::SetDestination(const CDestination& destination) {
  // An empty destination leaves the action alone, so a link that has only an action keeps it when
  // loaded.
  if (!destination) {
    Change(m_destination, CDestination());
  } else if (GetAction()["S"].EqualsName("GoTo")) {
    GetAction().AddEntry("D", destination.Get());
    m_object.SetDirty();
    m_destination = {};
    MarkChanged();
  } else {
    m_destination = destination;
    CAnnotation::SetAction({});
  }
}

void CLinkAnnotation::SetURIAction(CObjectPtr action) {
  m_uriAction = std::move(action);
  MarkChanged();
}

void CLinkAnnotation::LoadEntries() {
  m_color = {0, 0, 0};
  CAnnotation::LoadEntries();
  SetAction(m_object["A"]);
  SetDestination(CDestination(m_object["Dest"]));
  SetHighlightMode(m_object["H"].GetName());
  m_uriAction = m_object["PA"];
  m_coordinates = m_object["QuadPoints"].GetRealValues();
}

void CLinkAnnotation::SaveEntries() {
  CAnnotation::SaveEntries();
  WriteEntry(m_object, "A", GetAction());
  WriteEntry(m_object, "Dest", m_destination.Get());
  SaveHighlightMode();
  WriteEntry(m_object, "PA", m_uriAction);
  WriteEntry(m_object, "QuadPoints", m_coordinates.empty() ? CObjectPtr() : MakeRealArray(m_coordinates));
}

}  // namespace PDF
