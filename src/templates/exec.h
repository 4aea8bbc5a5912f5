// Executes a parsed (and escaped) template against a value, writing the
// output to a sink as it goes. Each call keeps its own state, so any number
// of executions may share the same trees at once. An error stops execution;
// what was written before it has already reached the sink.
#pragma once

#include <functional>
#include <string_view>

#include "core/error.h"
#include "templates/node.h"
#include "templates/value.h"

namespace kez::templates {

// Receives the output in pieces, in order.
using Sink = std::function<void(std::string_view)>;

Error ExecuteTree(const TreeMap& trees, const Tree& tree, const Value& data, const Sink& sink);

}  // namespace kez::templates
