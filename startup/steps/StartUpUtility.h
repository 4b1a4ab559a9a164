#pragma once
// Helpers of the version step and the login handshake: the app's version code, trimming of dotted
// versions, random strings from the cryptographic source, and the PEM public key in the XML key form
// the RSA provider reads.

#include <memory>
#include <optional>
#include <string>

struct evp_pkey_st;

namespace YarvGame::StartUp {

// The build number of the other phone platform; this client has none.
class IOSNativeCode {
public:
    static std::optional<std::string> GetBuildNumber() { return std::nullopt; }
};

class StartUpUtility {
public:
    // The decimal text of the Android version code.
    static std::string GetVersionCodeOrBuildNumber();
    // The first `num` dot-separated parts (the first alone for num <= 0); unchanged when empty or when
    // it has no more than `num` parts.
    static std::string FormatVersionByNum(const std::string& version, int num);
    // -1, 0 or 1 as v1 is lower than, equal to or higher than v2 over the first `num` dot-separated parts
    // (empty parts count). When one runs out of parts first, the one with fewer parts is the lower. Raises
    // FormatException for a compared part that is not a 32-bit decimal integer.
    static int VersionCompare(const std::string& v1, const std::string& v2, int num);
    // `length` characters drawn uniformly from `custom` followed by the selected classes (digits, lower,
    // upper, the 32 ASCII punctuation marks); a character listed twice is twice as likely. Every draw
    // comes from the cryptographic random source. None for a length of 0 or less; an empty pool raises
    // ArgumentException.
    static std::optional<std::string> GetRandomString(const std::string& custom, int length, bool useNum, bool useLow,
                                                      bool useUpp, bool useSpe);
    // A PEM block with the PUBLIC KEY label: unchanged when it already begins with its begin line,
    // otherwise the text cut into lines of 64 between the begin and end lines, joined with "\n".
    static std::string PublicKeyFormat(const std::string& str);
    // <RSAKeyValue><Modulus>..</Modulus><Exponent>..</Exponent></RSAKeyValue>, each value the base64 of
    // its unsigned big-endian bytes. Raises FormatException "Public key format is incorrect" for a key
    // that is not RSA, and FormatException with OpenSSL's text when the PEM cannot be read.
    static std::string PublicKeyPemToXml(const std::string& publicKey);

    // The RSA public key itself, read and checked as PublicKeyPemToXml reads it, with the same errors. The
    // last key read is kept by its exact text and handed out again for the same text.
    using PublicKey = std::unique_ptr<evp_pkey_st, void (*)(evp_pkey_st*)>;
    static PublicKey ReadPublicKey(const std::string& publicKey);
    // The SHA-256 of the key's DER form (SubjectPublicKeyInfo), as 64 lower-case hex digits.
    static std::string PublicKeyDigest(const PublicKey& key);
    // Standard Base64 of the RSA encryption of `plain` with PKCS #1 v1.5 padding. Raises
    // InvalidOperationException with OpenSSL's text when the encryption fails.
    static std::string EncryptToBase64(const PublicKey& key, const std::string& plain);
};

}  // namespace YarvGame::StartUp
