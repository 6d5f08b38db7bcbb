#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include <nlohmann/json.hpp>

namespace analytics {

// The bounded queue of the analytics clients: at most `maxLength` items, the
// oldest dropped first. Each item has a serial number, so that a send can
// drop exactly the items it sent while others were added (or dropped)
// meanwhile. Not synchronised: its client's lock guards it.
class AnalyticsQueue {
 public:
  explicit AnalyticsQueue(std::size_t maxLength) : maxLength_(maxLength) {}

  void push(nlohmann::json item) {
    items_.push_back({nextSerial_++, std::move(item)});
    while (items_.size() > maxLength_) items_.pop_front();
  }
  // The items, oldest first, and the serial of the newest (for dropThrough).
  std::pair<nlohmann::json, std::uint64_t> snapshot() const {
    nlohmann::json all = nlohmann::json::array();
    for (const auto& item : items_) all.push_back(item.value);
    return {std::move(all), items_.empty() ? 0 : items_.back().serial};
  }
  // Drops the items up to and including the one of `serial`.
  void dropThrough(std::uint64_t serial) {
    while (!items_.empty() && items_.front().serial <= serial) items_.pop_front();
  }
  void clear() { items_.clear(); }
  bool empty() const { return items_.empty(); }

 private:
  struct Item {
    std::uint64_t serial;
    nlohmann::json value;
  };
  const std::size_t maxLength_;
  std::deque<Item> items_;
  std::uint64_t nextSerial_ = 0;
};

}  // namespace analytics
