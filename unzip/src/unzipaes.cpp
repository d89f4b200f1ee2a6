/*
 * Decrypts WinZip AES entries. start() uses PBKDF2 with HMAC-SHA1 to derive an AES key, an HMAC
 * key and a password check from the password and salt. decrypt() then runs a counter mode built
 * from AES-ECB over the entry's data, piece by piece in order, while feeding the encrypted bytes
 * into the HMAC. authentic() checks the final code once every piece has been processed. The keys
 * exist only after a successful start(); before that, decrypt() and authentic() return false.
 */
#include "unzipaes.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kvnunzip {

namespace {
// AES block size in bytes, and the PBKDF2 iteration count.
constexpr size_t Block = 16;
constexpr int Iterations = 1000;
} // namespace

struct WinZipAesDecrypter::Keys
{
    ~Keys()
    {
        EVP_CIPHER_CTX_free(cipher);
        EVP_MAC_CTX_free(mac);
        EVP_MAC_free(hmac);
        // The keystream is wiped because it is derived from the key and, XORed with the plaintext,
        // would reveal it.
        OPENSSL_cleanse(keystream.data(), keystream.size());
    }
    EVP_CIPHER_CTX *cipher = nullptr;
    EVP_MAC *hmac = nullptr;
    EVP_MAC_CTX *mac = nullptr;
    // The counter is little-endian and starts at 1, unlike the CTR mode of the standards.
    std::array<unsigned char, Block> counter{};
    std::vector<unsigned char> counters;
    std::vector<unsigned char> keystream;
    size_t unused = 0; ///< keystream bytes left from the last block
};

WinZipAesDecrypter::WinZipAesDecrypter() = default;
WinZipAesDecrypter::~WinZipAesDecrypter() = default;

size_t WinZipAesDecrypter::saltLength(int strength)
{
    // Strengths 1, 2 and 3 give salts of 8, 12 and 16 bytes. Any other strength gives 0, which
    // start() rejects.
    return strength >= 1 && strength <= 3 ? size_t(4 + 4 * strength) : 0;
}

bool WinZipAesDecrypter::start(int strength, const QByteArray &password, const unsigned char *salt,
                               const unsigned char *verifier)
{
    const size_t salted = saltLength(strength);
    if (salted == 0)
        return false;
    // Each key is twice the salt length: 16, 24 or 32 bytes. The derived bytes hold the AES key,
    // then the HMAC key, then the verifier.
    const size_t keyLength = 2 * salted;
    std::vector<unsigned char> derived(2 * keyLength + VerifierLength);
    const auto clean = [&] { OPENSSL_cleanse(derived.data(), derived.size()); };
    // A derivation failure or a mismatch with the stored verifier both return false before any
    // context is created. The derived bytes are wiped on every path.
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()), salt, int(salted),
                               Iterations, int(derived.size()), derived.data()) != 1 ||
        std::memcmp(derived.data() + 2 * keyLength, verifier, VerifierLength) != 0) {
        clean();
        return false;
    }
    auto keys = std::make_unique<Keys>();
    // The AES variant follows the key length: strength 1 is AES-128, 2 is AES-192 and 3 is
    // AES-256.
    const EVP_CIPHER *cipher = strength == 1   ? EVP_aes_128_ecb()
                               : strength == 2 ? EVP_aes_192_ecb()
                                               : EVP_aes_256_ecb();
    char digest[] = "SHA1";
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_END};
    keys->cipher = EVP_CIPHER_CTX_new();
    keys->hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    keys->mac = keys->hmac ? EVP_MAC_CTX_new(keys->hmac) : nullptr;
    // Padding is turned off because only whole counter blocks are encrypted and no IV is used, so
    // ECB acts as the raw block cipher.
    const bool made =
        keys->cipher && keys->mac &&
        EVP_EncryptInit_ex(keys->cipher, cipher, nullptr, derived.data(), nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(keys->cipher, 0) == 1 &&
        EVP_MAC_init(keys->mac, derived.data() + keyLength, keyLength, parameters) == 1;
    clean();
    if (!made)
        return false;
    // m_keys is replaced only on success, so a failed start() leaves it unchanged.
    m_keys = std::move(keys);
    return true;
}

bool WinZipAesDecrypter::decrypt(char *data, size_t size)
{
    if (!m_keys)
        return false;
    Keys &k = *m_keys;
    auto *bytes = reinterpret_cast<unsigned char *>(data);
    // The code covers the encrypted bytes.
    if (EVP_MAC_update(k.mac, bytes, size) != 1)
        return false;
    size_t done = 0;
    while (done < size) {
        if (k.unused == 0) {
            // Keystream for the rest of this piece in one call.
            const size_t blocks = std::min<size_t>((size - done + Block - 1) / Block, 4096);
            k.counters.resize(blocks * Block);
            k.keystream.resize(blocks * Block);
            for (size_t b = 0; b < blocks; ++b) {
                // Increments the little-endian counter with carry before each block, so the first
                // block uses counter 1. For example, the bytes FF 00 become 00 01.
                for (unsigned char &digit : k.counter) {
                    if (++digit != 0)
                        break;
                }
                std::memcpy(k.counters.data() + b * Block, k.counter.data(), Block);
            }
            int made = 0;
            if (EVP_EncryptUpdate(k.cipher, k.keystream.data(), &made, k.counters.data(),
                                  int(k.counters.size())) != 1 ||
                size_t(made) != k.counters.size())
                return false;
            k.unused = k.keystream.size();
        }
        // Resumes where the previous piece stopped in the current keystream.
        const size_t at = k.keystream.size() - k.unused;
        const size_t take = std::min(k.unused, size - done);
        for (size_t i = 0; i < take; ++i)
            bytes[done + i] ^= k.keystream[at + i];
        done += take;
        k.unused -= take;
    }
    return true;
}

bool WinZipAesDecrypter::authentic(const unsigned char *code)
{
    if (!m_keys)
        return false;
    unsigned char computed[EVP_MAX_MD_SIZE];
    size_t length = 0;
    // Compares only the first CodeLength bytes of the HMAC, in constant time, and fails if the
    // HMAC is shorter than that.
    return EVP_MAC_final(m_keys->mac, computed, &length, sizeof computed) == 1 &&
           length >= CodeLength && CRYPTO_memcmp(computed, code, CodeLength) == 0;
}

} // namespace kvnunzip
