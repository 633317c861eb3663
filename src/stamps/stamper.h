#pragma once

#include "pdf/document/copiers/document_copier.h"
#include "stamps/creator.h"

namespace PDF {

// Whether stamps go into a document that is being copied, or into one that is opened for an update.
enum class TStampMode : bool { Copy, InPlace };

// The layer of the copier chain that puts stamps on pages. It owns the creator, which is the output document of the
// whole chain.
class CStamper : public CDocumentCopierT {
 public:
  explicit CStamper(ZEB::IErrorContext* context);
  ~CStamper() override;

  CCreator& GetCreator() { return m_creator; }

  bool HasStamps() const { return false; }
  // Reports why it fails.
  bool PrepareStamps(TStampMode mode);
  // The number is that of the page in the input.
  void StampPage(int /*pageNumber*/, const CObjectPtr& /*page*/) {}
  void StampAllPages() {}
  void RecordStamps() {}
  // Also closes the input.
  void ResetStamps();

 private:
  CCreator m_creator;
};

}  // namespace PDF
