/*
 * Implements the hash and encoding helpers. MD5 and AES-128-ECB go through OpenSSL's EVP
 * interface, while Base64 and URL encoding are done by hand over the raw bytes. AesEcbEncrypt and
 * AesEcbDecrypt share the one AesEcb routine. Encryption lets the library add PKCS#7 padding;
 * decryption turns the library's padding off and strips the trailing count itself, so an input of
 * odd length still yields bytes.
 */
#include "support/Digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace support {
namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";
constexpr size_t kAesBlock = 16;

// The 6-bit value of a Base64 character, or -1 outside the alphabet.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Runs AES-128-ECB over `input`; "" on any library failure.
std::string AesEcb(bool encrypt, std::string_view key, std::string_view input, bool pad) {
    // EVP takes the length as an int and the output can grow by one block, so inputs within 16
    // bytes of INT_MAX are refused. A key of the wrong size also gives "".
    if (key.size() != kAesBlock || input.size() > static_cast<size_t>(INT_MAX) - kAesBlock) {
        return {};
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, Bytes(key), nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0) != 1) {
        return {};
    }
    // One block of room above the input covers what CipherUpdate can hold back plus what
    // CipherFinal flushes; the string is cut to the real count afterwards.
    std::string out(input.size() + kAesBlock, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(ctx.get(), dst, &written, Bytes(input), static_cast<int>(input.size())) !=
            1 ||
        EVP_CipherFinal_ex(ctx.get(), dst + written, &finalWritten) != 1) {
        return {};
    }
    out.resize(static_cast<size_t>(written) + static_cast<size_t>(finalWritten));
    return out;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
    // Empty input gives "", not the MD5 of zero bytes.
    if (bytes.empty()) return {};
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) {
        return {};
    }
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHexLower[digest[i] >> 4];
        hex += kHexLower[digest[i] & 0x0F];
    }
    return hex;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Each full 3-byte group becomes four characters, 6 bits each, from its 24 bits.
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[(v >> 18) & 0x3F];
        out += kBase64Alphabet[(v >> 12) & 0x3F];
        out += kBase64Alphabet[(v >> 6) & 0x3F];
        out += kBase64Alphabet[v & 0x3F];
    }
    const size_t rest = bytes.size() - i;
    // Example: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64Alphabet[(v >> 18) & 0x3F];
        out += kBase64Alphabet[(v >> 12) & 0x3F];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        const int value = Base64Value(static_cast<unsigned char>(c));
        if (value < 0) break;  // "=", a space, a line break or any other byte ends the data
        // Only the low 24 bits are kept, which is more than the at most 13 pending bits, so the
        // buffer cannot overflow on long input. Example: "TWE" yields "Ma" and leaves 2 unused
        // bits.
        bits = (bits << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    // Leftover bits (fewer than 8) of a final group carry no byte.
    return out;
}

std::string AesEcbEncrypt(std::string_view key, std::string_view plain) {
    return AesEcb(true, key, plain, true);
}

std::string AesEcbDecrypt(std::string_view key, std::string_view cipher) {
    if (key.size() != kAesBlock || cipher.empty()) return {};
    // A short last block is completed with zero bytes rather than read past
    // the end of the input.
    std::string blocks(cipher);
    // Example: 20 bytes of cipher text are padded with zeros to 32.
    blocks.resize((cipher.size() + kAesBlock - 1) / kAesBlock * kAesBlock, '\0');
    std::string plain = AesEcb(false, key, blocks, false);
    if (plain.empty()) return {};
    // Example: a last byte of 4 drops four bytes; a last byte larger than the data leaves an empty
    // result.
    const size_t padding = static_cast<unsigned char>(plain.back());
    plain.resize(plain.size() - std::min(padding, plain.size()));
    return plain;
}

std::string UrlEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Example: "a b/é" in UTF-8 gives "a+b%2F%C3%A9". Hex digits here are upper case, unlike
        // those of Md5Hex.
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '_' || b == '.' || b == '~') {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHexUpper[b >> 4];
            out += kHexUpper[b & 0x0F];
        }
    }
    return out;
}

}  // namespace support
