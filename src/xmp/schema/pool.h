// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "xmp/schema/description.h"

namespace XMP {

// Schemas by namespace, in the order in which they were added.
using CSchemaMap = ZEB::CObjectMap<const XML::CUri*, const CSchemaDescription>;

// Whether a pool may describe anew the properties that its parent describes. It may always add others.
enum class TParentSchemas { eSealed, eUnsealed };

// Whether a check or a repair also goes by the PDF/A extension schemas that the tree itself declares.
enum class TExtensionSchemas { eIgnore, eRead };

// Schemas by namespace and value types by name, on top of those of a parent pool. The built-in sets are shared by all
// threads, so references are counted for many threads.
class CSchemaDescriptionPool : public ZEB::CThreadSafeObject {
 public:
  explicit CSchemaDescriptionPool(XML::CUriPool* uris);
  // The new pool's namespaces are those of `uris`; the parent keeps its own.
  CSchemaDescriptionPool(const CSchemaDescriptionPool& parent, TParentSchemas parentSchemas, XML::CUriPool& uris);

  bool IsValid() const override { return true; }

  // False, and nothing changes, when this pool itself has a schema for the namespace. Properties that are sealed
  // are removed from the schema.
  bool AddSchema(const XML::CUri* ns, CSchemaDescription& schema);
  // Whether AddSchema was given a second description of a namespace that this pool describes.
  bool WasSchemaDescribedAgain() const { return m_wasSchemaDescribedAgain; }
  // The last of the descriptions that AddSchema was given again, by namespace: other readers take that one.
  const CSchemaMap& GetLaterSchemaMap() const { return m_laterSchemas; }

  // The description of this pool laid over those of its ancestors; null when none has one.
  CSchemaDescriptionPtr GetSchema(const XML::CUri* ns) const;
  bool HasSchema(const XML::CUri* ns) const;
  bool IsSealed(const XML::CUri* ns) const;

  const CTypeDescription* FindType(std::u16string_view name) const;
  // The type that a value must have: a choice is its item type, and a reference the type of that name, if defined.
  const CType* Resolve(const CType* type) const;

  // Only this pool's own schemas.
  const CSchemaMap& GetSchemaMap() const { return m_schemas; }
  XML::CUriPool& GetUriPool() const { return *m_uris; }

 private:
  ZEB::CObjectPtr<XML::CUriPool> m_uris;
  ZEB::CObjectPtr<const CSchemaDescriptionPool> m_parent;
  TParentSchemas m_parentSchemas = TParentSchemas::eSealed;
  CSchemaMap m_schemas;
  CDescriptionMap<CTypeDescription> m_types;
  bool m_wasSchemaDescribedAgain = false;
  CSchemaMap m_laterSchemas;
};

}  // namespace XMP
