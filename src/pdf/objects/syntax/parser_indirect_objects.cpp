// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <limits>

#include "base/ascii.h"
#include "base/scoped_value.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/file.h"
#include "pdf/objects/signature_placeholders.h"
#include "pdf/objects/stream_objects.h"
#include "pdf/objects/syntax/characters.h"
#include "pdf/objects/syntax/parser.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

constexpr int64_t kNoLength = -1;

// The handler that decrypts the strings of this object. Those of the encryption dictionary are in the clear.
CSecurityHandler* GetDecryptor(const CFile* file, const CObjectPtr& object) {
  CSecurityHandler* handler = file ? file->GetSecurityHandler() : nullptr;
  return handler && handler->IsReady() && object != file->GetEncrypt() ? handler : nullptr;
}

}  // namespace

CObjectPtr CParser::ReadIndirectObject(const CObjectPtr& object) {
  CIndirectObject* target = CIndirectObject::From(object);
  if (!target) return {};
  const ZEB::CScopedValue number(m_objectNumber, target->GetObjNumber());
  const ZEB::CScopedValue nesting(m_nesting, 0);
  const ZEB::CScopedValue open(m_openContainers, 0);
  const ZEB::CScopedValue dropped(m_hasDroppedToken, false);
  m_isCutShort = false;
  if (!SeekToObject(target->Tell())) {
    target->StoreReadError(PDF_E_SETPOS);
    return {};
  }
  if (const uint32_t error = ReadObjectHeader(*target)) {
    // Where the header of another object stands at its place, the object's own number is missing there; the numbers
    // that the identity error names are not kept with the object.
    target->StoreReadError(error == PDF_E_IDENTITY ? PDF_E_OBJNO : error);
    return {};
  }

  const CObjectPtr value = ParseValueOf(object);
  target->StoreValue(value);
  target->StoreStreamObject({});
  ReportIfNull(value, target->GetObjNumber());
  // ISO 32000-1, 7.3.10: obj and endobj bracket a value. The keyword null is one; nothing between them is not, and
  // readers disagree on what follows such an object.
  WarnUnless(m_hasValue, PDF_W_CORRUPT);
  if (m_scanner.GetType() == Token::Stream && !ReadStream(*target, value)) {
    target->StoreReadError(PDF_E_ENDSTREAM);
    return object;
  }

  if (m_scanner.GetType() != Token::EndObj) {
    ReportError(PDF_E_ENDOBJ);
    target->StoreReadError(PDF_E_ENDOBJ);
    return object;
  }
  WarnUnless(m_scanner.GetSeparator().endsWithEOL, PDF_W_EOLENDOBJ);
  WarnUnless(IsEndOfLine(PeekByte()), PDF_W_ENDOBJEOL);
  target->StoreReadError(0);
  if (m_hasDroppedToken) target->StoreReadError(PDF_E_TOKEN);
  return object;
}

CObjectPtr CParser::ParseValueOf(const CObjectPtr& object) {
  const ZEB::CScopedValue decryptor(m_decryptor, GetDecryptor(m_file, object));
  const ZEB::CScopedValue strings(m_encryptedStrings, {});
  m_scanner.NextToken();
  m_hasValue = m_scanner.GetType() != Token::EndObj;
  CObjectPtr value = ParseObject();
  if (m_decryptor) DecryptStrings(object, value);
  return value;
}

// ISO 32000-2, 7.6.2: the value of a signature is not encrypted, so that it can be checked without the key.
void CParser::KeepSignatureInClear(const CObjectPtr& dictionary, size_t firstString) {
  if (!dictionary.Has("ByteRange")) return;
  const CObject* contents = dictionary["Contents"].Get();
  const auto own = m_encryptedStrings.begin() + static_cast<std::ptrdiff_t>(firstString);
  const auto isContents = [contents](const ZEB::CObjectPtr<CStringObject>& string) { return string.Get() == contents; };
  m_encryptedStrings.erase(std::remove_if(own, m_encryptedStrings.end(), isContents), m_encryptedStrings.end());
}

// ISO 32000-1, 7.5.8.2: nor is a cross-reference stream.
void CParser::DecryptStrings(const CObjectPtr& object, const CObjectPtr& value) {
  if (value["Type"].EqualsName("XRef")) return;
  m_decryptor->SetCurrentObject(object.Get());
  for (const ZEB::CObjectPtr<CStringObject>& string : m_encryptedStrings) {
    string->SetStringValue(m_decryptor->DecryptString(string->View()));
  }
}

bool CParser::SkipLineEnd() {
  ZEB::CBufferedInputStream& input = *m_scanner.GetInput();
  if (input.GetChar() == '\r' && PeekByte() == '\n') input.GetChar();
  return true;
}

