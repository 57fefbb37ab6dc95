#include "url/percent_encode.h"

#include "url/ascii.h"

namespace velmora::url {

void PercentDecode(std::string_view input, std::string& out) {
  // For each byte byte in input:
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char byte = input[i];
    // If byte is not 0x25 (%), then append byte to output.
    // Otherwise, if byte is 0x25 (%) and the next two bytes after byte in input are not in the ranges 0x30 (0) to 0x39 (9), 0x41 (A) to 0x46 (F), and 0x61 (a) to 0x66 (f), all inclusive, append byte to output.
    if (byte != '%' || i + 2 >= input.size() || !IsHexDigit(input[i + 1]) ||
        !IsHexDigit(input[i + 2])) {
      out += byte;
      continue;
    }
    // Otherwise: let bytePoint be the two bytes after byte in input, decoded, and then interpreted as hexadecimal number.
    // Append a byte whose value is bytePoint to output.
    out += static_cast<char>(HexValue(input[i + 1]) * 16 + HexValue(input[i + 2]));
    // Skip the next two bytes in input.
    i += 2;
  }
}

}  // namespace velmora::url
