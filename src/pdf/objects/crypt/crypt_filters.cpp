// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/crypt/crypt_filters.h"

#include <algorithm>
#include <utility>

#include "base/bytes.h"

namespace PDF {

// Decrypts a stream while it is read and encrypts one while it is written, a chunk at a time. Both
// constructors make a new method from the prototype and key it at once, so the handler's current
// object must be set before they run and may change afterwards. With a block cipher the
// initialisation vector stands in front of the data: the reader takes it before the first chunk,
// the writer puts it out before the first block.
CDecryptFilter::CDecryptFilter(ZEB::CStreamPtr source, const CCryptAlgorithm& prototype,
                               const CSecurityHandler& handler)
    : CBufferedDecodeFilter(source),
      m_source(std::move(source)),
      m_method(prototype.CreateInstance()),
      m_blockSize(m_method->InitDecrypt(handler)) {}

int64_t CDecryptFilter::GetLength() const {
  // RC4 keeps the length. With a block cipher it depends on the padding, which is known only after
  // the last block is decrypted.
  return m_blockSize == 0 && m_source ? m_source->GetLength() : ZEB::kUnknownLength;
}

bool CDecryptFilter::Reset() {
  if (!m_started) return true;
  m_method->Reset();
  // Clearing m_started makes DecryptChunk read the initialisation vector again and ignore the
  // block held back earlier.
  m_started = m_sourceEnded = false;
  m_plain = {};
  return CBufferedDecodeFilter::Reset();
}

size_t CDecryptFilter::OnRead(std::span<uint8_t> buffer) {
  size_t count = 0;
  while (count < buffer.size() && !(m_plain.empty() && m_sourceEnded)) {
    if (m_plain.empty()) DecryptChunk();
    const size_t size = std::min(m_plain.size(), buffer.size() - count);
    ZEB::CopyBytes(m_plain.first(size), buffer.data() + count);
    m_plain = m_plain.subspan(size);
    count += size;
  }
  m_endOfData = m_plain.empty() && m_sourceEnded;
  if (m_endOfData) std::vector<uint8_t>().swap(m_chunk);
  return AdvancePosition(count);
}

// Refills m_plain, keeping back the latest block while more data may follow, since only the last
// one has padding. With a chunk of 64 bytes and AES, a full first read delivers 48 and holds back
// 16. If 20 more bytes follow, 36 are cut to 32: 16 go through DecryptBlocks and 16 through
// DecryptFinal.
void CDecryptFilter::DecryptChunk() {
  size_t size = 0;
  m_chunk.resize(ZEB::kDefaultBlockSize);
  if (std::exchange(m_started, true)) {
    size = m_blockSize;
    std::copy_n(m_heldBack.begin(), size, m_chunk.begin());
  } else if (m_blockSize != 0) {
    CAesBlock iv{};
    m_input->OnRead(iv);
    m_method->SetIV(iv);
  }
  const std::span<uint8_t> chunk(m_chunk);
  size += m_input->OnRead(chunk.subspan(size));
  // A short read counts as the end. If the source ends exactly with the chunk, the next call reads
  // nothing and finishes with the held-back block.
  m_sourceEnded = size < chunk.size();
  if (m_blockSize != 0) size -= size % m_blockSize;

  const std::span<uint8_t> body = chunk.first(size - std::min(size, m_blockSize));
  const std::span<uint8_t> last = chunk.subspan(body.size(), size - body.size());
  size = m_method->DecryptBlocks(body, body);
  if (m_sourceEnded) {
    size += m_method->DecryptFinal(last, last);
  } else {
    std::ranges::copy(last, m_heldBack.begin());
  }
  m_plain = chunk.first(size);
}

CEncryptFilter::CEncryptFilter(ZEB::CStreamPtr target, const CCryptAlgorithm& prototype,
                               const CSecurityHandler& handler)
    : CEncodeFilter(std::move(target)),
      m_method(prototype.CreateInstance()),
      m_blockSize(m_method->InitEncrypt(handler)),
      m_iv(m_method->CreateIV()) {}

bool CEncryptFilter::WriteIVOnce() {
  return std::exchange(m_started, true) || m_stream->WriteAll(std::span(m_iv).first(m_blockSize));
}

size_t CEncryptFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite() || !WriteIVOnce()) return 0;
  // Encrypts in place and keeps the remainder: 10 pending bytes and 30 new ones put out 32 and
  // leave 8. RC4 leaves none.
  for (std::span<const uint8_t> rest = data; !rest.empty();) {
    const size_t size = std::min(rest.size(), ZEB::kDefaultBlockSize);
    m_pending.insert(m_pending.end(), rest.begin(), rest.begin() + size);
    rest = rest.subspan(size);
    const size_t encrypted = m_method->EncryptBlocks(m_pending, m_pending);
    if (!m_stream->WriteAll(std::span(m_pending).first(encrypted))) return 0;
    m_pending.erase(m_pending.begin(), m_pending.begin() + encrypted);
  }
  return AdvancePosition(data.size());
}

bool CEncryptFilter::OnFinish() {
  CAesBlock last;
  // For a block cipher this adds a padded block even if nothing is pending, so empty data becomes
  // the vector and one block, the 32 bytes that GetEncryptedLength promises.
  return WriteIVOnce() && m_stream->WriteAll(std::span(last).first(m_method->EncryptFinal(m_pending, last)));
}

}  // namespace PDF
