// The name of an uploaded file as the person's computer had it. Browsers
// send a file's name with three characters percent-encoded in the form data
// ('"' as %22, line feed as %0A, carriage return as %0D), and a script that
// copies a file field's value gets "C:\fakepath\" before the name. Both are
// undone here so that the name is stored and shown as it was written. Any
// other text (a "%41", a backslash inside a name) stays as it is. Pure; safe
// from any thread.
//   ClientFileName("C:\\fakepath\\Angebot.pdf") == "Angebot.pdf"
//   ClientFileName("Offer %22final%22.pdf") == "Offer \"final\".pdf"
#pragma once

#include <string>
#include <string_view>

namespace kez {

std::string ClientFileName(std::string_view sent);

}  // namespace kez
