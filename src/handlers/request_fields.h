// The fields of a request body read alike whether it is a JSON object
// (Content-Type application/json) or a URL-encoded form: texts, booleans and
// ids by name, with a refusal that names the field. Shared by the readers of
// the sale desk's inputs and of the settings and sending forms. One object
// per request; not shared between threads.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/integers.h"
#include "handlers/reply.h"
#include "http/form.h"
#include "http/request.h"
#include "sales/sale_desk.h"

namespace kez {

class RequestFields {
 public:
  sales::Problem Read(const http::Request& req) {
    if (!IsJSONBody(req)) {
      if (Error err = form_.Parse(req); !err.ok()) return sales::Invalid("body", err.message());
      return {};
    }
    is_json_ = true;
    // Members nested past any field of ours are dropped as they are read.
    auto shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      return depth <= kMaxDepth;
    };
    json_ = nlohmann::json::parse(req.body, shallow, /*allow_exceptions=*/false);
    if (json_->is_discarded()) return sales::Invalid("body", "body: not valid JSON");
    if (!json_->is_object()) return sales::Invalid("body", "body: a JSON object is expected");
    return {};
  }

  // The field's text; nothing when it is absent (or null). A whole number
  // reads as its digits.
  sales::Outcome<std::optional<std::string>> Text(const std::string& key) const {
    if (!is_json_) {
      if (!form_.Has(key)) return {};
      return {std::string(form_.Get(key)), {}};
    }
    auto it = json_->find(key);
    if (it == json_->end() || it->is_null()) return {};
    if (it->is_string()) return {it->get<std::string>(), {}};
    if (it->is_number_integer()) return {std::to_string(it->get<int64_t>()), {}};
    if (it->is_number_unsigned()) return {std::to_string(it->get<uint64_t>()), {}};
    if (it->is_number_float()) {
      return {{}, sales::Invalid(key, key + ": give a number with a fraction as text, such as \"12.35\"")};
    }
    return {{}, sales::Invalid(key, key + ": a text is expected")};
  }

  sales::Outcome<std::optional<bool>> Bool(const std::string& key) const {
    if (!is_json_) {
      if (!form_.Has(key)) return {};
      std::string_view v = form_.Get(key);
      return {v == "1" || v == "true" || v == "on", {}};
    }
    auto it = json_->find(key);
    if (it == json_->end() || it->is_null()) return {};
    if (it->is_boolean()) return {it->get<bool>(), {}};
    if (it->is_number_integer()) return {it->get<int64_t>() != 0, {}};
    return {{}, sales::Invalid(key, key + ": true or false is expected")};
  }

  // An id; empty text counts as absent.
  sales::Outcome<std::optional<int32_t>> ID(const std::string& key) const {
    auto [text, problem] = Text(key);
    if (!problem.ok()) return {{}, problem};
    if (!text || text->empty()) return {};
    auto id = ParseID(*text);
    if (!id || *id <= 0) return {{}, sales::Invalid(key, key + ": \"" + *text + "\" is not an id")};
    return {*id, {}};
  }

 private:
  static constexpr int kMaxDepth = 8;
  bool is_json_ = false;
  std::optional<nlohmann::json> json_;  // made by Read for a JSON body
  http::Form form_;
};

}  // namespace kez
