// Ed25519 proof of the release manifest.
#pragma once

#include <string_view>

#include "updater/context.h"

namespace pellora::kiosk::updater {

// Decodes the key (exactly as given) and the signature (trimmed) as strict base64, requires 32 and
// 64 bytes and a key that is a point of the curve and not of small order (one forged signature would
// hold against such a key for every message), then verifies the signature over `message` as RFC 8032
// Ed25519 (S below the group order; a small-order R accepted). Errors: the decoder's text, "invalid
// public key length", "invalid signature length", or the verifier's text.
Status verify_manifest_signature(std::string_view public_key_base64, std::string_view message,
                                 std::string_view signature_base64);

}  // namespace pellora::kiosk::updater
