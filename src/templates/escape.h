// The contextual escaping pass: follows the HTML context through every
// template of a set and gives each action the escapers for the place where
// its output lands; strips HTML, script and style comments from the text; and
// makes a copy of a called template for each context it is called from.
// Runs once, after parsing and before any execution, and is not thread-safe;
// the trees it leaves are only read afterwards.
#pragma once

#include "core/error.h"
#include "templates/node.h"

namespace kez::templates {

// Escapes every template in trees as if executed on its own from element
// text, adding derived copies for other contexts. Fails (naming the file and
// line) on branches that end in different contexts, an action where no
// escaper is safe, markup the escaper cannot follow, or a template that does
// not end in element text.
Error EscapeTemplates(TreeMap* trees);

}  // namespace kez::templates
