// Sends a Message through a Relay with libcurl's SMTP and MIME support: the
// text as quoted-printable UTF-8, each attachment base64-encoded, the
// envelope to every To and Cc address. Blocks until the relay has taken the
// message or refused it (bounded by the relay's time-outs); call it from a
// worker thread. Calls share nothing and may run at once.
//
// A failure comes back as an Error whose message is for the person who
// pressed Send: the relay's own answer when it refused ("The mail server
// refused: 550 5.1.1 No such user"), or what stood in the way of reaching it.
// The password never appears in it.
#pragma once

#include <string>

#include "core/error.h"
#include "mail/message.h"

namespace kez::mail {

Error Send(const Message& message, const Relay& relay);

// A header value as RFC 2047 words when it is not plain ASCII; line breaks
// are dropped so a value never starts a header of its own.
std::string EncodeHeaderText(std::string_view text);

}  // namespace kez::mail
