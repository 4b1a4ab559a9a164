// Start-up helpers: version trimming, random strings, PEM public keys.
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "engine/common/Exceptions.h"
#include "engine/io/Platform.h"
#include "startup/steps/StartUpUtility.h"
#include "tests/support/TempDir.h"

using YarvGame::StartUp::IOSNativeCode;
using YarvGame::StartUp::StartUpUtility;

namespace {

// Runs a shell command and gives its standard output.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that cannot be opened gives empty text, the same as a command that prints nothing.
    // Callers therefore check the text they need.
    if (!pipe) return out;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe)) out += buffer.data();
    pclose(pipe);
    return out;
}

// Gives the text between the first `open` and the next `close` after it, or an empty string when
// either is absent. For "Modulus=AB\n" the start moves from 0 to 8, the newline is found at 10,
// and "AB" is returned.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    auto a = text.find(open);
    if (a == std::string::npos) return "";
    a += open.size();
    auto b = text.find(close, a);
    return b == std::string::npos ? "" : text.substr(a, b - a);
}

// The output buffer is as long as the input, which is ample because four characters give three
// bytes. Malformed input gives an empty string.
std::string Unbase64(const std::string& b64) {
    std::string raw(b64.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                            reinterpret_cast<const unsigned char*>(b64.data()), int(b64.size()));
    if (n < 0) return "";
    // EVP_DecodeBlock counts padding as zero bytes, so they have to be cut off. A 128-byte modulus
    // is 172 characters ending in one '=': the decoder reports 129 bytes, and one is removed.
    size_t pad = b64.size() >= 2 && b64[b64.size() - 1] == '=' ? (b64[b64.size() - 2] == '=' ? 2 : 1) : 0;
    raw.resize(size_t(n) - pad);
    return raw;
}

std::string HexOfBase64(const std::string& b64) {
    const std::string raw = Unbase64(b64);
    std::string hex;
    char two[3];
    // Bytes are taken as unsigned, since a negative char would be widened and print as more than
    // two digits. Upper case matches what the openssl command prints for the modulus.
    for (unsigned char c : raw) {
        std::snprintf(two, sizeof(two), "%02X", c);
        hex += two;
    }
    return hex;
}

// Drops the lines that start with dashes and joins the others, which leaves the key as one line of
// bare base64.
std::string Body(const std::string& pem) {
    std::string body, line;
    std::istringstream in(pem);
    while (std::getline(in, line))
        if (line.rfind("-----", 0) != 0) body += line;
    return body;
}

// A fresh RSA key pair and the PEM text of its public half.
struct RsaPair {
    RsaPair() : key(EVP_RSA_gen(1024), &EVP_PKEY_free) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key.get());
        char* data = nullptr;
        // The data belongs to the BIO and has no terminating zero, so it is copied by length
        // before the BIO is freed.
        const long len = BIO_get_mem_data(bio.get(), &data);
        pem.assign(data, size_t(len));
    }
    // The PKCS #1 v1.5 decryption of the Base64 text; empty when this key cannot decrypt it.
    std::string Decrypt(const std::string& base64) const {
        const std::string cipher = Unbase64(base64);
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                        &EVP_PKEY_CTX_free);
        std::string plain(cipher.size(), '\0');
        // On entry len is the room in the buffer, on return the length of the plain text. For
        // "s3cr3t!" under a 1024-bit key it goes from 128 to 7, hence the resize below.
        size_t len = plain.size();
        if (EVP_PKEY_decrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
            EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                             reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size()) != 1) {
            // OpenSSL keeps errors in a queue per thread. Without the clearing, a later read of
            // that queue could report this failure as its own.
            ERR_clear_error();
            return "";
        }
        plain.resize(len);
        return plain;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
    std::string pem;
};

}  // namespace

