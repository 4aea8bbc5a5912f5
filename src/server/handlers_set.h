// The handler objects made once at start-up and shared by every request.
#pragma once

namespace kez {

class Queries;

class Handlers {
 public:
  explicit Handlers(Queries& queries) : queries_(queries) {}
  Queries& queries() { return queries_; }

 private:
  Queries& queries_;
};

}  // namespace kez
