/*
 * Checks the digest and encoding helpers against fixed known outputs: hex MD5, Base64 encoding and
 * its lenient decoder, AES-128 in ECB mode with a padding count in the last byte, and form-style
 * URL encoding. FromHex turns expected hex text into raw bytes for comparison, and Hex prints
 * failing byte strings readably.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TestUtil.h"
#include "support/Digest.h"

namespace {

using namespace std::string_literals;
using testutil::Hex;

// Expected values below come from the openssl command line tool
// (`openssl md5`, `openssl base64 -A`, `openssl enc -aes-128-ecb -K ...`).

std::string FromHex(const std::string& hex) {
    std::string bytes;
    // Reads two hex digits per byte. The i + 1 bound drops a trailing odd digit instead of reading
    // past the end, and stoi throws on a pair that is not hex.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// The binary case shows that embedded NUL and high bytes are hashed as data, not taken as the end
// of the string.
TEST(Md5Hex, KnownDigestsAndEmptyInput) {
    const struct {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", ""},  // no digest at all, not the digest of zero bytes
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"\x00\xFF\xFE\x10"s, "0df2af36b0907bb70b499363dc156058"},
    };
    for (const auto& c : cases) EXPECT_EQ(support::Md5Hex(c.input), c.hex) << Hex(c.input);
}

// Each case is checked in both directions, so encoding and decoding must be exact inverses. One or
// two leftover bytes give two or one padding characters, as with a giving YQ==.
TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"\x00\xFF\xFE\x10"s, "AP/+EA=="},
        {"The quick brown fox jumps over the lazy dog",
         "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZw=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(support::Base64Encode(c.bytes), c.text) << Hex(c.bytes);
        EXPECT_EQ(support::Base64Decode(c.text), c.bytes) << c.text;
    }
}

// Decoding ends at the first character outside the alphabet. A leading '-' gives nothing, and the
// UTF-8 letter after YW leaves only the one byte those two characters carry.
TEST(Base64Decode, StopsAtPaddingOrForeignCharacter) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"YWJj\nZGVm", "abc"},                      // a line break ends the data
        {"YWJj ZGVm", "abc"},  {"YWI=ZGVm", "ab"},  // so does the first "="
        {"YWJjZA", "abcd"},                         // final group of 2 characters: 1 byte
        {"YWJjZGU", "abcde"},                       // of 3 characters: 2 bytes
        {"YWJjZ", "abc"},                           // a lone character carries no byte
        {"-YWJj", ""},         {"YW\xC3\xA9Jj", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(support::Base64Decode(c.text), c.bytes) << c.text;
}

// 16 bytes, the only key length the AES functions accept, as the wrong-length test shows.
const std::string kKey = "0123456789abcdef";

// Lengths 0, 15, 16 and 17 cover every padding shape. Empty input still gives one block, 15 bytes
// take a single padding byte, and 16 bytes need a whole extra block, which is why the empty
// input's cipher equals the 16-byte case's second block. 17 bytes spill into a second block.
TEST(AesEcb, KnownCiphertextsForEveryPaddingLength) {
    const struct {
        std::string plain;
        const char* cipherHex;
    } cases[] = {
        {"", "377222e061a924c591cd9c27ea163ed4"},
        {"abcdefghijklmno", "cdd72fc41c38f776449bbf4da6bac6fa"},
        {"abcdefghijklmnop", "85627df0451e7740eb260b1df1f4fc64377222e061a924c591cd9c27ea163ed4"},
        {"abcdefghijklmnopq", "85627df0451e7740eb260b1df1f4fc64c75254ff22112293cdf5c01df47c4433"},
    };
    for (const auto& c : cases) {
        const std::string cipher = support::AesEcbEncrypt(kKey, c.plain);
        EXPECT_EQ(cipher, FromHex(c.cipherHex)) << c.plain.size() << " bytes: " << Hex(cipher);
        EXPECT_EQ(support::AesEcbDecrypt(kKey, cipher), c.plain) << c.plain.size() << " bytes";
    }
}

// Keys of 0, 15, 17 and 32 bytes all give an empty result in both directions, so a 32-byte key is
// not taken as a longer AES key.
TEST(AesEcb, KeyOfWrongLengthGivesNothing) {
    for (const std::string& key : {""s, kKey.substr(0, 15), kKey + "x", kKey + kKey}) {
        EXPECT_EQ(support::AesEcbEncrypt(key, "plain"), "") << key.size();
        EXPECT_EQ(support::AesEcbDecrypt(key, FromHex("377222e061a924c591cd9c27ea163ed4")), "")
            << key.size();
    }
}

// Over two blocks, a last byte of 0x14 (20) taken from 32 bytes keeps 12, which is why the result
// is the first twelve characters of the first block.
TEST(AesEcbDecrypt, TrustsTheLastByteButStaysInsideTheData) {
    // The first block of an encryption is a raw AES block of our choosing.
    auto block = [](const std::string& plain16) {
        return support::AesEcbEncrypt(kKey, plain16).substr(0, 16);
    };
    const std::string body = "fifteen bytes!!";
    // The body is 15 bytes long, so the count sits at position 16. A count of 3 drops the count
    // byte and both '!' without checking them, while a count of 0 drops nothing.
    EXPECT_EQ(support::AesEcbDecrypt(kKey, block(body + "\x03")), "fifteen bytes");
    EXPECT_EQ(support::AesEcbDecrypt(kKey, block(body + "\x00"s)), body + "\x00"s);
    // A count of 16 removes the whole block. Counts of 0x11 and 0xFF are longer than the data, and
    // they give an empty result instead of reaching before it.
    EXPECT_EQ(support::AesEcbDecrypt(kKey, block(body + "\x10")), "");
    EXPECT_EQ(support::AesEcbDecrypt(kKey, block(body + "\x11")), "");  // says more than 16
    EXPECT_EQ(support::AesEcbDecrypt(kKey, block(body + "\xFF")), "");
    // Over two blocks the count may reach into the first one.
    EXPECT_EQ(support::AesEcbDecrypt(kKey, block("0123456789ABCDEF") + block(body + "\x14")),
              "0123456789AB");
    EXPECT_EQ(support::AesEcbDecrypt(kKey, ""), "");
}

TEST(AesEcbDecrypt, CompletesAShortLastBlockWithZeros) {
    // Cutting 1, 8 or 15 bytes off the 32-byte cipher leaves a partial second block. The result
    // must equal decrypting the same bytes zero-filled back to full length, and it may not be
    // longer than the cipher.
    const std::string cipher = support::AesEcbEncrypt(kKey, "abcdefghijklmnopq");
    for (size_t cut : {1u, 8u, 15u}) {
        const std::string shortened = cipher.substr(0, cipher.size() - cut);
        std::string completed = shortened;
        completed.resize(cipher.size(), '\0');
        const std::string plain = support::AesEcbDecrypt(kKey, shortened);
        EXPECT_EQ(plain, support::AesEcbDecrypt(kKey, completed)) << cut;
        EXPECT_LE(plain.size(), cipher.size());
    }
    // Less than one block.
    EXPECT_LE(support::AesEcbDecrypt(kKey, "abc").size(), 16u);
}

// Spaces become '+', and letters, digits and -_.~ pass through. Every other byte becomes % and two
// uppercase hex digits, including NUL, DEL and bytes above 0x7F, so a UTF-8 letter is escaped byte
// by byte.
TEST(UrlEncode, KeepsUnreservedAndEscapesTheRest) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"a b+/=", "a+b%2B%2F%3D"},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"\x00\x7F\xFF"s, "%00%7F%FF"},
        {"é&?", "%C3%A9%26%3F"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(support::UrlEncode(c.bytes), c.text) << Hex(c.bytes);
}

}  // namespace
