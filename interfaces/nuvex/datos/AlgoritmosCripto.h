#pragma once

#include <openssl/evp.h>

namespace nuvex {

// The digests, MAC and ciphers the engine uses, fetched from the crypto
// library once per process. Handing the library an algorithm it has to look
// up again (EVP_sha256(), a MAC by name) costs a search of its provider
// store, under a lock, at every digest or piece: more than the work itself
// for a small file, and a point where the workers wait on each other.
//
// Each call answers the same object for the process's whole life (never
// null: a library that cannot give one raises the engine's crypto error).
// They are never freed: the library may be torn down at exit before static
// objects are.
class AlgoritmosCripto
{
public:
    static const EVP_MD *Sha256();
    static const EVP_MD *Md5();
    static EVP_MAC *Hmac();
    static const EVP_CIPHER *Aes256Gcm();
    static const EVP_CIPHER *Aes128Gcm();
    static const EVP_CIPHER *TripleDesCbc();
};

} // namespace nuvex
