#pragma once

// WinZip AES decryption for the entries libzip cannot read whole: stored entries of the second
// kind (AE-2). They carry no CRC, their authentication code standing in, and libzip 1.7 checks
// every stored entry it reads to the end against the CRC all the same.

#include <QByteArray>

#include <cstddef>
#include <memory>

namespace kvnunzip {

/**
 * Decrypts one entry's data, as laid out in the archive: salt, 2 bytes of password
 * verification, the encrypted data, 10 bytes of authentication code (HMAC-SHA1 of the
 * encrypted data, cut to 10 bytes).
 */
class WinZipAesDecrypter
{
public:
    WinZipAesDecrypter();
    ~WinZipAesDecrypter();
    WinZipAesDecrypter(const WinZipAesDecrypter &) = delete;
    WinZipAesDecrypter &operator=(const WinZipAesDecrypter &) = delete;

    static constexpr size_t VerifierLength = 2;
    static constexpr size_t CodeLength = 10;
    /** Bytes of salt for @p strength: 1 (AES-128), 2 (AES-192) or 3 (AES-256); 0 for any
     *  other. */
    static size_t saltLength(int strength);

    /** Derives the keys from @p password and @p salt; false when the password does not
     *  match @p verifier (or the keys cannot be made). */
    bool start(int strength, const QByteArray &password, const unsigned char *salt,
               const unsigned char *verifier);
    /** Decrypts the next @p size bytes of data in place. False only when the system's
     *  cryptography fails. */
    bool decrypt(char *data, size_t size);
    /** True when @p code is the authentication code of all the data decrypted. */
    bool authentic(const unsigned char *code);

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
};

} // namespace kvnunzip
