/* The three functions of libsodium's utility file that its Ed25519 verifier
 * calls, with the same contracts. That file would bring the library's guarded
 * allocator, random source and start-up code along, none of which checking a
 * signature needs. */
#include <windows.h>

#include <sodium/utils.h>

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
