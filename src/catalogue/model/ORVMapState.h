#pragma once

#include <optional>
#include <string>

#include "catalogue/model/ORVGenericMapGroup.h"

// A state of a catalogue country, or the "all states" entry the store adds
// (isWildcard), which the catalogue queries treat like no state.
// Any thread: the fields are read and written under the record's lock.
class ORVMapState : public ORVGenericMapGroup {
 public:
  ORVMapState() = default;
  // A state with the given id. With a name: that name and the given localised
  // name (even when it is absent). Without a name: both are the id, so a state
  // missing from the catalogue's states table is shown under its id.
  ORVMapState(std::optional<std::string> stateid, std::optional<std::string> name,
              std::optional<std::string> nameLocalized);

  // The state id (the catalogue's maps.state), bound to queries by state.
  std::optional<std::string> stateid() const;
  void setStateid(std::optional<std::string> stateid);
  bool isWildcard() const;
  void setIsWildcard(bool isWildcard);

 private:
  std::optional<std::string> stateid_;
  bool isWildcard_ = false;
};
