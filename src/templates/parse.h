// Parses the text of one template file into trees: the file's own body and
// one tree per {{define}} or {{block}} in it. Functions are looked up while
// parsing, so a call of an unknown function is a parse error. Errors name the
// source and line. Stateless; safe to call from any thread.
#pragma once

#include <string_view>
#include <vector>

#include "core/error.h"
#include "templates/functions.h"
#include "templates/node.h"

namespace kez::templates {

// Appends to out the tree named name (the file's body) followed by the
// trees it defines, in the order met. source is the file name for messages.
Error ParseTemplate(std::string_view name, std::string_view source, std::string_view text,
                    const FunctionMap& functions, std::vector<Tree>* out);

}  // namespace kez::templates
