// Settings from the environment, optionally completed from a `.env` file.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kez {

// The value of environment variable `key`, or `default_value` when it is
// unset or empty (an empty value counts as unset).
std::string getEnv(const std::string& key, const std::string& default_value);

// Parses the text of a .env file: NAME=value lines, optional "export ",
// comments from '#', single- or double-quoted values (double quotes know \n,
// \t, \" and \\). Returns nullopt when a line is not in that form.
std::optional<std::map<std::string, std::string>> ParseDotEnv(std::string_view text);

// A whole number of seconds as settings write it ("30"); nullopt when the
// text is not one or exceeds a day.
std::optional<unsigned> ParseSeconds(std::string_view text);

// A whole number as settings write it ("1048576"), from 0 to `max`; nullopt
// when the text is not one or exceeds `max`.
std::optional<size_t> ParseCount(std::string_view text, size_t max);

// A yes/no setting: 1, true, yes, on or 0, false, no, off; `default_value`
// when unset. Stops the program with a message for anything else.
bool FlagSetting(const std::string& name, bool default_value);

// Loads `path` into the environment without overriding variables that are
// already set (even to the empty string). Returns false, applying nothing,
// when the file is absent, unreadable or malformed.
bool LoadDotEnv(const std::string& path);

}  // namespace kez
