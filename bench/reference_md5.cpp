#include "reference_md5.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

namespace kelvbench {

#if defined(_WIN32)
namespace {

// The algorithm provider, opened once: what a program that hashes often does.
BCRYPT_ALG_HANDLE Md5Provider() {
    static BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0) return BCRYPT_ALG_HANDLE{};
        return opened;
    }();
    if (provider == nullptr) throw std::runtime_error("BCrypt has no MD5");
    return provider;
}

}  // namespace

ReferenceDigest ReferenceMd5(const uint8_t* data, std::size_t size) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptCreateHash(Md5Provider(), &hash, nullptr, 0, nullptr, 0, 0) != 0)
        throw std::runtime_error("BCryptCreateHash failed");
    ReferenceDigest digest{};
    bool ok = true;
    // BCryptHashData takes a ULONG length.
    for (std::size_t at = 0; ok && at < size;) {
        const ULONG chunk = static_cast<ULONG>(size - at < (std::size_t{1} << 30) ? size - at : std::size_t{1} << 30);
        ok = BCryptHashData(hash, const_cast<PUCHAR>(data + at), chunk, 0) == 0;
        at += chunk;
    }
    ok = ok && BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) == 0;
    BCryptDestroyHash(hash);
    if (!ok) throw std::runtime_error("BCrypt MD5 failed");
    return digest;
}

const char* ReferenceMd5Name() { return "BCrypt"; }

#else

ReferenceDigest ReferenceMd5(const uint8_t* data, std::size_t size) {
    ReferenceDigest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr) != 1 || length != digest.size())
        throw std::runtime_error("OpenSSL MD5 failed");
    return digest;
}

const char* ReferenceMd5Name() { return "OpenSSL"; }

#endif

}  // namespace kelvbench
