#ifndef REDEZE_TESTS_SUPPORT_SHA256_H
#define REDEZE_TESTS_SUPPORT_SHA256_H

#include <string>

// SHA-256 of bytes as 64 lower-case hexadecimal digits (FIPS 180-4). Small
// and slow; for fingerprints of test outputs.
std::string sha256_hex(const std::string& bytes);

#endif
