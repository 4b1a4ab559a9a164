/*
 * Trims and compares dotted versions, draws random strings and turns a public key's text into
 * forms the login can use. A key text is wrapped as PEM, parsed and checked to be RSA, and kept
 * behind a mutex as the last key read. The digest and the encryption take the handle that
 * ReadPublicKey returns, while the XML form fetches one itself. That kept key is the one thing
 * that lasts between calls. OpenSSL failures become engine exceptions, most of them carrying the
 * library's own text.
 */
#include "startup/steps/StartUpUtility.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"
#include "foundation/client/Client.h"
#include "host/lua/Util.h"

namespace YarvGame::StartUp {

namespace {

constexpr const char* kBeginLine = "-----BEGIN PUBLIC KEY-----";
constexpr const char* kEndLine = "-----END PUBLIC KEY-----";

// Takes the oldest queued error and empties the rest of this thread's queue, so a later failure is
// not reported with a stale reason. Call it once per failure: a second call finds the queue empty.
std::string OpenSslErrorText() {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown OpenSSL error";
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

// Every started group of three bytes gives four characters, so 4 bytes need 4 * ((4 + 2) / 3) = 8.
// EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
std::string Base64(const std::vector<unsigned char>& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
    out.resize(size_t(written));
    return out;
}

// BN_num_bytes counts no leading zero bytes, so the result is the shortest unsigned form: 65537
// becomes 01 00 01.
std::vector<unsigned char> BigEndian(const BIGNUM* value) {
    std::vector<unsigned char> bytes(size_t(BN_num_bytes(value)));
    BN_bn2bin(value, bytes.data());
    return bytes;
}

}  // namespace

std::string StartUpUtility::GetVersionCodeOrBuildNumber() {
    return std::to_string(AndroidNativeCode::GetVersionCode());
}

std::string StartUpUtility::FormatVersionByNum(const std::string& version, int num) {
    if (version.empty()) return version;
    // Counts dots plus one, so "1..2" has three parts, the middle one empty.
    const auto parts = std::count(version.begin(), version.end(), '.') + 1;
    if (num >= parts) return version;
    // Up to the dot that follows the last part kept (at least the first part).
    size_t end = 0;
    for (int i = 0; i < std::max(num, 1); ++i) end = version.find('.', i == 0 ? 0 : end + 1);
    return version.substr(0, end);
}

int StartUpUtility::VersionCompare(const std::string& v1, const std::string& v2, int num) {
    return LuaFramework::Util::VersionCompare(v1, v2, num);
}

std::optional<std::string> StartUpUtility::GetRandomString(const std::string& custom, int length, bool useNum,
                                                           bool useLow, bool useUpp, bool useSpe) {
    // Tested before the pool is built, so a length of 0 gives none even when no characters were
    // selected.
    if (length <= 0) return std::nullopt;
    std::string pool = custom;
    if (useNum) pool += "0123456789";
    if (useLow) pool += "abcdefghijklmnopqrstuvwxyz";
    if (useUpp) pool += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (useSpe)
        for (char c = '!'; c <= '~'; ++c)
            if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) pool += c;
    if (pool.empty()) throw engine::ArgumentException("GetRandomString: no characters to draw from");

    // Each character from its own draw of the cryptographic source; draws past the largest multiple of
    // the pool size are taken again, so that every position of the pool is equally likely.
    const uint64_t n = pool.size();
    // 2^32 does not fit in 32 bits, hence the 64-bit arithmetic. With a pool of 62, range % n is 4
    // and limit is 4294967292, so the four highest draws are repeated. A pool size that divides
    // 2^32 rejects nothing.
    const uint64_t range = uint64_t(std::numeric_limits<uint32_t>::max()) + 1;
    const uint64_t limit = range - range % n;
    std::string out;
    out.reserve(size_t(length));
    while (out.size() < size_t(length)) {
        uint32_t draw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof(draw)) != 1)
            throw engine::InvalidOperationException("GetRandomString: the random source failed: " + OpenSslErrorText());
        if (draw >= limit) continue;
        out.push_back(pool[size_t(draw % n)]);
    }
    return out;
}

std::string StartUpUtility::PublicKeyFormat(const std::string& str) {
    if (str.rfind(kBeginLine, 0) == 0) return str;
    std::string out = kBeginLine;
    for (size_t at = 0; at < str.size(); at += 64) {
        out += '\n';
        // append stops at the end of the text, so 100 characters give a line of 64 and one of 36.
        out.append(str, at, 64);
    }
    out += "\n";
    out += kEndLine;
    return out;
}

