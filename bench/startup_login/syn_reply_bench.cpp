// The work the client does on the game server's syn reply (read the PEM key, draw the 12-character
// secret, RSA-encrypt it, Base64 the ciphertext) beside the same steps done with bare OpenSSL calls. The
// client keeps the key it read last by its text, so a syn that brings the key of the one before (every
// login to the same server) skips the PEM read, which the baseline does each time.
#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "startup/login/LoginProcesses.h"

using YarvGame::StartUp::Login::ProcessLoginSyn;

namespace {

const std::string& PublicPem() {
    static const std::string pem = [] {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char* data = nullptr;
        long len = BIO_get_mem_data(bio, &data);
        std::string text(data, static_cast<size_t>(len));
        BIO_free(bio);
        EVP_PKEY_free(key);
        return text;
    }();
    return pem;
}

void OursSynReply(benchmark::State& state) {
    const std::string& pem = PublicPem();
    ProcessLoginSyn process;
    for (auto _ : state) {
        process.OnLoginSyn(41, 9, pem);
        benchmark::DoNotOptimize(process.Data()->encrptSecrets);
    }
    if (!process.Data() || !process.Data()->Success()) state.SkipWithError("the syn reply was not used");
}

// The same four steps with OpenSSL alone: PEM read, 12 characters from the random source over the same
// pool, PKCS #1 v1.5 encryption, Base64.
void BaselineSynReply(benchmark::State& state) {
    const std::string& pem = PublicPem();
    std::string pool = "OnLoginSyn0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char c = '!'; c <= '~'; ++c)
        if (!isalnum(static_cast<unsigned char>(c))) pool += c;
    std::string text;
    for (auto _ : state) {
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        std::string secret;
        while (secret.size() < 12) {
            uint32_t draw = 0;
            RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof(draw));
            secret.push_back(pool[draw % pool.size()]);
        }
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_encrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        size_t outLen = 0;
        const auto* in = reinterpret_cast<const unsigned char*>(secret.data());
        EVP_PKEY_encrypt(ctx, nullptr, &outLen, in, secret.size());
        std::vector<unsigned char> cipher(outLen);
        EVP_PKEY_encrypt(ctx, cipher.data(), &outLen, in, secret.size());
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(key);
        text.assign(4 * ((outLen + 2) / 3), '\0');
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), cipher.data(), static_cast<int>(outLen));
        benchmark::DoNotOptimize(text);
    }
}

// Back to back, so that both meet the same machine load.
BENCHMARK(OursSynReply)->MinTime(0.5);
BENCHMARK(BaselineSynReply)->MinTime(0.5);

void Setup() {
    benchsupport::Compare("syn reply work, 2048-bit key", "OursSynReply/min_time:0.500",
                          "BaselineSynReply/min_time:0.500", 1.2);
    benchsupport::Measure(
        "syn reply work, 2048-bit key",
        [] { return benchsupport::NanosPerIteration("OursSynReply/min_time:0.500") / 1e6; }, "ms",
        benchsupport::AtMost(1));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