TEST(StartUpUtility, FormatVersionByNumKeepsTheFirstParts) {
    struct Case {
        const char* version;
        int num;
        const char* expected;
    };
    // A count below 1 acts as 1, so 0 and -2 both leave "1". Empty parts count too: "1..3.4"
    // splits into "1", "", "3" and "4", and the first two joined give "1.".
    const Case cases[] = {
        {"1.2.3.4.5.6", 5, "1.2.3.4.5"},
        {"1.2.3.4.5", 5, "1.2.3.4.5"},
        {"1.2.3", 5, "1.2.3"},
        {"1.2.3.4.5.6", 0, "1"},
        {"1.2.3", -2, "1"},
        {"1.2.3", 1, "1"},
        {"1..3.4", 2, "1."},
        {"", 3, ""},
        {"7", 0, "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartUpUtility::FormatVersionByNum(c.version, c.num), c.expected) << c.version << " " << c.num;
}

TEST(StartUpUtility, VersionCodeComesFromThePackageAndThereIsNoBuildNumber) {
    // The platform information is shared by the process, so a copy is kept and put back. The check
    // in between is an EXPECT, which lets the restoring line run even when it fails.
    const engine::PlatformInfo saved = *engine::Platform::Info();
    engine::PlatformInfo info = saved;
    info.applicationVersionCode = 4071;
    engine::Platform::Set(info);
    EXPECT_EQ(StartUpUtility::GetVersionCodeOrBuildNumber(), "4071");
    engine::Platform::Set(saved);
    EXPECT_FALSE(IOSNativeCode::GetBuildNumber().has_value());
}

TEST(StartUpUtility, RandomStringsDrawFromThePoolUniformly) {
    // A length of zero or less gives no value, even with characters to draw from. A positive
    // length with an empty pool raises instead.
    EXPECT_FALSE(StartUpUtility::GetRandomString("abc", 0, true, true, true, true).has_value());
    EXPECT_FALSE(StartUpUtility::GetRandomString("abc", -3, true, true, true, true).has_value());
    EXPECT_THROW(StartUpUtility::GetRandomString("", 4, false, false, false, false), engine::ArgumentException);

    struct Case {
        bool num, low, upp, spe;
        std::string allowed;
    };
    std::string punctuation;
    for (char c = '!'; c <= '~'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(c))) punctuation += c;
    // From '!' to '~' there are 94 characters; without the 62 letters and digits 32 remain. The
    // space lies before '!' and is not among them.
    ASSERT_EQ(punctuation.size(), 32u);
    const Case cases[] = {
        {true, false, false, false, "0123456789"},
        {false, true, false, false, "abcdefghijklmnopqrstuvwxyz"},
        {false, false, true, false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {false, false, false, true, punctuation},
    };
    // Each case switches on a single class and passes no characters of its own, so a character
    // from another class shows that the flags were mixed up.
    for (const auto& c : cases) {
        auto s = StartUpUtility::GetRandomString("", 2000, c.num, c.low, c.upp, c.spe);
        ASSERT_TRUE(s.has_value());
        // For the largest pool, the chance that some character is missing is at most 32 *
        // (31/32)^2000, below 1e-25, so the comparison of sizes does not fail by bad luck.
        ASSERT_EQ(s->size(), 2000u);
        std::set<char> seen(s->begin(), s->end());
        for (char ch : seen) EXPECT_NE(c.allowed.find(ch), std::string::npos) << ch;
        // 2000 draws over at most 32 characters leave none unseen.
        EXPECT_EQ(seen.size(), c.allowed.size());
    }

    // A character listed twice is twice as likely: "aab" gives 'a' two times in three.
    auto s = StartUpUtility::GetRandomString("aab", 100000, false, false, false, false);
    ASSERT_TRUE(s.has_value());
    double share = double(std::count(s->begin(), s->end(), 'a')) / 100000.0;
    EXPECT_NEAR(share, 2.0 / 3.0, 0.01);  // about 6.7 standard deviations
    // With all classes off the pool is the passed text alone, so the two counts must add up to the
    // full length.
    EXPECT_EQ(std::count(s->begin(), s->end(), 'a') + std::count(s->begin(), s->end(), 'b'), 100000);
}

TEST(StartUpUtility, PublicKeyFormatWrapsBareBase64In64CharacterLines) {
    // 130 characters split into 64, 64 and 2, which covers two full lines and a short last one.
    // The wrapped text has no line break after the closing line.
    const std::string bare(130, 'Q');
    EXPECT_EQ(StartUpUtility::PublicKeyFormat(bare), "-----BEGIN PUBLIC KEY-----\n" + std::string(64, 'Q') + "\n" +
                                                         std::string(64, 'Q') + "\nQQ\n-----END PUBLIC KEY-----");
    // Text that already has its header comes back unchanged: the 100-character line is not wrapped
    // again and the final line break stays.
    const std::string pem = "-----BEGIN PUBLIC KEY-----\n" + std::string(100, 'Q') + "\n-----END PUBLIC KEY-----\n";
    EXPECT_EQ(StartUpUtility::PublicKeyFormat(pem), pem);
}

TEST(StartUpUtility, PublicKeyPemToXmlGivesModulusAndExponent) {
    testsupport::TempDir dir;
    const std::string key = (dir / "key.pem").string(), pub = (dir / "pub.pem").string();
    // The openssl command makes the key and prints its modulus, so the expected value does not
    // come from the code under test.
    Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + key + " 2>/dev/null");
    Shell("openssl pkey -in " + key + " -pubout -out " + pub + " 2>/dev/null");
    const std::string modulus =
        Between(Shell("openssl rsa -pubin -in " + pub + " -noout -modulus 2>/dev/null"), "Modulus=", "\n");
    // 1024 bits are 128 bytes or 256 hex digits. A failed command leaves shorter text and stops
    // the test here.
    ASSERT_EQ(modulus.size(), 256u) << "the openssl command made no key";
    const std::string pemText = dir.Read("pub.pem");

    // As a PEM block and as the bare base64 the server may send.
    for (const std::string& input : {pemText, Body(pemText)}) {
        const std::string xml = StartUpUtility::PublicKeyPemToXml(input);
        EXPECT_EQ(xml.rfind("<RSAKeyValue><Modulus>", 0), 0u) << xml;
        // Exact equality also rules out a leading zero byte. DER puts one before a modulus whose
        // top bit is set, and it would add two hex digits.
        EXPECT_EQ(HexOfBase64(Between(xml, "<Modulus>", "</Modulus>")), modulus);
        // AQAB decodes to the bytes 01 00 01, which is 65537.
        EXPECT_EQ(Between(xml, "<Exponent>", "</Exponent>"), "AQAB");
        EXPECT_NE(xml.find("</Exponent></RSAKeyValue>"), std::string::npos);
    }

    Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + key + " 2>/dev/null");
    Shell("openssl pkey -in " + key + " -pubout -out " + pub + " 2>/dev/null");
    const std::string ecPem = dir.Read("pub.pem");
    // The EC key has the same kind of header as the RSA one, so the refusal below is about the key
    // type and not the wrapping.
    ASSERT_NE(ecPem.find("BEGIN PUBLIC KEY"), std::string::npos);
    try {
        StartUpUtility::PublicKeyPemToXml(ecPem);
        ADD_FAILURE() << "an EC key was taken";
    } catch (const engine::FormatException& e) {
        EXPECT_STREQ(e.what(), "Public key format is incorrect");
    }
    // Text the PEM reader cannot parse raises with the reader's own error text.
    try {
        StartUpUtility::PublicKeyPemToXml("not*base64*at*all");
        ADD_FAILURE() << "garbage was taken";
    } catch (const engine::FormatException& e) {
        EXPECT_STRNE(e.what(), "Public key format is incorrect");
        EXPECT_NE(std::string(e.what()).find("error:"), std::string::npos) << e.what();
    }
}

