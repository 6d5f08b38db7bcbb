#pragma once

#include <optional>
#include <string>

// The placeholder row a map list shows while a search runs.
class ORVMapLoading {
 public:
  ORVMapLoading() = default;

  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text) { text_ = std::move(text); }

 private:
  std::optional<std::string> text_;
};