// Leaves the scanner on the first token of the object.
bool CParser::SeekToObject(int64_t position) {
  if (m_scanner.IsPdfA() && position > 0) {
    // Coming from the byte before, the scanner sees what separates the object from its predecessor.
    if (!Seek(position - 1)) return false;
    const int before = m_scanner.GetInput()->GetChar();
    const int at = PeekByte();
    const bool isExact = IsWhitespace(before) && ZEB::IsDigit(at);
    // An offset that counts the end of line before the object number still finds the object: readers accept it, and
    // a rewritten table mends it, so it is only a hint to the converter.
    const bool countsLineEnd = !isExact && IsEndOfLine(at) && SkipLineEnd() && ZEB::IsDigit(PeekByte());
    WarnUnless(isExact || countsLineEnd, PDF_W_XREFOFF);
    if (countsLineEnd) ReportError(SVAL_W_XREFOFF);
    if (isExact) --position;
  } else {
    WarnUnless(false, PDF_W_XREFOFF);
  }
  if (!Seek(position)) return false;
  m_scanner.NextToken();
  return true;
}

bool CParser::Expect(Token token, uint32_t code) {
  if (m_scanner.GetType() != token) ReportError(code);
  return m_scanner.GetType() == token;
}

// The separators are those of ISO 19005-1, 6.1.8: "a single white-space character" is any one of them, an end-of-line
// too. Answers the error that makes the header no object's, or 0.
uint32_t CParser::ReadObjectHeader(CIndirectObject& object) {
  if (!Expect(Token::Integer, PDF_E_OBJNO)) return PDF_E_OBJNO;
  const int64_t number = m_scanner.GetInteger();
  WarnUnless(m_scanner.GetSeparator().endsWithEOL, PDF_W_EOLOBJNUM);

  m_scanner.NextToken();
  if (!Expect(Token::Integer, PDF_E_GENNO)) return PDF_E_GENNO;
  const int64_t generation = m_scanner.GetInteger();
  WarnUnless(m_scanner.GetSeparator().isSingleWhitespace, PDF_W_NUMSPACEGEN);

  m_scanner.NextToken();
  if (!Expect(Token::Obj, PDF_E_OBJ)) return PDF_E_OBJ;
  if (object.GetGenNumber() < 0) {
    m_objectNumber = static_cast<int>(number);
    object.StoreNumber(m_objectNumber);
  } else if (number != object.GetObjNumber() || generation != object.GetGenNumber()) {
    ReportError(PDF_E_IDENTITY, {{"n1", number}, {"n2", object.GetObjNumber()}});
    // The number and the place agree: the object is the one sought, and only one of its generations is wrong.
    if (number != object.GetObjNumber()) return PDF_E_IDENTITY;
  }
  WarnUnless(m_scanner.GetSeparator().isSingleWhitespace, PDF_W_GENSPACEOBJ);
  WarnUnless(IsEndOfLine(PeekByte()), PDF_W_OBJEOL);
  return 0;
}

void CParser::ReportIfNull(const CObjectPtr& value, int number) {
  if (!value && ZEB::IsReported(this, PDF_I_NULL)) ReportError(PDF_I_NULL, {{"obj", number}});
}