namespace {

StartUpUtility::PublicKey ParsePublicKey(const std::string& publicKey) {
    const std::string pem = StartUpUtility::PublicKeyFormat(publicKey);
    // The reason for a failure is read from the error queue below, so leftovers of earlier calls
    // must go first.
    ERR_clear_error();
    // The memory BIO reads pem in place without copying it, so pem must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())), &BIO_free);
    if (!bio) throw engine::InvalidOperationException("PublicKeyPemToXml: " + OpenSslErrorText());
    StartUpUtility::PublicKey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key) {
        // Peeking leaves the error queued, so that OpenSslErrorText can still fetch it for the
        // general case below.
        unsigned long code = ERR_peek_last_error();
        if (ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE) {
            ERR_clear_error();
            throw engine::FormatException("Public key format is incorrect");
        }
        throw engine::FormatException(OpenSslErrorText());
    }
    // PEM_read_bio_PUBKEY accepts other key types too; an elliptic curve key parses and is turned
    // away here.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        throw engine::FormatException("Public key format is incorrect");
    return key;
}

// The last key read, by the exact text it was read from. A server sends the same key on every syn, and
// parsing it (the decoder look-ups above all) costs far more than the encryption it serves; any other
// text is read afresh and takes the place, and a text that cannot be read leaves it as it was. Never
// destroyed: a key freed after the library's own exit clean-up would touch freed state.
struct LastPublicKey {
    // Guards text and key together, since the key must be the one read from that text.
    std::mutex mutex;
    std::string text;
    StartUpUtility::PublicKey key{nullptr, &EVP_PKEY_free};
};

LastPublicKey& LastKey() {
    static auto* last = new LastPublicKey;
    return *last;
}

}  // namespace

StartUpUtility::PublicKey StartUpUtility::ReadPublicKey(const std::string& publicKey) {
    LastPublicKey& last = LastKey();
    std::lock_guard lock(last.mutex);
    if (!last.key || last.text != publicKey) {
        // Parsed into a local first: if this throws, the kept text and key still match.
        PublicKey key = ParsePublicKey(publicKey);
        last.text = publicKey;
        last.key = std::move(key);
    }
    // The public key is only read from here on, so every caller may hold the same one.
    if (EVP_PKEY_up_ref(last.key.get()) != 1)
        throw engine::InvalidOperationException("ReadPublicKey: " + OpenSslErrorText());
    // The result owns the reference just taken under the lock, so it stays valid when another text
    // later replaces the kept key.
    return PublicKey(last.key.get(), &EVP_PKEY_free);
}

std::string StartUpUtility::PublicKeyDigest(const PublicKey& key) {
    // With a null output i2d_PUBKEY just returns the length needed.
    int size = i2d_PUBKEY(key.get(), nullptr);
    if (size <= 0) throw engine::FormatException("PublicKeyDigest: " + OpenSslErrorText());
    std::vector<unsigned char> der(static_cast<size_t>(size));
    // i2d_PUBKEY moves the pointer it is given past the bytes written, so it gets a copy.
    unsigned char* out = der.data();
    i2d_PUBKEY(key.get(), &out);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(der.data(), der.size(), digest);
    return engine::ToLowerHex(digest, sizeof digest);
}

// The padding takes at least 11 bytes of the modulus size, so a 2048-bit key encrypts at most 245
// bytes and longer text raises. The padding is random, so equal texts give different results.
std::string StartUpUtility::EncryptToBase64(const PublicKey& key, const std::string& plain) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                    &EVP_PKEY_CTX_free);
    const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
    size_t outLen = 0;
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen, in, plain.size()) != 1)
        throw engine::InvalidOperationException("RSA encryption: " + OpenSslErrorText());
    std::vector<unsigned char> cipher(outLen);
    if (EVP_PKEY_encrypt(ctx.get(), cipher.data(), &outLen, in, plain.size()) != 1)
        throw engine::InvalidOperationException("RSA encryption: " + OpenSslErrorText());
    // The first call gave an upper bound for the size; the second sets outLen to the bytes
    // written.
    cipher.resize(outLen);
    return Base64(cipher);
}

std::string StartUpUtility::PublicKeyPemToXml(const std::string& publicKey) {
    PublicKey key = ReadPublicKey(publicKey);

    // Starting from null makes EVP_PKEY_get_bn_param allocate the numbers, which this method must
    // then free.
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &n) != 1 ||
        EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &e) != 1) {
        // BN_free accepts null, so this also serves when the modulus was read and the exponent was
        // not.
        BN_free(n);
        BN_free(e);
        throw engine::FormatException("Public key format is incorrect");
    }
    // An exponent of 65537 appears here as "AQAB".
    std::string xml = "<RSAKeyValue><Modulus>" + Base64(BigEndian(n)) + "</Modulus><Exponent>" + Base64(BigEndian(e)) +
                      "</Exponent></RSAKeyValue>";
    BN_free(n);
    BN_free(e);
    return xml;
}

}  // namespace YarvGame::StartUp
