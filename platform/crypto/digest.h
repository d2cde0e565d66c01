#pragma once
// Message digests and a comparison whose time does not depend on where two
// byte strings differ. Stateless: any thread.

#include <initializer_list>
#include <span>
#include <vector>

#include "platform/core/types.h"

namespace crypto {

enum class DigestAlgorithm { Md5, Sha256, Sha384, Sha512 };

// The digest of the parts taken one after another (16, 32, 48 or 64 bytes);
// empty when the library cannot compute it.
std::vector<BYTE> Digest(DigestAlgorithm algorithm, std::initializer_list<std::span<const BYTE>> parts);

// TRUE when both hold the same bytes; FALSE for different sizes.
bool EqualInConstantTime(std::span<const BYTE> a, std::span<const BYTE> b);

}  // namespace crypto