TEST(StartUpUtility, EachPublicKeyTextGivesItsOwnKeyWhicheverTextsCameBefore) {
    // Keys of one size: their texts have the same length and the same opening.
    const RsaPair a, b;
    ASSERT_EQ(a.pem.size(), b.pem.size());
    struct Read {
        std::string text;
        const RsaPair* owner;
        const RsaPair* other;
    };
    // The order matters: the same text twice, a change to the other key, that key without its
    // header lines, a return to the first, and the first without its header. A key remembered from
    // an earlier text would fail at one of these steps.
    const Read reads[] = {{a.pem, &a, &b},       {a.pem, &a, &b}, {b.pem, &b, &a},
                          {Body(b.pem), &b, &a}, {a.pem, &a, &b}, {Body(a.pem), &a, &b}};
    for (size_t i = 0; i < std::size(reads); ++i) {
        // PKCS #1 v1.5 encryption pads with random bytes, so two ciphertexts of one text differ.
        // Which key was used can only be told by decrypting.
        const std::string cipher =
            StartUpUtility::EncryptToBase64(StartUpUtility::ReadPublicKey(reads[i].text), "s3cr3t!");
        EXPECT_EQ(reads[i].owner->Decrypt(cipher), "s3cr3t!") << i;
        // The comparison is with the text and not with an empty string, so it also holds if
        // decryption with the wrong key yields other bytes.
        EXPECT_NE(reads[i].other->Decrypt(cipher), "s3cr3t!") << i;
    }

    // A key kept by its caller stays that key after other texts were read; one that cannot be read raises
    // every time and leaves the next read of a good text to its own key.
    StartUpUtility::PublicKey kept = StartUpUtility::ReadPublicKey(a.pem);
    // The second attempt shows that the first failure left nothing behind that would be handed out
    // for the same text.
    EXPECT_THROW(StartUpUtility::ReadPublicKey("not*base64*at*all"), engine::FormatException);
    EXPECT_THROW(StartUpUtility::ReadPublicKey("not*base64*at*all"), engine::FormatException);
    EXPECT_EQ(b.Decrypt(StartUpUtility::EncryptToBase64(StartUpUtility::ReadPublicKey(b.pem), "next")), "next");
    EXPECT_EQ(a.Decrypt(StartUpUtility::EncryptToBase64(kept, "kept")), "kept");
}
