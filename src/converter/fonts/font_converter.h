#pragma once

namespace PDF {

class CConverter;

// Decides, before the copy, what becomes of each font, and keeps the records of that for the copy.
class CFontConverter {
 public:
  explicit CFontConverter(CConverter& converter);
  ~CFontConverter();

  // The font pass. Throws if a font cannot be made to conform.
  void ConvertFonts();
  // After the output is closed and before the input is. May be repeated.
  void Reset();

 private:
  CConverter& m_converter;
};

}  // namespace PDF