// False if "endstream" is missing. Otherwise the scanner is left on the token after it.
bool CParser::ReadStream(CIndirectObject& object, const CObjectPtr& value) {
  const CObjectPtr dictionary = value.GetType() == ObjectType::Dictionary ? value : CObjectPtr();
  const int64_t start = m_scanner.SkipStreamEOL();
  const bool hasStreamEOL = m_scanner.HasStreamEOL();
  const CObjectPtr declared = dictionary["Length"];
  int64_t length = declared.IsNull() ? kNoLength : declared.GetInteger64Value();
  WarnUnless(hasStreamEOL, PDF_W_STREAMEOL);

  const Token atEnd = TokenAfter(start, length);
  bool isClosed = atEnd == Token::EndStream;
  // Bytes that the keyword automaton passes over before the endobj of a stream that lost its endstream are data too:
  // the data end where the keyword begins.
  if (const int64_t keyword = atEnd == Token::EndObj ? m_scanner.FindKeywordInWord() : CScanner::kNotFound;
      keyword != CScanner::kNotFound && keyword != m_scanner.GetTokenPosition()) {
    ReportError(PDF_E_LENGTH);
    length = keyword - start;
    dictionary.AddEntry("Length", MakeInteger(length));
  }
  // A Length that reaches the endobj of its object, or the next object where endobj is missing too, is right, and only
  // endstream is missing: a search for that keyword would take in the objects that follow, such as the content of the
  // next page. Where the data holds the endstream of the object, the Length is too long instead.
  const bool reachesObjectEnd =
      !isClosed && (atEnd == Token::EndObj || (IsObjectHeaderAfter(atEnd) && IsEndstreamLost(start + length))) &&
      !HoldsItsEndstream(start, length);
  if (!isClosed && !reachesObjectEnd) {
    ReportError(PDF_E_LENGTH);
    length = RepairStreamLength(dictionary, start, length);
    isClosed = IsEndstreamAt(start, length);
  }
  if (length > 0) {
    object.StoreStreamObject(ZEB::MakeObject<CEmbeddedStreamObject>(object, start, length));
  } else {
    object.StoreStreamObject(MakeStreamObject(ZEB::MakeObject<ZEB::CMemoryStream>()));
  }
  if (!isClosed) {
    ReportError(PDF_E_ENDSTREAM);
    return false;
  }

  // ISO 19005-1, 6.1.7: the Length counts every byte before the one end-of-line that endstream follows.
  WarnUnless(m_scanner.GetSeparator().isSingleEOL, PDF_W_EOLENDSTREAM);
  m_scanner.NextToken();
  WarnUnless(!dictionary.Has("F") && !dictionary.Has("FFilter") && !dictionary.Has("FDecodeParms"), PDF_W_EXTSTM);
  return true;
}

// Whether the current token, of the given type, begins "n g obj".
bool CParser::IsObjectHeaderAfter(Token type) {
  return type == Token::Integer && m_scanner.NextToken() && m_scanner.GetType() == Token::Integer &&
         m_scanner.NextToken() && m_scanner.GetType() == Token::Obj;
}

// Whether no endstream follows the position before the data of a stream further on begins, so that none is the
// stream's own.
bool CParser::IsEndstreamLost(int64_t from) {
  const int64_t end = FindEndstreamFrom(from);
  return end == CScanner::kNotFound || (m_scanner.GetInput()->Seek(from) && m_scanner.IsStreamBefore(end));
}

// Whether the data of a stream that starts and is as long as given holds the endstream that ends the object, the one
// that only endobj follows up to the end of the data, so that the Length is too long. The word elsewhere, as in a
// string or an embedded file, is data.
bool CParser::HoldsItsEndstream(int64_t start, int64_t length) {
  if (!m_scanner.GetInput()->Seek(start)) return false;
  const int64_t end = m_scanner.FindForward(GetKeyword(Token::EndStream), start + length);
  if (end == CScanner::kNotFound || end >= start + length || !m_scanner.NextToken() ||
      m_scanner.GetType() != Token::EndStream || !m_scanner.NextToken()) {
    return false;
  }
  const auto isPastData = [&] { return m_scanner.GetTokenPosition() >= start + length; };
  return isPastData() || (m_scanner.GetType() == Token::EndObj && (!m_scanner.NextToken() || isPastData()));
}

bool CParser::IsEndstreamAt(int64_t start, int64_t length) { return TokenAfter(start, length) == Token::EndStream; }

// The token after the data of a stream that starts and is as long as given.
Token CParser::TokenAfter(int64_t start, int64_t length) {
  if (length < 0 || length > std::numeric_limits<int64_t>::max() / 2 || !m_scanner.GetInput()->Seek(start + length) ||
      !m_scanner.NextToken()) {
    return Token::EndOfInput;
  }
  // Bytes that the keyword automaton passes over before endstream are data, such as the FF D9 that ends a JPEG image
  // whose Length is two bytes short: taken for the end, they would be cut off.
  if (m_scanner.GetType() == Token::EndStream && !m_scanner.IsKeywordSpelledOut()) return Token::UnknownWord;
  return m_scanner.GetType();
}

// Leaves the input anywhere.
int64_t CParser::FindEndstreamFrom(int64_t from) {
  const ZEB::CObjectPtr<ZEB::CBufferedInputStream>& input = m_scanner.GetInput();
  const int64_t length = input->GetLength();
  const EndstreamSearch* last = m_endstreamSearch ? &*m_endstreamSearch : nullptr;
  if (last && last->input == input.Get() && last->inputLength == length && last->from <= from &&
      (last->found == CScanner::kNotFound || from <= last->found)) {
    return last->found;
  }
  if (!input->Seek(from)) return CScanner::kNotFound;
  m_endstreamSearch = EndstreamSearch{from, m_scanner.FindEndstream(), input.Get(), length};
  return m_endstreamSearch->found;
}

