/* The functions of libsodium's utility and random files that its Ed25519
 * code calls, with the same contracts. Those files would bring the library's
 * guarded allocator, random sources and start-up code along, none of which
 * checking or making a signature needs. */
#include <windows.h>

#include <bcrypt.h>
#include <stdlib.h>
#include <sodium/randombytes.h>
#include <sodium/utils.h>

/* Only a new key pair asks for random bytes; the system's generator gives
 * them, and a failure ends the process rather than make a guessable key. */
void randombytes_buf(void* const buf, const size_t size) {
    if (size > 0xFFFFFFFFu ||
        !BCRYPT_SUCCESS(BCryptGenRandom(NULL, (PUCHAR)buf, (ULONG)size, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        abort();
}

void sodium_memzero(void* const pnt, const size_t len) { SecureZeroMemory(pnt, len); }

/* 0 when equal, -1 otherwise, in a time that depends on the length only. */
int sodium_memcmp(const void* const b1_, const void* const b2_, size_t len) {
    const volatile unsigned char* volatile b1 = (const volatile unsigned char* volatile)b1_;
    const volatile unsigned char* volatile b2 = (const volatile unsigned char* volatile)b2_;
    volatile unsigned char d = 0U;
    for (size_t i = 0U; i < len; i++) d |= b1[i] ^ b2[i];
    return (1 & ((d - 1) >> 8)) - 1;
}

/* 1 when all `nlen` bytes are zero, 0 otherwise, in a time that depends on the
 * length only. */
int sodium_is_zero(const unsigned char* n, const size_t nlen) {
    volatile unsigned char d = 0U;
    for (size_t i = 0U; i < nlen; i++) d |= n[i];
    return 1 & ((d - 1) >> 8);
}
