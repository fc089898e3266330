/*
 * Builds each line by appending to a string the caller owns, so lines pile up in one buffer and
 * nothing already there is touched. The row and header templates are written once for both
 * encodings; the overloads of Put pick between copying UTF-8 bytes and widening them to UTF-16.
 * What depends on the style alone, the delimiter and whether cells can need quotes, is settled in
 * the constructor, and the line methods are const and only read it.
 */
#include "table/linewriter.h"

#include "table/tabletexts.h"
#include "tabulation/rowtexts.h"

#include <utility>

namespace {

void Put(std::string &out, std::string_view text) { out += text; }

// UTF-8 into UTF-16: our texts are ASCII but for the decimal separator,
// which may be any character.
void PutDecoded(std::u16string &out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char32_t c = byte;
    std::size_t length = 1;
    // Tested from the longest form down, since a four-byte lead also passes the smaller limits.
    // The bytes D9 AB give 0x19, then 0x19 << 6 | 0x2b = U+066B.
    if (byte >= 0xf0) {
      c = byte & 0x07;
      length = 4;
    } else if (byte >= 0xe0) {
      c = byte & 0x0f;
      length = 3;
    } else if (byte >= 0xc0) {
      c = byte & 0x1f;
      length = 2;
    }
    // A sequence cut off by the end of the text is not read past it; i then passes the end and the
    // outer loop stops.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    i += length;
    // Beyond 16 bits a character takes a surrogate pair: U+1F600 leaves 0xf600, which becomes d83d
    // de00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xd800 + (c >> 10));
      out += static_cast<char16_t>(0xdc00 + (c & 0x3ff));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
}

void Put(std::u16string &out, std::string_view text) {
  // An ASCII byte is one UTF-16 unit, written in place.
  const std::size_t at = out.size();
  out.resize(at + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // Drops the room not yet filled, keeping the i units written, because the decoder appends
      // and may produce fewer units than bytes.
      out.resize(at + i);
      PutDecoded(out, text.substr(i));
      return;
    }
    out[at + i] = byte;
  }
}

void Put(std::string &out, char c) { out += c; }
void Put(std::u16string &out, char c) { out += static_cast<char16_t>(c); }

bool NeedsQuotes(std::string_view text, char delimiter) {
  return text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) !=
         std::string_view::npos;
}

} // namespace

char CsvDelimiter(std::string_view decimalSeparator) {
  return decimalSeparator == "," ? ';' : ',';
}

// The later initializers read style_, not the moved-from parameter, so style_ must stay declared
// before delimiter_ and quoteCells_.
LineWriter::LineWriter(LineStyle style, int firstColumn, int columns)
    : style_(std::move(style)), first_(firstColumn), columns_(columns),
      delimiter_(CsvDelimiter(style_.separator)),
      // A cell's text is digits, signs, 'e' or 'E' and the separator: only
      // the separator can hold what CSV quotes.
      quoteCells_(style_.format == LineFormat::Csv &&
                  NeedsQuotes(style_.separator, delimiter_)) {}

template <class Text>
void LineWriter::Field(std::string_view text, Text &out) const {
  if (style_.format != LineFormat::Csv || !NeedsQuotes(text, delimiter_)) {
    Put(out, text);
    return;
  }
  Put(out, '"');
  for (const char c : text) {
    // Inside quotes a quote is written twice: a"b becomes "a""b".
    if (c == '"')
      Put(out, '"');
    Put(out, c);
  }
  Put(out, '"');
}

template <class Text> void LineWriter::Next(Text &out) const {
  Put(out, style_.format == LineFormat::Csv ? delimiter_ : '\t');
}

template <class Text> void LineWriter::End(Text &out) const {
  if (style_.format == LineFormat::Csv)
    Put(out, '\r');
  Put(out, '\n');
}

template <class Text> void LineWriter::Header(Text &out) const {
  for (int c = 0; c < columns_; ++c) {
    if (c > 0)
      Next(out);
    Field(tabletext::kHeader[first_ + c], out);
  }
  End(out);
}

template <class Text>
void LineWriter::Row(const TSeriesRow &row, unsigned cells, Text &out) const {
  const bool full = style_.values == CellValues::FullValues;
  for (int c = 0; c < columns_; ++c) {
    if (c > 0)
      Next(out);
    // The delimiter is already out, so a skipped cell still holds its place: with cells = 0b101,
    // four CSV columns give two filled fields, each followed by an empty one.
    if ((cells >> c & 1u) == 0)
      continue;
    const int column = first_ + c;
    // Only a UTF-8 line can take the cell directly; UTF-16 must widen it, and quoting needs the
    // whole text first, so both go through a temporary string.
    if constexpr (std::is_same_v<Text, std::string>) {
      if (!quoteCells_) { // straight into the line
        if (full)
          AppendFullValueText(row, column, style_.separator, out);
        else
          AppendCellText(row, column, style_.separator, out);
        continue;
      }
    }
    const std::string text = full ? FullValueText(row, column, style_.separator)
                                  : CellText(row, column, style_.separator);
    if (quoteCells_)
      Field(text, out);
    else
      Put(out, text);
  }
  End(out);
}

template <class Text>
void LineWriter::Rows(const float *x, const RowValues *rows, std::size_t count,
                      Text &out) const {
  for (std::size_t i = 0; i < count; ++i)
    Row(RowOf(x[i], rows[i]), kAllCells, out);
}

// The template bodies are visible only here, so other sources link against these instances; Rows
// is instantiated for UTF-8 alone.
template void LineWriter::Header(std::string &) const;
template void LineWriter::Header(std::u16string &) const;
template void LineWriter::Row(const TSeriesRow &, unsigned,
                              std::string &) const;
template void LineWriter::Row(const TSeriesRow &, unsigned,
                              std::u16string &) const;
template void LineWriter::Rows(const float *, const RowValues *, std::size_t,
                               std::string &) const;
