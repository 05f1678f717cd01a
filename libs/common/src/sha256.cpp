/*
 * Computes SHA-256 digests with OpenSSL and returns them as lowercase hex, either in one call over
 * bytes in memory or by streaming a file in 64 KiB pieces, so memory use doesn't grow with the
 * file.
 */
#include "pellora/common/sha256.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <memory>

#include "pellora/common/unique_fd.h"

namespace pellora::common {
namespace {

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// The digest needs no configuration; skipping the config file keeps start-up cheap.
void init_crypto_once() {
  // A function-local static is initialised once even when threads race to it, so later calls only
  // test it.
  static const bool done = [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    return true;
  }();
  (void)done;
}

}  // namespace

std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned char keeps bytes from 0x80 up from becoming negative table indexes; 0xAF gives 'a',
  // then 'f'.
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0xF]);
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  init_crypto_once();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  // The buffer has room for the largest digest, so len picks out the 32 bytes SHA-256 fills, which
  // become 64 digits.
  return to_hex(std::string_view(reinterpret_cast<const char*>(digest), len));
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(Error::io(fmt::format("{}: {}", path.string(), Error::from_errno(errno).text)));
  init_crypto_once();
  MdCtx ctx(EVP_MD_CTX_new());
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::unique_ptr<char[]> buf(new char[1 << 16]);
  for (;;) {
    ssize_t n = ::read(fd.get(), buf.get(), 1 << 16);
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so the same read is tried again.
      if (errno == EINTR) continue;
      return fail(Error::io(fmt::format("{}: {}", path.string(), Error::from_errno(errno).text)));
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.get(), static_cast<std::size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &len);
  return to_hex(std::string_view(reinterpret_cast<const char*>(digest), len));
}

}  // namespace pellora::common
