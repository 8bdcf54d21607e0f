#pragma once

#include <string>
#include <string_view>

// Digest and encoding helpers. Byte strings travel as std::string.
namespace support {

// 32 lower-case hex characters of the MD5 of the bytes; "" for empty input.
std::string Md5Hex(std::string_view bytes);

// Standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Stops at the first "=" or the first character outside the alphabet; a final
// group of 2 or 3 characters gives 1 or 2 bytes.
std::string Base64Decode(std::string_view text);

// AES-128-ECB with PKCS#7 padding. The key must be 16 bytes; otherwise the
// result is "". Encryption always adds 1..16 padding bytes.
std::string AesEcbEncrypt(std::string_view key, std::string_view plain);
// Takes ceil(len/16) blocks and drops as many trailing bytes as the last byte
// says (not validated further, but never more than the data holds).
std::string AesEcbDecrypt(std::string_view key, std::string_view cipher);

// Letters, digits and "-_.~" stay, space becomes "+", every other byte "%XX".
std::string UrlEncode(std::string_view bytes);

}  // namespace support
