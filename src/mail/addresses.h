// E-mail addresses as people type them into a form: a list split on commas,
// semicolons or line breaks, and the plain check an address must pass
// (local@domain.tld, no spaces or angle brackets) before a relay sees it.
// Display names ("Jo <jo@example.com>") are not taken: the forms ask for the
// address alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kez::mail {

// Whether `address` is one plain address.
bool IsAddress(std::string_view address);

// The addresses of `text`, trimmed, empty entries dropped.
std::vector<std::string> SplitAddresses(std::string_view text);

// The first entry of `text` that is not an address; empty when all are.
std::string FirstBadAddress(std::string_view text);

}  // namespace kez::mail