int64_t CParser::RepairStreamLength(const CObjectPtr& dictionary, int64_t start, int64_t declared) {
  int64_t end = FindEndstreamFrom(start);
  const int64_t rest = std::max<int64_t>(m_scanner.GetInput()->GetLength() - start, 0);
  // An endobj before that endstream that ends the object is that of a stream that lost its endstream: the endstream
  // belongs to a stream further on, and the objects between, such as the content of the next page, are no part of
  // this one. Where no endstream follows, that endobj ends the data of a stream whose Length is wrong too; one that
  // says nothing of its length keeps all that follows it.
  if (end != CScanner::kNotFound || declared >= 0) {
    m_scanner.GetInput()->Seek(start);
    const int64_t endObj =
        m_scanner.FindObjectEnd(end == CScanner::kNotFound ? std::numeric_limits<int64_t>::max() : end);
    if (endObj != CScanner::kNotFound) end = endObj;
  }
  if (end == CScanner::kNotFound) return declared < 0 ? rest : std::min(declared, rest);
  dictionary.AddEntry("Length", MakeInteger(end - start));
  return end - start;
}

CObjectPtr CParser::ReadObjectStreamMember(const CObjectPtr& object, int64_t offset, int64_t end) {
  CIndirectObject* target = CIndirectObject::From(object);
  if (!target || !target->GetFile() || offset < 0 || !m_scanner.GetInput()->Seek(offset)) return {};
  m_file = target->GetFile();
  m_readsFileObjects = true;
  m_memberEnd = end;
  const ZEB::CScopedValue number(m_objectNumber, target->GetObjNumber());
  const ZEB::CScopedValue dropped(m_hasDroppedToken, false);
  m_scanner.NextToken();
  m_isCutShort = false;
  // ISO 32000-1, 7.3.9: the keyword null is a value, so a member that holds it loads as a top-level null object does;
  // only a member that holds no value at all fails to load.
  const bool isNullKeyword = m_scanner.GetType() == Token::Null;
  const CObjectPtr value = ParseObject();
  ReportIfNull(value, m_objectNumber);
  if (!value && !isNullKeyword) return {};
  // A member has no "endobj" to show where it ends; one that the data ends inside has lost what followed, as an
  // object cut short in the file has, and is kept as far as it was read.
  if (m_isCutShort || IsFollowedWithinMember(end)) {
    ReportError(PDF_E_ENDOBJ);
    m_file->NoteObjectLoss(PDF_E_ENDOBJ, target->GetObjNumber());
  }
  if (m_hasDroppedToken) target->StoreReadError(PDF_E_TOKEN);
  target->StoreValue(value);
  return object;
}

// ISO 32000-1, 7.5.7: white space alone separates the members. A token after the value and before the next member
// begins tells that the offset points into the middle of an object, whose value the reading has not seen whole, as an
// object in the file that no endobj follows; an endobj there is only one that a writer put in.
bool CParser::IsFollowedWithinMember(int64_t end) const {
  const Token type = m_scanner.GetType();
  return type != Token::EndOfInput && type != Token::EndObj && m_scanner.GetTokenPosition() < end;
}

bool CParser::ReadSignatureRanges(const CObjectPtr& signature, CByteRangeObject& byteRange) {
  byteRange.SetExtent({});
  byteRange.GetContents().SetExtent({});
  if (!signature.IsIndirect() || !Seek(signature.Tell())) return false;
  const ZEB::CScopedValue number(m_objectNumber, signature.GetObjNumber());
  constexpr int kTokensToFirstKey = 5;  // n g obj << /Key
  for (int i = 0; i < kTokensToFirstKey; ++i) m_scanner.NextToken();

  const auto isComplete = [&] {
    return byteRange.GetExtent().length != 0 && byteRange.GetContents().GetExtent().length != 0;
  };
  while (m_scanner.GetType() == Token::Name && !isComplete()) {
    const CName key(m_scanner.GetText());
    m_scanner.NextToken();
    const int64_t start = m_scanner.GetTokenPosition();
    if (key == "Contents" && m_scanner.GetType() == Token::String) {
      byteRange.GetContents().SetExtent({start, m_scanner.GetInput()->Tell() - start});
    } else if (key == "ByteRange" && m_scanner.GetType() == Token::ArrayBegin) {
      while (m_scanner.NextToken() && IsNumber(m_scanner.GetType())) continue;
      if (m_scanner.GetType() != Token::ArrayEnd) return false;
      byteRange.SetExtent({start, m_scanner.GetInput()->Tell() - start});
      m_scanner.NextToken();
      continue;
    }
    ParseObject();
  }
  return isComplete();
}

}  // namespace PDF
