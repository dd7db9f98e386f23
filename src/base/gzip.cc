/*
 * Unpacks an in-memory gzip stream with zlib, collecting the output piecewise through a fixed
 * buffer. Only Z_STREAM_END counts as success; on other outcomes the output gathered so far is
 * dropped and an error returned.
 */
#include "base/gzip.h"

#include <zlib.h>

namespace zarn {

Result<std::string> Gunzip(std::string_view gz) {
  // Zeroed fields make zlib use its default allocator.
  z_stream zs{};
  // 16 + MAX_WBITS: a gzip header and trailer around the deflate stream.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return Unexpected(Fail("gzip: cannot start"));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  zs.avail_in = static_cast<uInt>(gz.size());
  std::string out;
  char buf[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    // avail_out is the room inflate left unused, so the difference is what this round produced.
    out.append(buf, sizeof buf - zs.avail_out);
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    if (rc == Z_BUF_ERROR || rc == Z_OK) return Unexpected(Fail("gzip: unexpected end of data"));
    return Unexpected(Fail(std::string("gzip: ") + (zs.msg ? zs.msg : "invalid data")));
  }
  return out;
}

}  // namespace zarn
