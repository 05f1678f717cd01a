#include "updater/manifest_signature.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "pellora/common/utf8.h"
#include "updater/base64_strict.h"

namespace pellora::kiosk::updater {
namespace {

struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Error verifier_error(std::string_view what) {
  return Error::message(std::string("signature error: ") + std::string(what));
}

// True when the 32 bytes decompress to a point of edwards25519: for y (the low 255 bits, read
// little-endian) the value (y^2 - 1) / (d y^2 + 1) must be a square modulo p = 2^255 - 19.
bool is_curve_point(std::string_view key) {
  unsigned char be[32];
  for (int i = 0; i < 32; ++i) be[i] = static_cast<unsigned char>(key[31 - i]);
  be[0] &= 0x7F;
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  Bn p(BN_new()), d(BN_new()), y(BN_bin2bn(be, 32, nullptr)), y2(BN_new()), u(BN_new()), v(BN_new()), vinv(nullptr),
      x2(BN_new()), one(BN_new()), tmp(BN_new());
  if (!ctx || !p || !d || !y || !y2 || !u || !v || !x2 || !one || !tmp) return false;
  BIGNUM* pp = p.get();
  if (!BN_set_word(one.get(), 1) || !BN_set_bit(pp, 255) || !BN_sub_word(pp, 19)) return false;
  // d = -121665 / 121666 mod p.
  Bn num(BN_new()), den(BN_new());
  if (!num || !den || !BN_set_word(num.get(), 121665) || !BN_set_word(den.get(), 121666)) return false;
  BN_set_negative(num.get(), 1);
  vinv.reset(BN_mod_inverse(nullptr, den.get(), pp, ctx.get()));
  if (!vinv || !BN_mod_mul(d.get(), num.get(), vinv.get(), pp, ctx.get())) return false;
  if (!BN_nnmod(y.get(), y.get(), pp, ctx.get()) || !BN_mod_sqr(y2.get(), y.get(), pp, ctx.get())) return false;
  if (!BN_mod_sub(u.get(), y2.get(), one.get(), pp, ctx.get())) return false;
  if (!BN_mod_mul(tmp.get(), d.get(), y2.get(), pp, ctx.get()) ||
      !BN_mod_add(v.get(), tmp.get(), one.get(), pp, ctx.get())) {
    return false;
  }
  vinv.reset(BN_mod_inverse(nullptr, v.get(), pp, ctx.get()));
  if (!vinv || !BN_mod_mul(x2.get(), u.get(), vinv.get(), pp, ctx.get())) return false;
  if (BN_is_zero(x2.get())) return true;
  Bn root(BN_mod_sqrt(nullptr, x2.get(), pp, ctx.get()));
  return root != nullptr;
}

// True when the key is one of the eight points of order dividing 8, in any encoding. Against such a
// key one signature (R the identity, S = 0) holds for every message. A point's y (the low 255 bits,
// read little-endian, taken modulo p) tells: 1 (the identity), p - 1 (order 2), 0 (order 4), or
// either root of d y^4 + 2 y^2 - 1 = 0 (order 8); each y stands for both signs of x.
bool has_small_order(std::string_view key) {
  static constexpr const char* kSmallOrderY[] = {"0", "1",
                                                 "7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEC",
                                                 "05FC536D880238B13933C6D305ACDFD5F098EFF289F4C345B027B2C28F95E826",
                                                 "7A03AC9277FDC74EC6CC392CFA53202A0F67100D760B3CBA4FD84D3D706A17C7"};
  unsigned char be[32];
  for (int i = 0; i < 32; ++i) be[i] = static_cast<unsigned char>(key[31 - i]);
  be[0] &= 0x7F;
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  Bn p(BN_new()), y(BN_bin2bn(be, 32, nullptr));
  // When the arithmetic cannot run, the key counts as refused.
  if (!ctx || !p || !y || !BN_set_bit(p.get(), 255) || !BN_sub_word(p.get(), 19)) return true;
  if (!BN_nnmod(y.get(), y.get(), p.get(), ctx.get())) return true;
  for (const char* hex : kSmallOrderY) {
    BIGNUM* raw = nullptr;
    if (!BN_hex2bn(&raw, hex)) return true;
    Bn small(raw);
    if (BN_cmp(y.get(), small.get()) == 0) return true;
  }
  return false;
}

}  // namespace

Status verify_manifest_signature(std::string_view public_key_base64, std::string_view message,
                                 std::string_view signature_base64) {
  auto key = decode_base64_strict(public_key_base64);
  if (!key) return common::fail(key.error());
  auto signature = decode_base64_strict(common::trim_unicode_ws(signature_base64));
  if (!signature) return common::fail(signature.error());
  if (key->size() != 32) return common::fail(Error::message("invalid public key length"));
  if (signature->size() != 64) return common::fail(Error::message("invalid signature length"));
  if (!is_curve_point(*key)) return common::fail(verifier_error("public key is not a point of the curve"));
  if (has_small_order(*key)) return common::fail(verifier_error("public key is of small order"));

  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()), key->size()));
  if (!pkey) return common::fail(verifier_error("public key refused"));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
  if (!md || EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return common::fail(verifier_error("verifier could not be set up"));
  }
  int ok = EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size());
  ERR_clear_error();
  if (ok != 1) return common::fail(verifier_error("verification equation was not satisfied"));
  return {};
}

}  // namespace pellora::kiosk::updater
