/*
 * Defines the factory for linearizing writers, which returns null here.
 */
#include "pdf/objects/file/linearizing_writer.h"

namespace PDF {

std::unique_ptr<ILinearizingWriter> CreateLinearizingWriter() { return nullptr; }

}  // namespace PDF
