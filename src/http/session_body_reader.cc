/*
 * Passes body reads to the owning session; a zero-length read returns zero at once.
 */
#include "http/session_body_reader.h"

#include "http/session.h"

namespace kez::http {

Result<size_t> SessionBodyReader::Read(char* buf, size_t len) {
  if (len == 0) return {0, {}};
  return session_->ReadBodyBlocking(buf, len);
}

}  // namespace kez::http
