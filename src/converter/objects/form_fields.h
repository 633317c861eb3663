// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "converter/objects/kids_loops.h"
#include "pdf/objects/object_ptr.h"

// Widgets are copied with their pages and without their Parent. The field that lists one among its Kids takes it in
// later; a widget that no field of the interactive form reaches is entered there at the end.
namespace PDF {

class CConverter;

// The Kids entries of the input's fields that lead back to the field itself or to one above it, and the fields that
// list each one. The form is walked down from its Fields first, as a reader walks it; a field that this walk does not
// reach is walked from itself.
class CFieldLoops {
 public:
  bool IsWayBack(const CConverter& converter, const CObjectPtr& field, const CObjectPtr& kid);
  // The field walked first that lists the node among its Kids, other than as a way back, where that is not its Parent.
  CObjectPtr FindLister(const CConverter& converter, const CObjectPtr& node);
  // Whether the node's Parent lists it among its Kids.
  bool IsKidOfItsParent(const CObjectPtr& node);

 private:
  void WalkForm(const CConverter& converter);

  bool m_hasWalkedForm = false;
  CKidsLoops m_loops{CKidsLoops::TListers::Kept};
  // By the number of a field, those of the kids that it lists; numbers, so that the fields can leave memory.
  std::unordered_map<int, std::unordered_set<int>> m_kidNumbers;
};

// If the copied annotation is such a widget, keeps it locked and notes it as pending.
void HoldWidgetForItsField(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target);
// Becomes the Parent of the kids of a copied field, and writes them. A kid that belongs to another field of the input
// is left to that one, and out of the Kids of this one; where the form does not reach that field, the kid is held as a
// pending widget is, so that the catalog step lists the field's root. A kid that leads back to the field or one above
// it is left out, and reported, so that the output's form holds no loop. A kid that its Parent does not list goes to
// the field that lists it first (see CFieldLoops::FindLister), and out of the Kids of any other.
void AdoptKids(CConverter& converter, const CObjectPtr& source, const CObjectPtr& field);
// Gives the copy of a kid that a field adopted before the copy was complete that field as its Parent.
void SetParentOfAdoptedKid(CConverter& converter, const CObjectPtr& copy);
// Enters the widgets that are still pending into the Fields of the output.
void RepairFieldHierarchy(CConverter& converter);

// The root fields of those that a form lists: each one that a field lists among its Kids is replaced by the topmost
// field that is reached that way, and each root comes once. The array itself where none is replaced.
CObjectPtr ListRootFields(const CObjectPtr& fields);
// Whether the Parent of a field, held by that object, is a field that lists it among its Kids (ISO 32000-1, 12.7.3.1).
bool IsListedByParent(const CObjectPtr& field, const CObjectPtr& object);
// Whether the chain of Parents of a field, held by that object, loops: those are no ancestors of it.
bool HasLoopingParents(const CObjectPtr& object);
// Whether the Parent of a field, held by that object, lists it only as a way back up the form (see CFieldLoops).
bool IsParentBelow(CConverter& converter, const CObjectPtr& field, const CObjectPtr& object);
// Whether the Fields of the input's form list the field, held by that object, and no field that the form reaches
// lists it among its Kids: a root of the form.
bool IsRootOfForm(const CConverter& converter, const CObjectPtr& object);
// Whose entries these are: a field and a widget merged with one, or an annotation that is none.
enum class TEntryHolder { Annotation, Field };
// Whether the entry holds a value of another kind than ISO 32000-1, tables 164 and 220 give it. Readers pass over such
// a value, which the output cannot hold.
bool IsEntryOfOtherKind(TEntryHolder holder, std::string_view key, const CObjectPtr& value);
// The type of a field, held by that object, as the output gives it. Where its Parent does not list it, the field that
// lists it becomes its Parent (see AdoptKids), and a type of another kind is left out, so that it takes the one above;
// a field that stands alone takes what its Parents give (see TakeOverFromAncestors).
CObjectPtr GetFieldTypeInOutput(CConverter& converter, const CObjectPtr& object);
// Gives the copy of a field that is to stand alone what it had from the chain of its parents: the inheritable values
// that it lacks, and the partial names from the root down, joined with "_".
void TakeOverFromAncestors(CConverter& converter, const CObjectPtr& field, const CObjectPtr& copy);

}  // namespace PDF
