// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/type1/eexec.h"

#include <algorithm>
#include <utility>

namespace PFB {

// Decrypts a stream as it is read and encrypts one as it is written, in place in the buffer at
// hand. The key moves on with each cipher byte, so bytes must pass through a CCipher once and in
// order, and a rewind has to restore the first key. Leading bytes are dropped before anything is
// returned, and written before anything else.
CPFBDecryptFilter::CPFBDecryptFilter(ZEB::CStreamPtr source, uint16_t key, size_t leadingBytes)
    : CDecodeFilter(std::move(source)),
      m_initialKey(key),
      m_leadingBytes(leadingBytes),
      m_cipher(key),
      m_bytesToDrop(leadingBytes) {}

int64_t CPFBDecryptFilter::GetLength() const {
  const int64_t length = m_stream ? m_stream->GetLength() : 0;
  if (length == ZEB::kUnknownLength) return length;
  return std::max<int64_t>(length - static_cast<int64_t>(m_leadingBytes), 0);
}

bool CPFBDecryptFilter::Reset() {
  m_cipher = CCipher(m_initialKey);
  m_bytesToDrop = m_leadingBytes;
  return CDecodeFilter::Reset();
}

size_t CPFBDecryptFilter::OnRead(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  // The caller's buffer serves as scratch space: with room for 3 bytes and 4 to drop, two rounds
  // take 3 and 1.
  while (m_bytesToDrop > 0) {
    const size_t dropped = ReadDecrypted(buffer.first(std::min(buffer.size(), m_bytesToDrop)));
    if (dropped == 0) return 0;
    m_bytesToDrop -= dropped;
  }
  return AdvancePosition(ReadDecrypted(buffer));
}

size_t CPFBDecryptFilter::ReadDecrypted(std::span<uint8_t> buffer) {
  const size_t count = m_stream ? m_stream->OnRead(buffer) : 0;
  m_cipher.Decrypt(buffer.first(count));
  if (count == 0) m_endOfData = true;
  return count;
}

CPFBEncryptFilter::CPFBEncryptFilter(ZEB::CStreamPtr target, uint16_t key, size_t leadingBytes)
    : CBufferedOutputStream(std::move(target)), m_cipher(key) {
  for (size_t i = 0; i < leadingBytes; ++i) PutChar(CCipher::kLeadingByte);
}

CPFBEncryptFilter::~CPFBEncryptFilter() {
  try {
    // Virtual calls from the base destructor would no longer reach this class's FlushBuffer, so
    // the last bytes are encrypted here.
    FlushBuffer();
  } catch (...) {
    // It is for the target to remember what it refused.
  }
}

bool CPFBEncryptFilter::FlushBuffer() {
  m_cipher.Encrypt(GetPending());
  return CBufferedOutputStream::FlushBuffer();
}

}  // namespace PFB
